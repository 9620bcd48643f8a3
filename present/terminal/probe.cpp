#include "present/terminal/probe.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace pelmorin {
namespace {

// The graphics query the protocol suggests: a one-pixel image to be loaded
// and dropped, which only a terminal of that protocol answers.
constexpr std::string_view kittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view cellSizeQuery = "\x1b[16t";
// A colour set by its red, green and blue, then asked back (DECRQSS of SGR):
// a terminal with true colour gives the three numbers back.
constexpr std::string_view colourQuery = "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
constexpr std::string_view statusQuery = "\x1b[5n";
constexpr std::string_view attributesQuery = "\x1b[c";
constexpr std::string_view sixelGeometryQuery = "\x1b[?2;1;0S";
// xterm's font, which it tells where its allowFontOps lets it.
constexpr std::string_view fontQuery = "\x1b]50;?\x07";

bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The numbers of a parameter list such as "?62;4;22" (the marker skipped).
std::vector<int> numbersOf(std::string_view parameters) {
  std::vector<int> numbers;
  int number = -1;
  for (const char ch : parameters) {
    if (ch >= '0' && ch <= '9') {
      number = std::min(number < 0 ? 0 : number, 100000) * 10 + (ch - '0');
    } else if (ch == ';') {
      numbers.push_back(std::max(number, 0));
      number = -1;
    }
  }
  if (number >= 0) numbers.push_back(number);
  return numbers;
}

// The hints that terminals leave in the environment (KITTY_WINDOW_ID and the
// like) are theirs only while TERM still names one of their kind: passed on
// through a multiplexer, or with TERM set to another terminal's, they are
// no longer.
bool hintsApply(const TerminalEnvironment& e) {
  return !isMultiplexer(e) && (startsWith(e.term, "xterm") || e.term.empty());
}

// Terminals that draw the block symbols themselves rather than from a font,
// so that the quadrants show whatever the font.
bool drawsQuadrants(const TerminalEnvironment& e) {
  if (isMultiplexer(e)) return false;
  const bool hinted = hintsApply(e) && (e.kittyWindow || e.termProgram == "WezTerm" || e.konsole ||
                                        e.vteVersion >= 5000 || e.termProgram == "ghostty");
  return hinted || e.term == "xterm-kitty" || startsWith(e.term, "foot") || e.term == "wezterm" ||
         e.term == "alacritty" || e.term == "xterm-ghostty";
}

// Terminals that have no colours, or only 8, by their TERM: those that
// show no SGR beyond it, whatever else says.
std::optional<ColourDepth> depthOfTerm(std::string_view term) {
  // vt100, vt102, vt220, vt320, vt420, vt52 (not vte).
  if (term.size() > 2 && term.substr(0, 2) == "vt" && term[2] >= '0' && term[2] <= '9')
    return ColourDepth::none;
  if (endsWith(term, "-mono") || endsWith(term, "-m") || term == "dumb") return ColourDepth::none;
  for (const std::string_view eight :
       {"ansi", "ansi.sys", "pcansi", "cons25", "xterm-color", "rxvt", "sun-color"})
    if (term == eight) return ColourDepth::ansi8;
  if (term == "linux") return ColourDepth::ansi16;
  return std::nullopt;
}

// What a multiplexer shows: tmux draws 256 colours (true colour where it
// says its terminal has it) whatever its TERM says, screen 16 or 256.
ColourDepth multiplexerDepth(const TerminalEnvironment& e) {
  if (e.tmux || startsWith(e.term, "tmux")) {
    if (e.tmuxTrueColour.value_or(false)) return ColourDepth::trueColour;
    return ColourDepth::palette256;
  }
  return e.term.find("256color") != std::string::npos ? ColourDepth::palette256
                                                      : ColourDepth::ansi16;
}

// What TERM and COLORTERM say of the colours, where they say it.
std::optional<ColourDepth> depthFromEnvironment(const TerminalEnvironment& e) {
  if (const auto depth = depthOfTerm(e.term)) return depth;
  if (isMultiplexer(e)) return multiplexerDepth(e);
  if (colourDepthFrom(e.colorterm.c_str()) == ColourDepth::trueColour)
    return ColourDepth::trueColour;
  if (endsWith(e.term, "-direct") || e.term == "xterm-kitty" || startsWith(e.term, "foot") ||
      e.term == "wezterm" || e.term == "xterm-ghostty")
    return ColourDepth::trueColour;
  if (hintsApply(e) && (e.kittyWindow || e.termProgram == "WezTerm" || e.termProgram == "ghostty"))
    return ColourDepth::trueColour;
  return std::nullopt;
}

ColourDepth depthOf(const TerminalEnvironment& e, const TerminalAnswers& answers) {
  if (const auto depth = depthFromEnvironment(e)) return *depth;
  if (answers.reportedDepth) return *answers.reportedDepth;
  if (e.term.find("256color") != std::string::npos) return ColourDepth::palette256;
  return ColourDepth::ansi16;
}

// Terminals of the kind that take no query beyond the status and device
// attributes: the Linux console and the old terminals of one or 8 colours
// print what they do not know, and have neither images nor colours to ask
// for; multiplexers take them for titles.
bool takesOnlyPlainQueries(const TerminalEnvironment& e) {
  const auto depth = depthOfTerm(e.term);
  return isLinuxConsole(e) || isMultiplexer(e) || depth == ColourDepth::none ||
         depth == ColourDepth::ansi8;
}

void noteControlSequence(TerminalAnswers& answers, std::string_view body) {
  if (body.empty()) return;
  const char final = body.back();
  const std::string_view parameters = body.substr(0, body.size() - 1);
  const std::vector<int> numbers = numbersOf(parameters);
  if (final == 'c' && startsWith(parameters, "?")) {
    answers.deviceAttributes = true;
    // The first number is the terminal's class; the rest its features.
    if (std::find(numbers.begin() + std::min<std::size_t>(1, numbers.size()), numbers.end(), 4) !=
        numbers.end())
      answers.sixel = true;
  } else if (final == 'n' && parameters == "0") {
    answers.status = true;
  } else if (final == 't' && numbers.size() == 3 && numbers[0] == 6) {
    if (const PixelSize cell{numbers[2], numbers[1]}; isCellSize(cell)) answers.cell = cell;
  } else if (final == 'S' && startsWith(parameters, "?2;0;") && numbers.size() == 4 &&
             numbers[2] > 0 && numbers[3] > 0 && numbers[2] <= largestImage &&
             numbers[3] <= largestImage) {
    answers.sixelLimit = PixelSize{numbers[2], numbers[3]};
  }
}

void noteColourAnswer(TerminalAnswers& answers, std::string_view body) {
  if (!startsWith(body, "1$r")) return;
  if (body.find("1:2:3") != std::string_view::npos || body.find("1;2;3") != std::string_view::npos)
    answers.reportedDepth = ColourDepth::trueColour;
  else if (body.find("38;5") != std::string_view::npos ||
           body.find("38:5") != std::string_view::npos)
    answers.reportedDepth = ColourDepth::palette256;
}

}  // namespace

bool cannotPlaceCursor(const TerminalEnvironment& e) { return e.term == "dumb"; }

bool isLinuxConsole(const TerminalEnvironment& e) { return e.term == "linux"; }

bool isMultiplexer(const TerminalEnvironment& e) {
  return e.tmux || e.screen || startsWith(e.term, "screen") || startsWith(e.term, "tmux");
}

bool isUtf8(std::string_view codeset) {
  std::string plain;
  for (const char ch : codeset)
    if (ch != '-' && ch != '_')
      plain += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return plain == "utf8";
}

bool isEightBitFontName(std::string_view name) {
  if (startsWith(name, "-")) {
    // The last two fields of an XLFD: its registry and encoding.
    std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || dash == 0) return false;
    dash = name.rfind('-', dash - 1);
    std::string registry;
    for (const char ch : name.substr(dash + 1))
      registry += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return !startsWith(registry, "iso10646");
  }
  // The core fonts' short names: "fixed", "variable", "10x20", "9x15bold".
  if (name == "fixed" || name == "variable") return true;
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
    return at > from;
  };
  if (!digits() || at >= name.size() || name[at] != 'x') return false;
  ++at;
  if (!digits()) return false;
  for (; at < name.size(); ++at)
    if (name[at] < 'a' || name[at] > 'z') return false;
  return true;
}

bool holdsHalfBlocks(const std::vector<char32_t>& codePoints) {
  for (const char32_t needed : {U'\u2580', U'\u2584', U'\u2588', U'\u258C', U'\u2590'})
    if (std::find(codePoints.begin(), codePoints.end(), needed) == codePoints.end()) return false;
  return true;
}

void noteAnswer(TerminalAnswers& answers, const TerminalReport& report) {
  switch (report.introducer) {
    case '[': noteControlSequence(answers, report.body); break;
    case '_':
      if (startsWith(report.body, "Gi=31") && endsWith(report.body, ";OK"))
        answers.kittyGraphics = true;
      break;
    case 'P': noteColourAnswer(answers, report.body); break;
    case ']':
      if (startsWith(report.body, "50;") && report.body.size() > 3)
        answers.eightBitFont = isEightBitFontName(report.body.substr(3));
      break;
    default: break;
  }
}

std::string firstQueries(const TerminalEnvironment& e, const PresenterOptions& options) {
  std::string queries;
  if (!takesOnlyPlainQueries(e)) {
    if (options.graphics == Graphics::automatic || options.graphics == Graphics::kitty)
      queries += kittyQuery;
    if (options.graphics != Graphics::cells) queries += cellSizeQuery;
    if (!depthFromEnvironment(e)) queries += colourQuery;
    if (e.xterm && hintsApply(e) && options.charset == Charset::automatic) queries += fontQuery;
  }
  queries += statusQuery;
  queries += attributesQuery;
  return queries;
}

std::string sixelQueries() {
  return std::string(sixelGeometryQuery) + std::string(attributesQuery);
}

bool wantsSixelQueries(const TerminalAnswers& answers, const PresenterOptions& options) {
  if (options.graphics == Graphics::sixel) return true;
  return options.graphics == Graphics::automatic && !answers.kittyGraphics && answers.sixel;
}

TerminalChoice chooseFor(const TerminalEnvironment& e, const TerminalAnswers& answers,
                         const PresenterOptions& options) {
  TerminalChoice choice;
  choice.graphics = options.graphics;
  if (choice.graphics == Graphics::automatic) {
    choice.graphics = answers.kittyGraphics ? Graphics::kitty
                      : answers.sixel       ? Graphics::sixel
                                            : Graphics::cells;
  }
  choice.charset = options.charset;
  if (choice.charset == Charset::automatic) {
    if (!isUtf8(e.codeset)) choice.charset = Charset::ascii;
    else if (isLinuxConsole(e))
      choice.charset = e.consoleFontHasBlocks.value_or(false) ? Charset::blocks : Charset::ascii;
    else if (depthOf(e, answers) == ColourDepth::none) choice.charset = Charset::ascii;
    else if (drawsQuadrants(e)) choice.charset = Charset::quadrants;
    else if (answers.eightBitFont.value_or(false)) choice.charset = Charset::ascii;
    else choice.charset = Charset::blocks;
  }
  choice.depth = depthOf(e, answers);
  choice.colourText = !e.noColour;
  if (answers.status) choice.acknowledgement = statusQuery;
  else if (answers.deviceAttributes) choice.acknowledgement = attributesQuery;
  return choice;
}

bool isDeviceAttributes(const TerminalReport& report) {
  return report.introducer == '[' && report.body.starts_with("?") && report.body.ends_with("c");
}

bool acknowledges(const TerminalChoice& choice, const TerminalReport& report) {
  if (choice.acknowledgement == statusQuery) return report.introducer == '[' && report.body == "0n";
  if (choice.acknowledgement == attributesQuery) return isDeviceAttributes(report);
  return false;
}

std::string_view acknowledgementBytes(const TerminalChoice& choice) {
  return choice.acknowledgement == statusQuery ? "\x1b[0n" : "";
}

bool isCellSize(PixelSize size) {
  return size.width >= 1 && size.height >= 1 && size.width <= largestCell &&
         size.height <= largestCell;
}

std::optional<PixelSize> cellPixels(int columns, int rows, PixelSize windowPixels,
                                    const TerminalAnswers& answers) {
  if (columns > 0 && rows > 0) {
    const PixelSize cell{windowPixels.width / columns, windowPixels.height / rows};
    if (isCellSize(cell)) return cell;
  }
  return answers.cell;
}

}  // namespace pelmorin
