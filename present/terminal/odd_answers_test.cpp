// The terminal presenter against terminals whose answers a real link or a
// careless terminal makes odd: sizes beyond any screen, answers cut in
// pieces, late or no longer coming. None may hang the chart, eat memory,
// end it or leave anything behind.
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <string>

#include <sys/wait.h>

#include "present/terminal/cell_encoder.h"
#include "present/terminal/session.h"
#include "tests/support/presenter_loop.h"
#include "tests/support/pty_harness.h"
#include "tests/support/terminal_left.h"

namespace pelmorin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::PtyChild;

const std::string frameEnd(endSynchronizedOutput);

struct HugeCase {
  const char* name;
  int cellWidth;
  int cellHeight;
  int columns;
  int rows;
  bool kitty;  // the terminal shows kitty images, else sixel
  Graphics asked;
};

void PrintTo(const HugeCase& c, std::ostream* out) { *out << c.name; }

class HugeSizes : public ::testing::TestWithParam<HugeCase> {};

// The pty's own pixel size is 0, as in tmux and over ssh, so only the
// answer says how large a cell is.
TEST_P(HugeSizes, EndWithinASecondOfEscapeInLittleMemory) {
  const HugeCase& c = GetParam();
  testing::TerminalPersona persona = c.kitty ? testing::kittyTerminal() : testing::sixelTerminal();
  persona.pixelsInWindowSize = false;
  persona.cellWidth = c.cellWidth;
  persona.cellHeight = c.cellHeight;
  PresenterOptions options;
  options.graphics = c.asked;
  options.framesPerSecond = 30;
  PtyChild child = testing::startInPty(
      c.columns, c.rows, [options](int fd) { return testing::frameLoop(fd, options, -1, true); },
      persona);
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  testing::readUntil(
      child, [](const std::string&) { return false; }, 300ms);
  const Clock::time_point escape = Clock::now();
  testing::writeToChild(child, "\x1b");
  const auto status = testing::waitForExit(child, 10s);
  const double seconds = std::chrono::duration<double>(Clock::now() - escape).count();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == testing::endedByEscape);
  EXPECT_LT(seconds, 1.0) << "from Escape to the end";
  EXPECT_LT(child.usage.ru_maxrss, 50 * 1024) << "kB at most";
  EXPECT_TRUE(testing::leftAsFound(child.everything, child.columns, child.rows));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HugeSizes,
    // clang-format off
    ::testing::Values(
        HugeCase{"kittyCellBeyondAnyScreen", 99999, 99999, 80, 25, true, Graphics::automatic},
        HugeCase{"kittyCellBeyondAnyScreenByName", 99999, 99999, 80, 25, true, Graphics::kitty},
        HugeCase{"sixelCellOfTenThousand", 10000, 10000, 80, 25, false, Graphics::automatic},
        HugeCase{"kittyLargestCellOnAWideScreen", 256, 256, 300, 100, true, Graphics::kitty},
        HugeCase{"sixelLargestCellOnAWideScreen", 256, 256, 300, 100, false, Graphics::sixel}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

int framesIn(const std::string& output) {
  int frames = 0;
  for (auto at = output.find(frameEnd); at != std::string::npos; at = output.find(frameEnd, at + 1))
    ++frames;
  return frames;
}

// Reads (and answers) for `span`; the frames that ended in it.
int framesDuring(PtyChild& child, std::chrono::milliseconds span) {
  testing::clearOutput(child);
  testing::readUntil(
      child, [](const std::string&) { return false; }, span);
  return framesIn(child.output);
}

PtyChild animatedLoop(const testing::TerminalPersona& persona) {
  return testing::startInPty(
      80, 25, [](int fd) { return testing::frameLoop(fd, {}, -1, true); }, persona);
}

void expectEndedByEscape(PtyChild& child) {
  testing::writeToChild(child, "\x1b");
  const auto status = testing::waitForExit(child, 5s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == testing::endedByEscape);
  EXPECT_EQ(testing::readReport(child), "") << "no answer came out as a key";
  EXPECT_TRUE(testing::leftAsFound(child.everything, child.columns, child.rows));
}

// A jittery link: every answer, at start-up and after each frame, comes a
// byte at a time, 40 ms apart. Its Escape is never taken for the key.
TEST(TerminalPresenter, AnswersInPiecesNeverEndTheChart) {
  testing::TerminalPersona persona;
  persona.answerByteGap = 40ms;
  PtyChild child = animatedLoop(persona);
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  EXPECT_GT(framesDuring(child, 2s), 5) << "frames go on";
  int status = 0;
  EXPECT_EQ(waitpid(child.pid, &status, WNOHANG), 0) << "still running";
  expectEndedByEscape(child);
}

// Answers 0.3 s late with room for everything: each frame still goes, a
// round trip's worth of them on their way at once.
TEST(TerminalPresenter, ADistantLinkKeepsThePace) {
  testing::TerminalPersona persona;
  persona.answerDelay = 300ms;
  PtyChild child = animatedLoop(persona);
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  testing::readUntil(
      child, [](const std::string&) { return false; }, 2s);
  const int frames = framesDuring(child, 3s);
  RecordProperty("framesPerSecondAtAThirdOfASecond", std::to_string(frames / 3.0));
  EXPECT_GE(frames, 0.9 * 60 * 3) << "of 60 a second";
  expectEndedByEscape(child);
}

// A terminal that answered at first and then stops: within two seconds the
// frames go on by time.
TEST(TerminalPresenter, ATerminalThatStopsAnsweringStillGetsFrames) {
  PtyChild child = animatedLoop({});
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  testing::readUntil(
      child, [](const std::string&) { return false; }, 500ms);
  child.persona.answersStatus = false;
  child.persona.attributes = "";
  testing::readUntil(
      child, [](const std::string&) { return false; }, 2s);
  EXPECT_GE(framesDuring(child, 1s), 30) << "of 60 a second";
  expectEndedByEscape(child);
}

// A terminal without an alternate screen (GNU screen's way) keeps what was
// drawn on it: the chart clears it all before it goes, cells and images.
TEST(TerminalPresenter, LeavesAScreenWithoutAnAlternateOneBlank) {
  for (const auto& persona : {testing::TerminalPersona{}, testing::sixelTerminal()}) {
    PtyChild child = animatedLoop(persona);
    ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
    testing::readUntil(
        child, [](const std::string&) { return false; }, 300ms);
    expectEndedByEscape(child);
    const testing::TerminalScreen screen = testing::screenAfter(child, 80, 25);
    EXPECT_EQ(screen.faults(), "");
    std::string blank;
    for (int row = 0; row < 25; ++row) blank += std::string(80, ' ') + '\n';
    EXPECT_EQ(screen.text(), blank);
    int lit = 0;
    for (int y = 0; y < screen.pixelHeight(); ++y)
      for (int x = 0; x < screen.pixelWidth(); ++x) lit += screen.pixel(x, y) >= 0;
    EXPECT_EQ(lit, 0) << "image pixels left";
  }
}

}  // namespace
}  // namespace pelmorin
