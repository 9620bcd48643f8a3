// The chart's window on a virtual X display of the test's own, with and
// without a window manager: keys held from before, the display lost, the
// place kept across full-screen, displays of depths SDL cannot write, and a
// display that is not there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/picture_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/virtual_display.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* title = "pelmorin chart northern hemisphere";

class ChartOnADisplay : public ::testing::Test {
 protected:
  std::unique_ptr<testing::VirtualDisplay> display(int depth, bool windowManager) {
    if (!testing::commandExists("xdotool")) return nullptr;
    return testing::VirtualDisplay::start(1280, 960, depth, windowManager);
  }

  std::string file(const std::string& name) const { return folder_.file(name); }

  // The frame counter the picture shows: how many frames the chart ran.
  static std::string counterOf(const Picture& picture) {
    return testing::rowText(picture, 3, 3, 2, 14);
  }

  testing::TemporaryFolder folder_{"display"};
};

#define NEED(display) \
  if (!(display)) GTEST_SKIP() << "no Xvfb, xdotool or openbox here"

TEST_F(ChartOnADisplay, AKeyHeldBeforeTheWindowOpensIsNoKey) {
  auto x = display(24, true);
  NEED(x);
  ASSERT_EQ(x->run("xdotool keydown Escape").first, 0);
  const auto run = testing::runChartProgram({"--display=window", "--windowed", "--mute", "--fps=60",
                                             "--frames=120", "--snapshot=" + file("held.png")},
                                            x->environment());
  x->run("xdotool keyup Escape");
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto picture = testing::readIndexedPng(file("held.png"));
  ASSERT_TRUE(picture);
  EXPECT_EQ(counterOf(picture->picture), "39") << "it ran all 120 frames";
}

TEST_F(ChartOnADisplay, EscapePressedWhileItRunsEndsIt) {
  auto x = display(24, true);
  NEED(x);
  testing::RunningChart chart = testing::spawnChart(
      {"--display=window", "--windowed", "--mute", "--fps=60", "--frames=100000"},
      x->environment());
  const std::string window = x->waitForWindow(title);
  ASSERT_FALSE(window.empty());
  // A press that comes while the window is still taking the keyboard counts
  // as held from before it came (and does nothing, on purpose), which a busy
  // machine makes likely: Escape is pressed again, a second apart, until one
  // is the chart's.
  const auto ended = [&] {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(chart.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == chart.pid;
  };
  for (int press = 0; press < 20 && !ended(); ++press) {
    x->run("xdotool key --window " + window + " Escape");
    for (int i = 0; i < 50 && !ended(); ++i) std::this_thread::sleep_for(20ms);
  }
  const auto run = testing::awaitChart(chart, 1s);
  ASSERT_TRUE(run.has_value()) << "Escape did not end it";
  EXPECT_EQ(run->exitStatus, 0) << run->err;
}

// Killed by the window manager's close or by the server going away, the
// display's connection breaks under the chart: the snapshot is still written
// and it ends with one line naming the display.
TEST_F(ChartOnADisplay, ALostDisplayStillGetsTheSnapshotWritten) {
  for (const bool serverGone : {false, true}) {
    auto x = display(24, false);
    NEED(x);
    const std::string png = file("lost.png"), gif = file("lost.gif");
    testing::RunningChart chart =
        testing::spawnChart({"--display=window", "--windowed", "--mute", "--frames=100000",
                             "--snapshot=" + png, "--record=" + gif},
                            x->environment());
    const std::string window = x->waitForWindow(title);
    ASSERT_FALSE(window.empty());
    if (serverGone) x->stopServer();
    else x->run("xdotool windowkill " + window);
    const auto run = testing::awaitChart(chart, 20s);
    ASSERT_TRUE(run.has_value()) << "the chart did not end";
    EXPECT_EQ(run->exitStatus, 1) << serverGone;
    EXPECT_EQ(run->err,
              "pelmorin-chart: lost the display '" + x->name() + "': its connection broke\n");
    EXPECT_TRUE(testing::readIndexedPng(png).has_value()) << serverGone;
    EXPECT_TRUE(testing::fileBytes(gif).ends_with(";")) << "a whole GIF ends with its trailer";
    fs::remove(png);
    fs::remove(gif);
  }
}

TEST_F(ChartOnADisplay, FullScreenAndBackTenTimesKeepsThePlace) {
  auto x = display(24, true);
  NEED(x);
  testing::RunningChart chart = testing::spawnChart(
      {"--display=window", "--windowed", "--mute", "--frames=100000"}, x->environment());
  const std::string window = x->waitForWindow(title);
  ASSERT_FALSE(window.empty());
  const auto place = [&] { return x->run("xdotool getwindowgeometry " + window).second; };
  const auto property = [&](const char* name) {
    return x->run("xprop -id " + window + " " + name).second;
  };
  // Waits until the window manager has framed the window, full-screen or
  // not as asked, and the window has stood still for most of a second (the
  // chart may still be putting it back).
  const auto settled = [&](bool full) {
    std::string last;
    int still = 0;
    for (int i = 0; i < 500 && still < 30; ++i) {
      const bool framed = property("_NET_FRAME_EXTENTS").find(" = ") != std::string::npos;
      const bool isFull =
          property("_NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
      const std::string now = place();
      still = framed && isFull == full && now == last ? still + 1 : 0;
      last = now;
      std::this_thread::sleep_for(20ms);
    }
    return still >= 30 ? last : std::string("never settled");
  };
  const std::string start = settled(false);
  for (int i = 0; i < 10; ++i) {
    x->run("xdotool key --window " + window + " F11");
    settled(true);
    x->run("xdotool key --window " + window + " F11");
    EXPECT_EQ(settled(false), start) << "after round trip " << i + 1;
  }
  kill(chart.pid, SIGTERM);
  testing::awaitChart(chart, 20s);
}

// How many pixels of the display's screen are near a colour, as a screenshot
// shows them.
int screenPixelsOf(const testing::VirtualDisplay& x, const std::string& colour) {
  const auto [status, count] =
      x.run("import -window root png:- | convert - -fuzz 10% -fill black +opaque '" + colour +
            "' -fill white -opaque '" + colour + "' -format '%[fx:int(mean*w*h)]' info:");
  return status == 0 && !count.empty() ? std::stoi(count) : -1;
}

// 30 bits a pixel: SDL cannot write the window's pixels itself, but its
// renderer converts the picture.
TEST_F(ChartOnADisplay, ADeepDisplayShowsThePicture) {
  auto x = display(30, false);
  NEED(x);
  if (!testing::commandExists("import")) GTEST_SKIP() << "no imagemagick";
  testing::RunningChart chart = testing::spawnChart(
      {"--display=window", "--mute", "--frames=100000", "--at=06-21-2026 12:00:00", "--frozen"},
      x->environment());
  ASSERT_FALSE(x->waitForWindow(title).empty());
  // The light magenta scale and mark, once the first frames are shown.
  int magenta = 0;
  for (int i = 0; i < 100 && magenta < 1000; ++i) {
    magenta = screenPixelsOf(*x, "#FF55FF");
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_GE(magenta, 1000);
  EXPECT_EQ(screenPixelsOf(*x, "#55FFFF"), 0) << "no light cyan: red and blue are not swapped";
  kill(chart.pid, SIGTERM);
  const auto run = testing::awaitChart(chart, 20s);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->err, "");
}

TEST_F(ChartOnADisplay, AnEightBitDisplayIsRefusedInOneLine) {
  auto x = display(8, false);
  NEED(x);
  const std::string expected = "pelmorin-chart: cannot draw in the window: the display '" +
                               x->name() +
                               "' named by DISPLAY has 8-bit pixels, which SDL cannot write";
  const auto window =
      testing::runChartProgram({"--display=window", "--frames=1"}, x->environment());
  EXPECT_EQ(window.exitStatus, 1);
  EXPECT_EQ(window.err, expected + "\n");
  // Asked for nothing in particular, the chart would take the terminal; here
  // there is none.
  const auto automatic = testing::runChartProgram({"--frames=1"}, x->environment());
  EXPECT_EQ(automatic.exitStatus, 1);
  EXPECT_EQ(std::count(automatic.err.begin(), automatic.err.end(), '\n'), 1) << automatic.err;
  EXPECT_NE(automatic.err.find("8-bit pixels"), std::string::npos) << automatic.err;
}

TEST_F(ChartOnADisplay, ADisplayThatIsNotThereIsNamedInOneLine) {
  const testing::Environment nowhere = {{"DISPLAY", ":4321"}, {"SDL_AUDIODRIVER", "dummy"}};
  const auto window = testing::runChartProgram({"--display=window", "--frames=1"}, nowhere);
  EXPECT_EQ(window.exitStatus, 1);
  EXPECT_EQ(window.err,
            "pelmorin-chart: cannot open the display ':4321' named by DISPLAY (nothing answers "
            "there)\n");
  const auto automatic = testing::runChartProgram({"--frames=1"}, nowhere);
  EXPECT_EQ(automatic.exitStatus, 1);
  EXPECT_EQ(std::count(automatic.err.begin(), automatic.err.end(), '\n'), 1) << automatic.err;
  EXPECT_NE(automatic.err.find("':4321'"), std::string::npos) << automatic.err;
}

TEST_F(ChartOnADisplay, AVideoDriverThatIsNotThereIsNamedNotTheDisplay) {
  auto x = display(24, false);
  NEED(x);
  testing::Environment environment = x->environment();
  environment.emplace_back("SDL_VIDEODRIVER", "foo");
  const auto window = testing::runChartProgram({"--display=window", "--frames=1"}, environment);
  EXPECT_EQ(window.exitStatus, 1);
  EXPECT_EQ(window.err.rfind("pelmorin-chart: cannot open SDL's video driver 'foo' named by "
                             "SDL_VIDEODRIVER (",
                             0),
            0u)
      << window.err;
  const auto automatic = testing::runChartProgram({"--frames=1"}, environment);
  EXPECT_EQ(automatic.exitStatus, 1);
  EXPECT_EQ(std::count(automatic.err.begin(), automatic.err.end(), '\n'), 1) << automatic.err;
  EXPECT_NE(automatic.err.find("'foo' named by SDL_VIDEODRIVER"), std::string::npos)
      << automatic.err;
  for (const auto* run : {&window, &automatic})
    EXPECT_EQ(run->err.find("named by DISPLAY"), std::string::npos) << run->err;
}

// Numbers in the order they stand in `text`.
std::vector<int> numbersIn(const std::string& text) {
  std::vector<int> numbers;
  for (std::size_t at = 0; (at = text.find_first_of("-0123456789", at)) != std::string::npos;) {
    std::size_t used = 0;
    numbers.push_back(std::stoi(text.substr(at), &used));
    at += used;
  }
  return numbers;
}

// --windowed on a screen smaller than 1280 x 960: the largest 4:3 window
// whose frame, title bar and all, is on the screen.
TEST_F(ChartOnADisplay, AWindowStartsAsLargeAsTheScreenHasRoomFor) {
  const struct {
    int width, height;
    bool windowManager;
  } cases[] = {{1024, 768, true}, {640, 480, false}, {640, 480, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                 (c.windowManager ? " with a window manager" : ""));
    if (!testing::commandExists("xdotool")) GTEST_SKIP() << "no xdotool here";
    auto x = testing::VirtualDisplay::start(c.width, c.height, 24, c.windowManager);
    NEED(x);
    testing::RunningChart chart = testing::spawnChart(
        {"--display=window", "--windowed", "--mute", "--fps=30", "--frames=150"}, x->environment());
    const std::string id = x->waitForWindow(title);
    ASSERT_FALSE(id.empty()) << "no window";
    std::this_thread::sleep_for(500ms);  // placed by the window manager
    const std::string info = x->run("xwininfo -id " + id).second;
    const auto field = [&](const std::string& name) {
      const auto at = info.find(name + ":");
      return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size() + 1));
    };
    std::vector<int> frame = numbersIn(x->run("xprop -id " + id + " _NET_FRAME_EXTENTS").second);
    frame.resize(4);  // left, right, top, bottom; none without a window manager
    kill(chart.pid, SIGTERM);
    testing::awaitChart(chart, 10s);
    const int left = field("Absolute upper-left X"), top = field("Absolute upper-left Y"),
              width = field("Width"), height = field("Height");
    EXPECT_EQ(width * 3, height * 4) << width << " x " << height;
    EXPECT_GE(left - frame[0], 0);
    EXPECT_GE(top - frame[2], 0) << "the title bar is off the top";
    EXPECT_LE(left + width + frame[1], c.width);
    EXPECT_LE(top + height + frame[3], c.height);
    // As large as fits: one 4:3 step more would not.
    EXPECT_GT(height + 3 + frame[2] + frame[3], c.height) << width << " x " << height;
  }
}

// Standard error closed at the start, the display's connection would take
// its number and get the chart's words instead; the chart must still run.
TEST_F(ChartOnADisplay, RunsWithStandardErrorClosed) {
  auto x = display(24, false);
  NEED(x);
  testing::RunningChart chart =
      testing::spawnChart({"--display=window", "--windowed", "--fps=60", "--frames=60"},
                          x->environment(), std::nullopt, [] { close(STDERR_FILENO); });
  const auto run = testing::awaitChart(chart, 30s);
  ASSERT_TRUE(run.has_value()) << "it hung";
  EXPECT_EQ(run->exitStatus, 0);
}

}  // namespace
}  // namespace pelmorin
