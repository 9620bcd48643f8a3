// The chart inside real tmux and GNU screen, in real terminal emulators on
// a virtual display of the test's own: once it has ended, the screen is
// clean with the prompt at the top, and nothing it asked the terminal is
// left as the pane's title.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/chart_command.h"
#include "tests/support/files.h"
#include "tests/support/screenshots.h"

namespace pelmorin {
namespace {

using namespace std::chrono_literals;
using testing::Box;
using testing::Process;
using testing::RgbImage;
using testing::Shown;

// The same colour twice, as a number for reading screenshots and as a name for the terminals'
// command lines. The two must change together, or shownOn looks for a background that no terminal
// has.
constexpr std::uint32_t terminalBackground = 0x123456;
const char* const backgroundName = "#123456";
// A fixed cell of 10 by 20 pixels, so xterm's 100x32 cells cover 1000 by 640 pixels and fit on the
// 1280 by 1024 display.
const char* const bitmapFont = "-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1";
// What the shell prints once the chart has gone, in place of a prompt.
const char* const prompt = "PROMPT";

std::optional<Shown> shownOn(const RgbImage& shot) {
  return testing::shownOn(shot, terminalBackground);
}

enum class Multiplexer { tmux, screen };
enum class Emulator { xterm, kitty };

struct Setting {
  const char* name;
  Emulator emulator;
  Multiplexer multiplexer;
};

void PrintTo(const Setting& s, std::ostream* out) { *out << s.name; }

class ChartInAMultiplexer : public ::testing::TestWithParam<Setting> {
 protected:
  void SetUp() override {
    const Setting& s = GetParam();
    // Only the programs this setting uses are looked for, and a missing one skips the test instead
    // of failing it.
    for (const char* program :
         {"Xvfb", "import", s.multiplexer == Multiplexer::tmux ? "tmux" : "screen",
          s.emulator == Emulator::xterm ? "xterm" : "kitty"})
      if (!testing::commandExists(program)) GTEST_SKIP() << program << " is not installed";
    display_ = testing::VirtualDisplay::start(1280, 1024, 24);
    ASSERT_TRUE(display_) << "Xvfb did not start";
    // GNU screen refuses a socket directory that others can enter, hence the mode 0700. It has to
    // exist before the emulator starts screen.
    mkdir(screens_.c_str(), 0700);
  }

  // The shell's part: the chart for a few seconds, then the prompt.
  std::string script() const {
    const std::string path = folder_ + "/run.sh";
    std::ofstream file(path);
    // Each word is quoted for sh, so a path with a space stays one word.
    for (const std::string& word : testing::chartCommand()) file << "'" << word << "' ";
    // 25 frames at 5 a second keep the chart up for about five seconds. The sleep then holds the
    // session open for the second screenshot and the title query; its 120 seconds outlast both
    // 30-second waits.
    file << "--display=terminal '--at=06-21-2026 12:00:00' --frames=25 --fps=5 --mute\n"
         << "printf " << prompt << "\nsleep 120\n";
    return path;
  }

  std::vector<std::string> multiplexed() const {
    // A socket of its own and an empty configuration keep this server apart from any tmux the user
    // runs. The lone ";" reaches tmux as an argument, with no shell between, and starts a second
    // command: it turns off the status line, which would otherwise count as drawn besides the
    // prompt.
    if (GetParam().multiplexer == Multiplexer::tmux)
      return {"tmux",  "-S", tmuxSocket_, "-f", "/dev/null", "new-session", "-s",
              "chart", "sh", script(),    ";",  "set",       "status",      "off"};
    return {"screen", "-S", "chart", "-c", "/dev/null", "sh", script()};
  }

  std::vector<std::string> terminal() const {
    std::vector<std::string> command;
    if (GetParam().emulator == Emulator::xterm) {
      // "-e" must come last, because xterm takes everything after it as the command to run.
      command = {"xterm", "-u8",          "-fn", bitmapFont, "-geometry", "100x32+0+0",
                 "-bg",   backgroundName, "-fg", "white",    "-e"};
    } else {
      command = testing::kittyCommand(backgroundName, 1000, 700);
    }
    for (const std::string& part : multiplexed()) command.push_back(part);
    return command;
  }

  std::vector<std::pair<std::string, std::string>> environment() const {
    // HOME and the configuration folders point into the temporary folder, so no personal settings
    // change what is drawn. SCREENDIR must name the directory made in SetUp.
    return {{"DISPLAY", display_->name()},
            {"LC_ALL", "C.UTF-8"},
            {"HOME", folder_},
            {"XDG_CONFIG_HOME", folder_},
            {"XDG_CACHE_HOME", folder_},
            {"XDG_RUNTIME_DIR", folder_},
            {"SCREENDIR", screens_},
            {"SHELL", "/bin/sh"},
            {"LIBGL_ALWAYS_SOFTWARE", "1"},
            {"KITTY_CONFIG_DIRECTORY", folder_}};
  }

  // Screenshots until `done` holds or the time is up; the last one. With
  // `settled`, `done` must hold of two shots alike in every pixel, a fifth of
  // a second apart: a busy machine can be caught halfway through a redraw.
  std::optional<RgbImage> shotWhen(const std::function<bool(const Shown&)>& done,
                                   std::chrono::seconds timeout, bool settled = false) {
    std::optional<RgbImage> last;
    std::optional<RgbImage> before;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      last = testing::screenshot(*display_);
      if (last) {
        const auto shown = shownOn(*last);
        const bool still = !settled || (before && before->pixels == last->pixels);
        if (shown && done(*shown) && still) return last;
      }
      before = last;
      std::this_thread::sleep_for(200ms);
    }
    return last;
  }

  void keep(const RgbImage& shot, const std::string& name) const {
    const std::string folder = ::testing::TempDir();
    // A binary PPM, three bytes a pixel: 0x123456 is written as 0x12, 0x34, 0x56. The name joins
    // setting and moment, as in xtermTmux-running.ppm.
    std::ofstream file(folder + "/" + GetParam().name + "-" + name + ".ppm", std::ios::binary);
    file << "P6\n" << shot.width << ' ' << shot.height << "\n255\n";
    for (const std::uint32_t rgb : shot.pixels)
      file << static_cast<char>(rgb >> 16) << static_cast<char>(rgb >> 8 & 0xff)
           << static_cast<char>(rgb & 0xff);
  }

  // tmux ends its answer with a newline, so even an empty title gives "\n"; "" means that no
  // answer came.
  std::string paneTitle() const {
    const std::string command =
        "tmux -S '" + tmuxSocket_ + "' display-message -p -t chart '#{pane_title}'";
    std::string title;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) title += buffer;
      pclose(pipe);
    }
    return title;
  }

  std::unique_ptr<testing::VirtualDisplay> display_;
  testing::TemporaryFolder temporary_{"multiplexer"};
  // Members are initialised in the order declared: temporary_ must precede folder_, and folder_
  // the two paths built from it.
  const std::string folder_ = temporary_.path().string();
  const std::string tmuxSocket_ = folder_ + "/tmux";
  const std::string screens_ = folder_ + "/screens";
};

TEST_P(ChartInAMultiplexer, LeavesACleanScreenWithThePromptAtTheTopAndNoTitle) {
  Process emulator(terminal(), environment());
  // The chart across most of the terminal's width.
  const auto running = shotWhen(
      [](const Shown& s) { return s.drawn && s.drawn->width > s.terminal.width / 2; }, 30s);
  ASSERT_TRUE(running);
  keep(*running, "running");
  const auto drawn = shownOn(*running);
  ASSERT_TRUE(drawn && drawn->drawn && drawn->drawn->width > drawn->terminal.width / 2)
      << "the chart did not show";

  // Then the prompt alone, on the top row.
  const auto after =
      shotWhen([](const Shown& s) { return s.drawn && s.drawn->height < 40; }, 30s, true);
  ASSERT_TRUE(after);
  keep(*after, "after");
  const auto shown = shownOn(*after);
  ASSERT_TRUE(shown && shown->drawn) << "not even the prompt";
  EXPECT_LT(shown->drawn->height, 40) << "more than the prompt's row is drawn on";
  EXPECT_LE(shown->drawn->y - shown->terminal.y, 4) << "the prompt is not at the top";
  if (GetParam().multiplexer == Multiplexer::tmux) {
    const std::string title = paneTitle();
    EXPECT_EQ(title.find("Gi="), std::string::npos) << title;
    EXPECT_NE(title, "") << "tmux did not answer";
    // The session may have ended with the chart already.
    [[maybe_unused]] const int ended =
        std::system(("tmux -S '" + tmuxSocket_ + "' kill-server 2>/dev/null").c_str());
  } else {
    [[maybe_unused]] const int ended = std::system(
        ("SCREENDIR='" + screens_ + "' screen -S chart -X quit >/dev/null 2>&1").c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ChartInAMultiplexer,
    ::testing::Values(Setting{"xtermTmux", Emulator::xterm, Multiplexer::tmux},
                      Setting{"xtermScreen", Emulator::xterm, Multiplexer::screen},
                      Setting{"kittyTmux", Emulator::kitty, Multiplexer::tmux},
                      Setting{"kittyScreen", Emulator::kitty, Multiplexer::screen}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pelmorin
