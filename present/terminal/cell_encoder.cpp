#include "present/terminal/cell_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <vector>

namespace pelmorin {
namespace {

void appendNumber(int value, std::string& out) {
  char digits[12];
  out.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
}

void appendMove(int column, int row, std::string& out) {
  out += "\x1b[";
  appendNumber(row + 1, out);
  out += ';';
  appendNumber(column + 1, out);
  out += 'H';
}

// The same bytes are the same cell; only cells whose bytes differ are
// compared field by field.
bool sameCell(const TerminalCell& a, const TerminalCell& b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

}  // namespace

std::string synchronizedFrame(std::string_view body, std::string_view acknowledgement) {
  std::string frame;
  synchronizedFrame(body, acknowledgement, frame);
  return frame;
}

void synchronizedFrame(std::string_view body, std::string_view acknowledgement,
                       std::string& frame) {
  frame.clear();
  frame.reserve(beginSynchronizedOutput.size() + body.size() + endSynchronizedOutput.size() +
                acknowledgement.size());
  frame += beginSynchronizedOutput;
  frame += body;
  frame += endSynchronizedOutput;
  frame += acknowledgement;
}

void appendUtf8(char32_t symbol, std::string& out) {
  const auto byte = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (symbol < 0x80) {
    byte(symbol);
  } else if (symbol < 0x800) {
    byte(0xC0 | (symbol >> 6));
    byte(0x80 | (symbol & 0x3F));
  } else if (symbol < 0x10000) {
    byte(0xE0 | (symbol >> 12));
    byte(0x80 | ((symbol >> 6) & 0x3F));
    byte(0x80 | (symbol & 0x3F));
  } else {
    byte(0xF0 | (symbol >> 18));
    byte(0x80 | ((symbol >> 12) & 0x3F));
    byte(0x80 | ((symbol >> 6) & 0x3F));
    byte(0x80 | (symbol & 0x3F));
  }
}

CellEncoder::CellEncoder(EncoderOptions options) : options_(options) {
  for (int colour = 0; colour < 16; ++colour) {
    foregroundParameters_[colour] = foregroundParameters(colour, options_.depth);
    backgroundParameters_[colour] = backgroundParameters(colour, options_.depth);
  }
}

void CellEncoder::setOrigin(int column, int row) {
  if (column == originColumn_ && row == originRow_) return;
  originColumn_ = column;
  originRow_ = row;
  shown_ = false;
}

void CellEncoder::encode(const CellGrid& cells, std::string& body, TextRowSet changed) {
  const bool redraw = !shown_;
  if (redraw) {
    body += clearScreenSequence;
    foreground_ = defaultPen;
    background_ = defaultPen;
    reverse_ = false;
  }
  // The cursor as the last written cell left it; unknown at a frame's start.
  int cursorColumn = -1;
  int cursorRow = -1;
  for (int row = 0; row < textRows; ++row) {
    if (!redraw && (changed >> row & 1) == 0) continue;
    // Most rows are as they were; the same bytes are the same cells.
    const std::size_t first = std::size_t(row) * textColumns;
    if (!redraw &&
        std::memcmp(&cells[first], &previous_[first], textColumns * sizeof cells[0]) == 0)
      continue;
    for (int column = 0; column < textColumns; ++column) {
      const TerminalCell& cell = cells[row * textColumns + column];
      if (!redraw && sameCell(cell, previous_[row * textColumns + column])) continue;
      if (column != cursorColumn || row != cursorRow) moveTo(column, row, body);
      setPen(cell, body);
      appendUtf8(cell.symbol, body);
      cursorColumn = column + 1;
      cursorRow = row;
    }
    // Only the rows that differ are copied: a frame changes a few.
    std::memcpy(&previous_[first], &cells[first], textColumns * sizeof cells[0]);
  }
  shown_ = true;
}

void CellEncoder::moveTo(int column, int row, std::string& out) {
  appendMove(originColumn_ + column, originRow_ + row, out);
}

void CellEncoder::setPen(const TerminalCell& cell, std::string& out) {
  if (options_.depth == ColourDepth::none) {
    // Only reverse video and its end, which every terminal has: the picture
    // in one colour, a cell lit all over as a block of it.
    const bool reverse = cell.background != 0 && !(cell.text && !options_.colourText);
    if (reverse != reverse_) out += reverse ? "\x1b[7m" : "\x1b[0m";
    reverse_ = reverse;
    return;
  }
  const bool plain = cell.text && !options_.colourText;
  const int foreground = plain ? defaultPen : cell.foreground;
  const int background = plain ? defaultPen : cell.background;
  // A blank shows no foreground, so whatever pen is up will do.
  const bool setForeground = foreground != foreground_ && cell.symbol != U' ';
  const bool setBackground = background != background_;
  if (!setForeground && !setBackground) return;
  out += "\x1b[";
  if (setForeground) {
    out += foreground == defaultPen ? "39" : foregroundParameters_[foreground & 15];
    foreground_ = foreground;
  }
  if (setBackground) {
    if (setForeground) out += ';';
    out += background == defaultPen ? "49" : backgroundParameters_[background & 15];
    background_ = background;
  }
  out += 'm';
}

std::string tooSmallScreen(int columns, int rows) {
  // A font without the block symbols shows boxes for them, whatever the size.
  static constexpr std::string_view boxesHint = "(blocks shown as boxes? --charset=ascii)";
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  const std::string needs = "pelmorin chart needs " + std::to_string(textColumns) + " x " +
                            std::to_string(textRows) + ";";
  const std::string has =
      "this terminal is " + std::to_string(columns) + " x " + std::to_string(rows) + ";";
  const std::string how = "make it larger (resize -s " + std::to_string(textRows) + " " +
                          std::to_string(textColumns) + ", or its own size setting)";
  // As few lines as the width allows, each cut to it; the font's word on a
  // line of its own.
  std::vector<std::string> lines;
  for (const std::string& part : {needs, has, how}) {
    if (!lines.empty() &&
        lines.back().size() + 1 + part.size() <= static_cast<std::size_t>(columns))
      lines.back() += ' ' + part;
    else lines.push_back(part);
  }
  lines.emplace_back(boxesHint);

  std::string out = std::string(beginSynchronizedOutput) + std::string(clearScreenSequence);
  const int top = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < rows; ++i) {
    const std::string line = lines[i].substr(0, static_cast<std::size_t>(columns));
    appendMove((columns - static_cast<int>(line.size())) / 2, top + static_cast<int>(i), out);
    out += line;
  }
  out += endSynchronizedOutput;
  return out;
}

}  // namespace pelmorin
