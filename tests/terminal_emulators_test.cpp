// The chart in real terminal emulators on a virtual display of the test's
// own: screenshots of what they show, against the chart's picture scaled the
// way the terminal presenter scales it. The images must show every pixel in
// its colour; the character picture must show every text cell as its
// character, as the same terminal draws that character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font.h"
#include "present/terminal/image_layout.h"
#include "tests/support/chart_command.h"
#include "tests/support/files.h"
#include "tests/support/picture_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/process.h"
#include "tests/support/screenshots.h"
#include "tests/support/started_chart.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Box;
using testing::Process;
using testing::RgbImage;

// The terminals' own background, a colour of no picture, so that what the
// chart drew stands out from it.
constexpr std::uint32_t terminalBackground = 0x123456;
const char* const backgroundName = "#123456";
// A bitmap font with the block symbols: its glyphs are exact, so a
// character can be told by its pixels.
const char* const bitmapFont = "-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1";

// What the chart shows in its first frame at the tests' moment.
Picture firstPicture() { return testing::pictureAfter(12 * 3600, "06-21-2026", 1); }

// The chart for one frame of a minute, long enough to be photographed; the
// test ends it sooner.
std::vector<std::string> chartCommand(const std::string& snapshot,
                                      const std::vector<std::string>& extra = {}) {
  std::vector<std::string> command =
      testing::chartCommand({"--display=terminal", "--at=06-21-2026 12:00:00", "--frozen",
                             "--frames=1", "--fps=0.0166", "--mute", "--snapshot=" + snapshot});
  command.insert(command.end(), extra.begin(), extra.end());
  return command;
}

// What the terminal drew on its background: the chart's region.
std::optional<Box> chartRegion(const RgbImage& shot) {
  const auto shown = testing::shownOn(shot, terminalBackground);
  return shown ? shown->drawn : std::nullopt;
}

int channelDifference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xff) -
                                   static_cast<int>((b >> shift) & 0xff)));
  return most;
}

// "" when the region shows the picture scaled the presenter's way: each
// pixel in the colour of the picture pixel it takes, exactly, or (sixel,
// whose colours are whole percentages) within `tolerance` of each channel.
std::string imageDifference(const RgbImage& shot, const Picture& picture, int tolerance) {
  const auto region = chartRegion(shot);
  if (!region) return "nothing drawn yet";
  if (region->width < screenWidth || region->height < screenHeight)
    return "a region of " + std::to_string(region->width) + " x " + std::to_string(region->height);
  for (int y = 0; y < region->height; ++y)
    for (int x = 0; x < region->width; ++x) {
      const int colour = picture.at(picturePixelOf(x, region->width, screenWidth),
                                    picturePixelOf(y, region->height, screenHeight));
      const std::uint32_t shown = shot.at(region->x + x, region->y + y);
      if (channelDifference(shown, paletteRgb[colour]) > tolerance) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "in a %d x %d image at (%d, %d), pixel (%d, %d) is %06X, not colour %d",
                      region->width, region->height, region->x, region->y, x, y, shown, colour);
        return text;
      }
    }
  return {};
}

// Screenshots until `difference` finds none or the time is up; its last word.
std::string untilShown(const testing::VirtualDisplay& display,
                       const std::function<std::string(const RgbImage&)>& difference,
                       std::chrono::seconds timeout, RgbImage* last = nullptr) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::string said = "no screenshot";
  while (std::chrono::steady_clock::now() < end) {
    if (const auto shot = testing::screenshot(display)) {
      said = difference(*shot);
      if (last != nullptr) *last = *shot;
      if (said.empty()) return said;
    }
    std::this_thread::sleep_for(200ms);
  }
  return said;
}

class TerminalEmulator : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "import"})
      if (!testing::commandExists(program)) GTEST_SKIP() << program << " is not installed";
    display_ = testing::VirtualDisplay::start(1280, 1024, 24);
    ASSERT_TRUE(display_) << "Xvfb did not start";
  }

  void needs(const char* program) {
    if (!testing::commandExists(program)) GTEST_SKIP() << program << " is not installed";
  }

  std::vector<std::pair<std::string, std::string>> environment() const {
    return {{"DISPLAY", display_->name()}, {"LC_ALL", "C.UTF-8"},
            {"SDL_AUDIODRIVER", "dummy"},  {"HOME", folder_},
            {"XDG_CONFIG_HOME", folder_},  {"XDG_CACHE_HOME", folder_},
            {"XDG_RUNTIME_DIR", folder_}};
  }

  std::vector<std::string> xterm(const std::string& geometry, bool sixel) const {
    std::vector<std::string> command = {
        "xterm", "-u8",          "-fn", bitmapFont, "-geometry", geometry,
        "-bg",   backgroundName, "-fg", "white",    "-xrm",      "XTerm*maxGraphicSize: 2000x2000"};
    if (sixel) command.insert(command.end(), {"-ti", "vt340"});
    return command;
  }

  // Ends the chart (a signal, as from a window manager's close); the
  // terminal ends with it, and the picture it wrote is the one shown.
  void expectChartEndedWithThePicture(Process& terminal, const Picture& picture) {
    for (const pid_t chart : testing::childrenOf(terminal.pid())) kill(chart, SIGTERM);
    ASSERT_TRUE(terminal.waitFor(30s)) << "the terminal did not end with the chart";
    const auto png = testing::readIndexedPng(snapshot_);
    ASSERT_TRUE(png) << "no snapshot";
    EXPECT_TRUE(png->picture == picture) << "the snapshot is the picture photographed";
  }

  std::unique_ptr<testing::VirtualDisplay> display_;
  testing::TemporaryFolder temporary_{"emulator"};
  const std::string folder_ = temporary_.path().string();
  const std::string snapshot_ = temporary_.file("chart.png");
};

TEST_F(TerminalEmulator, XtermShowsTheSixelImageInThePicturesColours) {
  needs("xterm");
  const Picture picture = firstPicture();
  std::vector<std::string> command = xterm("100x40+0+0", true);
  command.push_back("-e");
  for (const std::string& part : chartCommand(snapshot_)) command.push_back(part);
  Process terminal(command, environment());
  RgbImage last;
  // Sixel colours are whole percentages: 85 is given as 33 %, shown as 84.
  EXPECT_EQ(untilShown(
                *display_, [&](const RgbImage& shot) { return imageDifference(shot, picture, 3); },
                20s, &last),
            "");
  expectChartEndedWithThePicture(terminal, picture);
}

TEST_F(TerminalEmulator, KittyShowsTheImageExactly) {
  needs("kitty");
  const Picture picture = firstPicture();
  std::vector<std::string> command = testing::kittyCommand(backgroundName, 1000, 800);
  // The chart starts once kitty shows its window: a kitty still starting up
  // on a busy machine answers the chart's questions after it has stopped
  // waiting for them, and gets the character picture, as it should.
  const std::string go = folder_ + "/go";
  for (const char* part : {"sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.05; done; exec \"$@\""})
    command.push_back(part);
  command.push_back(go);
  for (const std::string& part : chartCommand(snapshot_)) command.push_back(part);
  auto env = environment();
  env.push_back({"LIBGL_ALWAYS_SOFTWARE", "1"});
  env.push_back({"KITTY_CONFIG_DIRECTORY", folder_});
  Process terminal(command, env);
  ASSERT_EQ(untilShown(
                *display_,
                [](const RgbImage& shot) {
                  return testing::shownOn(shot, terminalBackground) ? "" : "no kitty yet";
                },
                30s),
            "");
  std::ofstream{go};
  EXPECT_EQ(
      untilShown(
          *display_, [&](const RgbImage& shot) { return imageDifference(shot, picture, 0); }, 30s),
      "");
  expectChartEndedWithThePicture(terminal, picture);
}

// The glyphs of a terminal's font as the terminal draws them: which pixels
// of each character's cell are lit, printed white on black.
struct GlyphSheet {
  int cellWidth = 0;
  int cellHeight = 0;
  std::map<char, std::vector<bool>> lit;
};

std::vector<bool> litPixelsOf(const RgbImage& shot, int left, int top, int width, int height,
                              std::uint32_t unlit) {
  std::vector<bool> lit;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) lit.push_back(shot.at(x, y) != unlit);
  return lit;
}

TEST_F(TerminalEmulator, XtermCharacterPictureShowsEveryTextCellAsItsCharacter) {
  needs("xterm");
  // First the sheet: the printable characters on one row each side of 48.
  const std::string sheetFile = folder_ + "/sheet";
  {
    std::ofstream sheet(sheetFile);
    sheet << "\x1b[?25l\x1b[2J\x1b[1;1H\x1b[97;40m";
    for (int code = firstPrintable; code < firstPrintable + 48; ++code)
      sheet << static_cast<char>(code);
    sheet << "\x1b[2;1H";
    for (int code = firstPrintable + 48; code <= lastPrintable; ++code)
      sheet << static_cast<char>(code);
  }
  GlyphSheet glyphs;
  {
    std::vector<std::string> command = xterm("80x25+0+0", false);
    command.insert(command.end(), {"-e", "sh", "-c", "cat \"$0\"; sleep 30", sheetFile});
    Process terminal(command, environment());
    RgbImage shot;
    const std::string said = untilShown(
        *display_,
        [&](const RgbImage& s) -> std::string {
          const auto region = chartRegion(s);
          if (!region || region->width % 48 != 0 || region->height % 2 != 0) return "no sheet yet";
          return {};
        },
        20s, &shot);
    ASSERT_EQ(said, "");
    const Box region = *chartRegion(shot);
    glyphs.cellWidth = region.width / 48;
    glyphs.cellHeight = region.height / 2;
    for (int code = firstPrintable; code <= lastPrintable; ++code) {
      const int index = code - firstPrintable;
      glyphs.lit[static_cast<char>(code)] = litPixelsOf(
          shot, region.x + index % 48 * glyphs.cellWidth, region.y + index / 48 * glyphs.cellHeight,
          glyphs.cellWidth, glyphs.cellHeight, 0);
    }
  }
  ASSERT_GT(glyphs.cellWidth, 4);

  // Then the chart as characters, in exact colours (xterm answers that it has them).
  const Picture picture = firstPicture();
  std::vector<std::string> command = xterm("80x25+0+0", false);
  command.push_back("-e");
  for (const std::string& part : chartCommand(snapshot_, {"--graphics=cells"}))
    command.push_back(part);
  Process terminal(command, environment());
  const auto textCellsDifference = [&](const RgbImage& shot) -> std::string {
    const auto region = chartRegion(shot);
    if (!region || region->width != textColumns * glyphs.cellWidth ||
        region->height != textRows * glyphs.cellHeight)
      return "no chart yet";
    int cells = 0;
    for (int row = 1; row <= textRows; ++row)
      for (int column = 1; column <= textColumns; ++column)
        for (int colour = 1; colour < 16; ++colour) {
          const char code = testing::cellCharacter(picture, row, column, colour);
          if (code == '?' || code == ' ') continue;
          const int left = region->x + (column - 1) * glyphs.cellWidth;
          const int top = region->y + (row - 1) * glyphs.cellHeight;
          const std::vector<bool> lit =
              litPixelsOf(shot, left, top, glyphs.cellWidth, glyphs.cellHeight, 0);
          if (lit != glyphs.lit[code])
            return "row " + std::to_string(row) + ", column " + std::to_string(column) +
                   " does not show '" + std::string(1, code) + "'";
          for (std::size_t i = 0; i < lit.size(); ++i) {
            const std::uint32_t rgb = shot.at(left + static_cast<int>(i) % glyphs.cellWidth,
                                              top + static_cast<int>(i) / glyphs.cellWidth);
            if (lit[i] && rgb != paletteRgb[colour])
              return "row " + std::to_string(row) + ", column " + std::to_string(column) +
                     " is not in colour " + std::to_string(colour);
          }
          ++cells;
        }
    return cells > 60 ? "" : "only " + std::to_string(cells) + " text cells";
  };
  EXPECT_EQ(untilShown(*display_, textCellsDifference, 20s), "");
  expectChartEndedWithThePicture(terminal, picture);
}

// xterm behind a link of tests/link_relay.py: it answers each query, and
// the relay brings the answers as such a link would. Escape typed well after
// the start-up's answers are in ends the chart within the bound, and none
// of xterm's answers is left for the shell.
struct LinkCase {
  const char* name;
  std::vector<std::string> link;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class XtermBehindALink : public TerminalEmulator, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(XtermBehindALink, EndsOnEscapeAndLeavesNoAnswerForTheShell) {
  needs("xterm");
  needs("python3");
  const std::string log = folder_ + "/link.log";
  std::vector<std::string> command = xterm("100x30+0+0", false);
  command.insert(command.end(), {"-e", "python3", PELMORIN_SOURCE_DIR "/tests/link_relay.py",
                                 "--log=" + log, "--escape-at=9"});
  command.insert(command.end(), GetParam().link.begin(), GetParam().link.end());
  command.push_back("--");
  for (const std::string& part : testing::chartCommand({"--display=terminal", "--mute"}))
    command.push_back(part);
  Process terminal(command, environment());
  ASSERT_TRUE(terminal.waitFor(60s)) << "still running";
  std::ifstream in(log);
  std::stringstream said;
  said << in.rdbuf();
  const std::string text = said.str();
  std::smatch ended;
  ASSERT_TRUE(std::regex_search(
      text, ended,
      std::regex(R"(ended at ([0-9.]+) status (\S+); ([0-9]+) frames.*left ([0-9]+))")))
      << text;
  EXPECT_EQ(ended[2], "0") << text;
  // At the pace, some 500; one an answer, as a link a byte at a time once
  // brought them, some 50.
  EXPECT_GT(std::stoi(ended[3]), 150) << "frames drawn before the Escape\n" << text;
  EXPECT_EQ(ended[4], "0") << "bytes left for the shell\n" << text;
  std::smatch escape;
  ASSERT_TRUE(std::regex_search(text, escape, std::regex(R"(reached it at [0-9.]+, ([0-9.]+) s)")))
      << text;
  EXPECT_LT(std::stod(escape[1]), 2.5) << "from the Escape to the end\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Links, XtermBehindALink,
                         ::testing::Values(LinkCase{"byteAtATime", {"--answer-gap-most=0.08"}},
                                           LinkCase{"late600ms", {"--delay=0.6"}},
                                           LinkCase{"heldForASpan", {"--hold=3,7"}}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pelmorin
