// Test support: what a terminal keeps of the bytes written to it, as a value
// that compares: the DEC private modes, the pen (SGR), the character set,
// which screen is shown, the main screen's text and its cursor, and whether
// a sequence or a string was left unfinished. A program that takes the
// terminal over must leave this state as it found it; comparing the states
// checks what a terminal would see, whatever the bytes were.
//
// Like several terminals, it keeps the pen across the switch between the
// screens (saving the cursor's place only), so a program must reset the pen
// itself. Without an alternate screen (GNU screen by default) the switch
// does nothing and the program's drawing stays on the one screen.
// Header only, for tests.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/control_sequence.h"

namespace pelmorin::testing {

struct TerminalPen {
  bool bold = false, faint = false, italic = false, underline = false, blink = false,
       reverse = false, hidden = false, crossedOut = false, overline = false;
  std::string foreground, background, underlineColour;  // empty: the default
  bool operator==(const TerminalPen&) const = default;
};

struct TerminalState {
  std::map<int, bool> modes;  // 7, 25, 1049 and 2026 always; any other once set
  TerminalPen pen;
  char characterSet = 'B';              // G0's designation: B for ASCII, 0 for line drawing
  std::vector<std::string> mainScreen;  // its text, a line a row, a character beyond ASCII as '?'
  int column = 0;                       // the main screen's cursor, from 0
  int row = 0;
  std::string unfinished;  // the start of a sequence or string still open
  bool operator==(const TerminalState&) const = default;
};

inline std::string describe(const TerminalState& s) {
  std::string text = "modes";
  for (const auto& [mode, on] : s.modes)
    text.append(" ?").append(std::to_string(mode)).append(on ? "h" : "l");
  const TerminalPen& p = s.pen;
  text += "; pen";
  for (const auto& [on, name] : {std::pair{p.bold, "bold"},
                                 {p.faint, "faint"},
                                 {p.italic, "italic"},
                                 {p.underline, "underline"},
                                 {p.blink, "blink"},
                                 {p.reverse, "reverse"},
                                 {p.hidden, "hidden"},
                                 {p.crossedOut, "crossed-out"},
                                 {p.overline, "overline"}})
    if (on) text += std::string(" ") + name;
  if (!p.foreground.empty()) text.append(" fg ").append(p.foreground);
  if (!p.background.empty()) text.append(" bg ").append(p.background);
  if (!p.underlineColour.empty()) text.append(" ul ").append(p.underlineColour);
  text += std::string("; G0 ") + s.characterSet;
  text.append("; cursor row ").append(std::to_string(s.row + 1));
  text.append(" column ").append(std::to_string(s.column + 1));
  if (!s.unfinished.empty())
    text.append("; unfinished ").append(std::to_string(s.unfinished.size())).append(" bytes");
  text += "; main screen:\n";
  for (const std::string& line : s.mainScreen) {
    const std::size_t end = line.find_last_not_of(' ');
    if (end != std::string::npos) text.append("|").append(line, 0, end + 1).append("\n");
  }
  return text;
}

inline void PrintTo(const TerminalState& s, std::ostream* out) { *out << describe(s); }

class TerminalModel {
 public:
  TerminalModel(int columns, int rows, bool alternateScreen = true)
      : columns_(columns), rows_(rows), alternateScreen_(alternateScreen) {
    modes_ = {{7, true}, {25, true}, {1049, false}, {2026, false}};
    main_.assign(static_cast<std::size_t>(rows),
                 std::string(static_cast<std::size_t>(columns), ' '));
    alternate_ = main_;
  }

  // Takes bytes; a sequence cut off at the end is finished by the next call.
  void feed(std::string_view bytes) {
    pending_.append(bytes);
    std::size_t at = 0;
    while (at < pending_.size()) {
      const std::size_t used = take(std::string_view(pending_).substr(at));
      if (used == 0) break;
      at += used;
    }
    pending_.erase(0, at);
  }

  TerminalState state() const {
    TerminalState s;
    s.modes = modes_;
    s.pen = pen_;
    s.characterSet = characterSet_;
    s.mainScreen = main_;
    const Cursor& c = onAlternate() ? saved_ : cursor_;
    s.column = c.column;
    s.row = c.row;
    s.unfinished = pending_;
    return s;
  }

  // What the screen shown now holds, a line a row.
  const std::vector<std::string>& shown() const { return onAlternate() ? alternate_ : main_; }
  // The sequences it does not know, a line each: a program that writes
  // them may leave a terminal in a state this model cannot see.
  const std::string& unknown() const { return unknown_; }

 private:
  struct Cursor {
    int column = 0;
    int row = 0;
    bool wrapNext = false;  // at the last column, with the next character to go on the next row
  };

  bool onAlternate() const { return alternateScreen_ && modes_.at(1049); }
  std::vector<std::string>& screen() { return onAlternate() ? alternate_ : main_; }

  void note(std::string_view what) {
    if (unknown_.size() < 2000) {
      for (const char ch : what) {
        if (ch == '\x1b') unknown_.append("ESC");
        else unknown_ += ch;
      }
      unknown_ += '\n';
    }
  }

  std::size_t take(std::string_view in) {
    const auto byte = static_cast<unsigned char>(in[0]);
    if (byte == 0x1b) return takeEscape(in);
    if (byte < 0x20 || byte == 0x7f) {
      control(static_cast<char>(byte));
      return 1;
    }
    std::size_t length = 1;
    if (byte >= 0xc0) length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
    if (in.size() < length) return 0;
    print(byte < 0x80 ? static_cast<char>(byte) : '?');
    return length;
  }

  void control(char ch) {
    switch (ch) {
      case '\r':
        cursor_.column = 0;
        cursor_.wrapNext = false;
        break;
      case '\n':
      case '\v':
      case '\f': lineFeed(); break;
      case '\b':
        if (cursor_.column > 0) --cursor_.column;
        cursor_.wrapNext = false;
        break;
      case '\t': cursor_.column = std::min(columns_ - 1, (cursor_.column / 8 + 1) * 8); break;
      case '\a':
      case '\0': break;
      default:
        note(std::string("control byte ").append(std::to_string(static_cast<unsigned char>(ch))));
    }
  }

  void lineFeed() {
    cursor_.wrapNext = false;
    if (cursor_.row < rows_ - 1) {
      ++cursor_.row;
      return;
    }
    auto& lines = screen();
    lines.erase(lines.begin());
    lines.emplace_back(static_cast<std::size_t>(columns_), ' ');
  }

  void print(char ch) {
    if (cursor_.wrapNext) {
      cursor_.column = 0;
      lineFeed();
    }
    screen()[static_cast<std::size_t>(cursor_.row)][static_cast<std::size_t>(cursor_.column)] = ch;
    if (cursor_.column < columns_ - 1) ++cursor_.column;
    else if (modes_.at(7))
      cursor_.wrapNext = true;  // without auto-wrap the last column is written over
  }

  std::size_t takeEscape(std::string_view in) {
    if (in.size() < 2) return 0;
    switch (in[1]) {
      case '[': return takeControl(in);
      case ']':
      case 'P':
      case '_':
      case '^': {
        // A string, up to its terminator (or, for an operating system
        // command, a bell).
        for (std::size_t at = 2; at < in.size(); ++at) {
          if (in[1] == ']' && in[at] == '\a') return at + 1;
          if (in[at] == '\x1b') {
            if (at + 1 >= in.size()) return 0;
            if (in[at + 1] == '\\') return at + 2;
          }
        }
        return 0;
      }
      case '(':
        if (in.size() < 3) return 0;
        characterSet_ = in[2];
        return 3;
      case '7':
        saved_ = cursor_;
        savedPen_ = pen_;
        return 2;
      case '8':
        cursor_ = saved_;
        pen_ = savedPen_;
        return 2;
      case 'c': {  // a full reset
        const std::string unknown = unknown_;
        *this = TerminalModel(columns_, rows_, alternateScreen_);
        unknown_ = unknown;
        return 2;
      }
      case '\\': return 2;                    // a terminator on its own ends nothing
      case '=': modes_[-1] = true; return 2;  // the keypad's application mode, as mode -1
      case '>': modes_.erase(-1); return 2;
      default: note(std::string(in.substr(0, 2))); return 2;
    }
  }

  std::size_t takeControl(std::string_view in) {
    const std::size_t at = controlFinalAt(in);
    if (at == std::string_view::npos) return 0;
    const char final = in[at];
    const std::string_view parameters = in.substr(2, at - 2);
    const std::size_t used = at + 1;
    const std::vector<std::string> fields = split(parameters);
    const auto number = [&](std::size_t i, int otherwise) {
      if (i >= fields.size() || fields[i].empty()) return otherwise;
      const int n = std::atoi(fields[i].c_str());
      return n > 0 ? n : otherwise;
    };
    if (parameters.starts_with('?')) {
      if (final == 'h' || final == 'l') {
        for (std::string field : split(parameters.substr(1)))
          setMode(std::atoi(field.c_str()), final == 'h');
      } else if (final != 'S' && final != 'n' && final != 'u' && final != 'p') {
        note(in.substr(0, used));  // beside queries (graphics, status, keyboard, modes)
      }
      return used;
    }
    if (!parameters.empty() &&
        (parameters[0] == '>' || parameters[0] == '<' || parameters[0] == '=')) {
      if (final == 'u') note(in.substr(0, used));  // a keyboard protocol pushed or popped
      return used;                                 // the rest are queries
    }
    if (parameters.find_first_of("$\"' !") != std::string_view::npos) {
      if (final != 'p' && final != 'q') note(in.substr(0, used));
      return used;
    }
    Cursor& c = cursor_;
    switch (final) {
      case 'H':
      case 'f':
        c.row = std::min(number(0, 1), rows_) - 1;
        c.column = std::min(number(1, 1), columns_) - 1;
        c.wrapNext = false;
        break;
      case 'A':
        c.row = std::max(0, c.row - number(0, 1));
        c.wrapNext = false;
        break;
      case 'B':
        c.row = std::min(rows_ - 1, c.row + number(0, 1));
        c.wrapNext = false;
        break;
      case 'C':
        c.column = std::min(columns_ - 1, c.column + number(0, 1));
        c.wrapNext = false;
        break;
      case 'D':
        c.column = std::max(0, c.column - number(0, 1));
        c.wrapNext = false;
        break;
      case 'G':
        c.column = std::min(number(0, 1), columns_) - 1;
        c.wrapNext = false;
        break;
      case 'd':
        c.row = std::min(number(0, 1), rows_) - 1;
        c.wrapNext = false;
        break;
      case 'J': erase(number(0, 0), true); break;
      case 'K': erase(number(0, 0), false); break;
      case 'm': setPen(parameters); break;
      case 's': saved_ = cursor_; break;
      case 'u': cursor_ = saved_; break;
      case 'c':
      case 'n':
      case 't': break;  // queries (and window reports)
      case 'h':
      case 'l': note(in.substr(0, used)); break;  // an ANSI mode
      default: note(in.substr(0, used));
    }
    return used;
  }

  static std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> fields(1);
    for (const char ch : text) {
      if (ch == ';') fields.emplace_back();
      else fields.back() += ch;
    }
    if (fields.size() == 1 && fields[0].empty()) fields.clear();
    return fields;
  }

  void setMode(int mode, bool on) {
    if (mode == 1049 && !alternateScreen_) return;
    if (mode == 1049 && on != modes_[1049]) {
      if (on) {
        saved_ = cursor_;
        modes_[1049] = true;
        std::fill(alternate_.begin(), alternate_.end(),
                  std::string(static_cast<std::size_t>(columns_), ' '));
      } else {
        modes_[1049] = false;
        cursor_ = saved_;
      }
      return;
    }
    modes_[mode] = on;
    // A mode other than the four tracked ones counts only while set.
    if (!on && mode != 7 && mode != 25 && mode != 1049 && mode != 2026) modes_.erase(mode);
  }

  // 0 from the cursor on, 1 up to it, 2 (and 3) all: of the screen or the line.
  void erase(int how, bool wholeScreen) {
    auto& lines = screen();
    const auto blank = [&](int row, int from, int to) {
      for (int column = from; column < to; ++column)
        lines[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = ' ';
    };
    const int row = cursor_.row, column = cursor_.column;
    if (how >= 2) {
      if (wholeScreen)
        for (int r = 0; r < rows_; ++r) blank(r, 0, columns_);
      else blank(row, 0, columns_);
    } else if (how == 1) {
      blank(row, 0, column + 1);
      if (wholeScreen)
        for (int r = 0; r < row; ++r) blank(r, 0, columns_);
    } else {
      blank(row, column, columns_);
      if (wholeScreen)
        for (int r = row + 1; r < rows_; ++r) blank(r, 0, columns_);
    }
  }

  // Parameters split at ';'; a colour's sub-parameters after ':' or as the
  // next ';' fields.
  void setPen(std::string_view parameters) {
    std::vector<std::string> fields = split(parameters);
    if (fields.empty()) fields.push_back("0");
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string& field = fields[i];
      const int p = field.empty() ? 0 : std::atoi(field.c_str());
      const auto colour = [&](std::string& pen) {
        if (field.find(':') != std::string::npos) {
          pen = field.substr(field.find(':') + 1);
          return;
        }
        const std::size_t count = i + 1 < fields.size() && fields[i + 1] == "5"   ? 2
                                  : i + 1 < fields.size() && fields[i + 1] == "2" ? 4
                                                                                  : 0;
        if (count == 0 || i + count >= fields.size()) {
          note(std::string("a malformed colour in ").append(parameters));
          i = fields.size();
          return;
        }
        pen.clear();
        for (std::size_t k = 1; k <= count; ++k) {
          if (k > 1) pen += ':';
          pen += fields[i + k];
        }
        i += count;
      };
      TerminalPen& pen = pen_;
      switch (p) {
        case 0: pen = {}; break;
        case 1: pen.bold = true; break;
        case 2: pen.faint = true; break;
        case 3: pen.italic = true; break;
        case 4: pen.underline = field != "4:0"; break;
        case 5:
        case 6: pen.blink = true; break;
        case 7: pen.reverse = true; break;
        case 8: pen.hidden = true; break;
        case 9: pen.crossedOut = true; break;
        case 21: pen.underline = true; break;
        case 22: pen.bold = pen.faint = false; break;
        case 23: pen.italic = false; break;
        case 24: pen.underline = false; break;
        case 25: pen.blink = false; break;
        case 27: pen.reverse = false; break;
        case 28: pen.hidden = false; break;
        case 29: pen.crossedOut = false; break;
        case 38: colour(pen.foreground); break;
        case 39: pen.foreground.clear(); break;
        case 48: colour(pen.background); break;
        case 49: pen.background.clear(); break;
        case 53: pen.overline = true; break;
        case 55: pen.overline = false; break;
        case 58: colour(pen.underlineColour); break;
        case 59: pen.underlineColour.clear(); break;
        default:
          if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) pen.foreground = std::to_string(p);
          else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107))
            pen.background = std::to_string(p);
          else note(std::string("SGR ").append(field));
      }
    }
  }

  int columns_;
  int rows_;
  bool alternateScreen_;
  std::map<int, bool> modes_;
  TerminalPen pen_;
  TerminalPen savedPen_;
  char characterSet_ = 'B';
  std::vector<std::string> main_;
  std::vector<std::string> alternate_;
  Cursor cursor_;
  Cursor saved_;
  std::string pending_;
  std::string unknown_;
};

// A run on a terminal whose shell has printed a line: the state it found,
// the one it left, and what the model could not follow.
struct RunOnTerminal {
  TerminalState found;
  TerminalState left;
  std::vector<std::string> shown;  // the screen shown at the end
  std::string unknown;
};

inline constexpr std::string_view shellLine = "$ pelmorin-chart\r\n";

inline RunOnTerminal runOnTerminal(std::string_view written, int columns, int rows,
                                   bool alternateScreen = true) {
  TerminalModel terminal(columns, rows, alternateScreen);
  terminal.feed(shellLine);
  RunOnTerminal run;
  run.found = terminal.state();
  terminal.feed(written);
  run.left = terminal.state();
  run.shown = terminal.shown();
  run.unknown = terminal.unknown();
  return run;
}

}  // namespace pelmorin::testing
