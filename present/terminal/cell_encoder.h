// Turns successive cell grids into the bytes that bring a terminal from one
// to the next: only changed cells, colours set only when they change. Pure:
// it only builds strings.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "present/terminal/cells.h"
#include "present/terminal/colours.h"

namespace pelmorin {

// Each frame is one synchronized update, so that no terminal shows half of it.
inline constexpr std::string_view beginSynchronizedOutput = "\x1b[?2026h";
inline constexpr std::string_view endSynchronizedOutput = "\x1b[?2026l";
// Clears the screen in the default colours.
inline constexpr std::string_view clearScreenSequence = "\x1b[0m\x1b[2J";

// The bytes of one frame: the update between the synchronized-output marks,
// then the query whose answer says the terminal has taken it all.
std::string synchronizedFrame(std::string_view body, std::string_view acknowledgement);
// The same into `frame`, whose room is kept from frame to frame.
void synchronizedFrame(std::string_view body, std::string_view acknowledgement, std::string& frame);

struct EncoderOptions {
  ColourDepth depth = ColourDepth::ansi16;
  bool colourText = true;  // false under NO_COLOR: text cells use the default pen
};

class CellEncoder {
 public:
  explicit CellEncoder(EncoderOptions options);

  // Appends the bytes that bring the terminal to this frame to `out`;
  // appends nothing when the terminal already shows it. Only the rows in
  // `changed` can differ from the grid encoded last; the rest are not
  // looked at.
  void encode(const CellGrid& cells, std::string& out, TextRowSet changed = everyTextRow);

  // Where the grid's top-left cell sits on the terminal, 0-based.
  void setOrigin(int column, int row);

  // Forgets what the terminal shows: the next frame clears it and draws all.
  void invalidate() { shown_ = false; }

 private:
  void moveTo(int column, int row, std::string& out);
  void setPen(const TerminalCell& cell, std::string& out);

  EncoderOptions options_;
  // The SGR parameters of each colour number at options_' depth.
  std::array<std::string, 16> foregroundParameters_;
  std::array<std::string, 16> backgroundParameters_;
  CellGrid previous_{};
  bool shown_ = false;
  int originColumn_ = 0;
  int originRow_ = 0;
  // The terminal's pen: colour numbers, or the two values below.
  int foreground_ = unknownPen;
  int background_ = unknownPen;
  bool reverse_ = false;  // without colours: reverse video, for a lit background

  static constexpr int unknownPen = -1;
  static constexpr int defaultPen = 16;
};

// The bytes of a UTF-8 encoded code point.
void appendUtf8(char32_t symbol, std::string& out);

// A screen that says the terminal is too small for the grid and how to make
// it larger, centred in a terminal of that size.
std::string tooSmallScreen(int columns, int rows);

}  // namespace pelmorin
