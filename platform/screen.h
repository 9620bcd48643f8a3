// The screen services: graphics and text on one 640 x 200 picture. Every
// drawing routine of the chart goes through these and nothing else.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"

namespace pelmorin {

// The services a call log names.
enum class ScreenOp { colour, locate, text, textLine, number, point, line, circle };

// One logged service call, for tests where the order of calls matters.
struct ScreenCall {
  ScreenOp op;
  std::vector<float> args;  // the call's numeric arguments, as passed
  std::string text;         // the printed text, for the print calls

  bool operator==(const ScreenCall&) const = default;
};

class Screen {
 public:
  void clearScreen();
  void setGraphicsMode();

  void setTextColour(int colour);
  void locateCursor(float row, float column);
  void printText(std::string_view text);
  void printTextLine(std::string_view text);
  void printNumber(float value);

  void drawLine(float x1, float y1, float x2, float y2, int colour);
  // drawLine for a caller whose coordinates are whole numbers: logged and
  // drawn the same, without rounding them.
  void drawWholeLine(int x1, int y1, int x2, int y2, int colour);
  void plotPoint(float x, float y, int colour);
  void drawCircle(float x, float y, float radius, int colour);

  const Picture& picture() const { return picture_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  int textColour() const { return colour_; }

  // For tests: while set, every service call is appended here before it is
  // carried out.
  void logCallsTo(std::vector<ScreenCall>* log) { log_ = log; }

  // For tests that check the shortcut below against the plain way (off:
  // every level line is filled in full); the picture is the same either way.
  void useFilledSpanShortcut(bool on) {
    shortcut_ = on;
    span_.row = -1;
  }

 private:
  void printItem(std::string_view text);
  void printCharacter(unsigned char code);
  void newLine();
  void paintPixel(long long x, long long y, int colour);
  void drawLevelLine(long long row, long long x1, long long x2, int colour);
  void drawUprightLine(long long column, long long y1, long long y2, int colour);
  void drawSlantedLine(long long ax, long long ay, long long bx, long long by, int colour);
  void fillLevelLine(int row, int first, int last, int colour);
  void noteWrite(long long x, long long y, int colour);
  // Out of the drawing's way: only tests log.
  [[gnu::cold, gnu::noinline]] void record(ScreenOp op, std::initializer_list<float> args,
                                           std::string_view text = {});
  // The values reach record() as arguments of a cold call of their own: a
  // drawing call that held their array would pay for a stack guard each time.
  template <typename... Values>
  [[gnu::cold, gnu::noinline]] void recordValues(ScreenOp op, Values... values) {
    record(op, {static_cast<float>(values)...});
  }

  // The last level line filled, while the picture still shows it but for a
  // few noted pixels. The scale's baseline is filled 101 times a frame, and
  // each time only the pixel that the previous tick's erase line cut needs
  // mending; filling it again in full would be most of a frame's work.
  struct FilledSpan {
    int row = -1;  // -1: none kept
    int first = 0;
    int last = -1;
    int colour = 0;
    int changedCount = 0;
    std::array<short, 8> changed{};  // columns that may now differ
  };

  Picture picture_;
  int row_ = 1;
  int column_ = 1;  // 81 means the row is full
  int colour_ = 15;
  std::vector<ScreenCall>* log_ = nullptr;
  FilledSpan span_;
  bool shortcut_ = true;
};

}  // namespace pelmorin
