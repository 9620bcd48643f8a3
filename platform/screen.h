// The screen services: graphics and text on one 640 x 200 picture. Every
// drawing routine of the chart goes through these and nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"

namespace pelmorin {

// One logged service call, for tests where the order of calls matters.
struct ScreenCall {
  std::string op;           // "line", "point", "circle", "colour", "locate",
                            // "text", "textLine", "number"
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
  void plotPoint(float x, float y, int colour);
  void drawCircle(float x, float y, float radius, int colour);

  const Picture& picture() const { return picture_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  int textColour() const { return colour_; }

  // While set, every service call is appended here before it is carried out.
  void setCallLog(std::vector<ScreenCall>* log) { log_ = log; }

 private:
  void printItem(std::string_view text);
  void printCharacter(unsigned char code);
  void newLine();
  void paintPixel(long long x, long long y, int colour);
  void record(const char* op, std::vector<float> args, std::string_view text = {});

  Picture picture_;
  int row_ = 1;
  int column_ = 1;  // 81 means the row is full
  int colour_ = 15;
  std::vector<ScreenCall>* log_ = nullptr;
};

}  // namespace pelmorin
