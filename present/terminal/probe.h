// What the terminal can show, decided from its environment (read by
// environment.h) and from its own answers to a few queries sent at start-up
// (device attributes, the graphics query, its cell size, its largest sixel
// image, the colour it shows for one we set). Pure: the session sends the
// queries and reads the answers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "present/presenter.h"
#include "present/terminal/colours.h"
#include "present/terminal/environment.h"
#include "present/terminal/keys.h"

namespace pelmorin {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// No terminal has cells or takes images larger than these: a size beyond
// them, from an answer or the window size, is taken as no size at all, so
// that no answer can make an image that eats memory and time.
inline constexpr int largestCell = 256;
inline constexpr int largestImage = 4096;
bool isCellSize(PixelSize size);

// TERM=dumb: no cursor to place, so no chart to draw.
bool cannotPlaceCursor(const TerminalEnvironment& environment);
bool isLinuxConsole(const TerminalEnvironment& environment);
// Inside tmux or GNU screen, which stand between us and the terminal: the
// hints the terminal outside left in the environment are not ours, and the
// queries for images or colours would reach nobody who answers (tmux shows
// an application string as the pane's title, screen as its status line).
bool isMultiplexer(const TerminalEnvironment& environment);
bool isUtf8(std::string_view codeset);

// Whether a font listing these code points can draw the half and full blocks.
bool holdsHalfBlocks(const std::vector<char32_t>& codePoints);

struct TerminalAnswers {
  bool deviceAttributes = false;        // it answered the primary device attributes
  bool sixel = false;                   // which list sixel graphics (4)
  bool status = false;                  // it answered the status report (5n)
  bool kittyGraphics = false;           // the graphics query came back OK
  std::optional<PixelSize> cell;        // CSI 16 t
  std::optional<PixelSize> sixelLimit;  // the largest sixel image it takes
  // What it shows for a colour we set by its red, green and blue.
  std::optional<ColourDepth> reportedDepth;
  // xterm's font (where it may say, OSC 50) is one of 8-bit characters, whose
  // block symbols show as boxes.
  std::optional<bool> eightBitFont;
};

// Whether a font name as xterm gives it names a font of 8-bit characters:
// an X core font of another character set than ISO 10646, or one of the
// core fonts' short names ("10x20", "fixed"); fontconfig names are Unicode.
bool isEightBitFontName(std::string_view name);

// Takes in one report; the others are left alone.
void noteAnswer(TerminalAnswers& answers, const TerminalReport& report);

// The queries of the first round, ending with the device attributes that
// every terminal answers (so their answer ends the round).
std::string firstQueries(const TerminalEnvironment& environment, const PresenterOptions& options);
// The second round, for a terminal that may take sixel images: its largest.
std::string sixelQueries();
// Whether the second round is needed after the first.
bool wantsSixelQueries(const TerminalAnswers& answers, const PresenterOptions& options);

// What the chart draws with in this terminal.
struct TerminalChoice {
  Graphics graphics = Graphics::cells;
  Charset charset = Charset::blocks;
  ColourDepth depth = ColourDepth::ansi16;
  bool colourText = true;
  // The query whose answer tells that a frame has arrived; "" when the
  // terminal answered none, and frames are then sent as fast as it takes
  // them.
  std::string acknowledgement;
};

TerminalChoice chooseFor(const TerminalEnvironment& environment, const TerminalAnswers& answers,
                         const PresenterOptions& options);

// Whether a report is the device attributes, which end each round of queries.
bool isDeviceAttributes(const TerminalReport& report);
// Whether a report answers the acknowledgement query a choice makes.
bool acknowledges(const TerminalChoice& choice, const TerminalReport& report);
// The bytes of that answer when they are always the same; "" when they are
// not (device attributes differ by terminal) or there is no such query.
std::string_view acknowledgementBytes(const TerminalChoice& choice);

// The cell size for images: the terminal's own word (its window size in
// pixels over its cells, else its answer), else nothing.
std::optional<PixelSize> cellPixels(int columns, int rows, PixelSize windowPixels,
                                    const TerminalAnswers& answers);

}  // namespace pelmorin
