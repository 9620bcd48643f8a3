// The terminal presenter over the links a real terminal may sit behind:
// answers a byte at a time, apart by up to 0.3 s, late by up to 1.2 s, lost for a
// span, or output carried at 2,000 bytes a second. On each the chart runs
// its course without taking an answer for a key, ends on Escape, and
// leaves no answer behind for the shell, which reads on after it.
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <cstdint>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <termios.h>

#include "platform/picture.h"
#include "present/terminal/cell_encoder.h"
#include "present/terminal/presenter.h"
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
const std::string leaveSequence(terminalLeaveSequence);

// How long the shell reads after the chart, longer than any answer is late.
constexpr auto shellReads = 2500ms;

// The chart's loop in miniature, as much changing each frame as in the
// chart's own: its clock, a few cells. Keys other than Escape are reported.
int lightlyAnimatedLoop(int report, int frameLimit) {
  std::string error;
  auto presenter = openTerminalPresenter({}, error);
  if (!presenter) {
    testing::report(report, error);
    return testing::couldNotOpen;
  }
  Picture picture = testing::testPicture();
  int code = testing::endedByRequest;
  for (int frame = 0; frame != frameLimit; ++frame) {
    for (int x = 0; x < 64; ++x)
      for (int y = 96; y < 104; ++y) picture.at(x, y) = static_cast<std::uint8_t>(frame % 16);
    const std::string key = presenter->present(picture);
    if (key == "\x1b") {
      code = testing::endedByEscape;
      break;
    }
    if (!key.empty()) testing::report(report, "key " + key + "\n");
    if (presenter->endRequested()) break;
  }
  presenter->close();
  return code;
}

// The chart's loop, then the shell's turn: whatever reaches the input from
// then on would be typed at its prompt. Reported: "left N" with its bytes.
int chartThenShell(int report, int frameLimit) {
  const int code = lightlyAnimatedLoop(report, frameLimit);
  termios modes{};
  tcgetattr(STDIN_FILENO, &modes);
  cfmakeraw(&modes);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  std::size_t left = 0;
  const auto end = Clock::now() + shellReads;
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
    if (poll(&ready, 1, static_cast<int>(wait.count()) + 1) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) break;
    left += static_cast<std::size_t>(n);
  }
  testing::report(report, "left " + std::to_string(left) + "\n");
  return code;
}

struct LinkCase {
  const char* name;
  testing::TerminalPersona persona;
  bool drops = false;  // loses every answer for a span once the first frame is drawn
  // When Escape is typed after the first frame; in the span without answers
  // where they are lost.
  std::chrono::milliseconds escapeAfter = 1s;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

testing::TerminalPersona late(std::chrono::milliseconds delay) {
  testing::TerminalPersona persona;
  persona.answerDelay = delay;
  return persona;
}

// Gaps beyond the Escape's own wait, often: a lone Escape would often be
// read. Up to 0.3 s, such a link brings two answers a second, not sixty.
testing::TerminalPersona byteAtATime(std::chrono::milliseconds most, unsigned seed) {
  testing::TerminalPersona persona;
  persona.answerByteGapMost = most;
  persona.seed = seed;
  return persona;
}

// A terminal that answers each start-up query, as xterm does: those
// answers are still on their way, a byte at a time, long after the first
// frames.
testing::TerminalPersona manyAnswers(testing::TerminalPersona persona) {
  persona.cellWidth = 10;
  persona.cellHeight = 20;
  persona.colourReport = "1$r0;38:2::1:2:3m";
  return persona;
}

testing::TerminalPersona capped(double bytesPerSecond) {
  testing::TerminalPersona persona;
  persona.outputBytesPerSecond = bytesPerSecond;
  return persona;
}

int framesIn(std::string_view output) {
  int frames = 0;
  for (auto at = output.find(frameEnd); at != std::string::npos; at = output.find(frameEnd, at + 1))
    ++frames;
  return frames;
}

class OverALink : public ::testing::TestWithParam<LinkCase> {
 protected:
  PtyChild start(int frameLimit) {
    return testing::startInPty(
        80, 25, [frameLimit](int report) { return chartThenShell(report, frameLimit); },
        GetParam().persona);
  }

  // Loses the answers for 2.5 s from half a second after the first frame.
  void dropForASpan(PtyChild& child) {
    testing::readUntil(
        child, [](const std::string&) { return false; }, 500ms);
    child.persona.dropsAnswers = true;
    testing::readUntil(
        child, [](const std::string&) { return false; }, 2500ms);
    child.persona.dropsAnswers = false;
  }

  // It ended as `code` says, no answer came out as a key nor reached the
  // shell, and the terminal was put back.
  void expectEnded(PtyChild& child, int code) {
    const auto status = testing::waitForExit(child, 30s);
    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), code);
    EXPECT_EQ(testing::readReport(child), "left 0\n") << "keys reported, then the shell's bytes";
    EXPECT_TRUE(child.answers.empty()) << "answers still on their way to the shell";
    const auto leave = child.output.rfind(leaveSequence);
    ASSERT_NE(leave, std::string::npos);
    EXPECT_EQ(child.output.find("\x1b[5n", leave), std::string::npos) << "a query after leaving";
    EXPECT_TRUE(testing::leftAsFound(child.everything, child.columns, child.rows));
  }
};

// The course of 600 frames, 10 s at its pace: answers never end it early,
// and where they were lost for a while, frames go at the pace again once
// they come back (the frames of 7 s and more drawn after the span ended
// would be a handful if they went only when the terminal seemed silent).
TEST_P(OverALink, RunsItsCourseAndLeavesNoAnswerForTheShell) {
  PtyChild child = start(600);
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 10s)) << child.output;
  std::size_t afterTheSpan = 0;
  if (GetParam().drops) {
    dropForASpan(child);
    afterTheSpan = child.output.size();
  }
  expectEnded(child, testing::endedByRequest);
  if (GetParam().drops) {
    const int frames = framesIn(std::string_view(child.output).substr(afterTheSpan));
    RecordProperty("framesAfterTheAnswersCameBack", std::to_string(frames));
    EXPECT_GT(frames, 60) << "of the 180 or more presented after answers came back";
  }
}

// Escape a second after the first frame (or in the span without answers,
// or as the case says):
// the chart ends on it, with what was still owed read before it goes.
TEST_P(OverALink, EndsOnEscapeAndLeavesNoAnswerForTheShell) {
  PtyChild child = start(-1);
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 10s)) << child.output;
  if (GetParam().drops) child.persona.dropsAnswers = true;
  testing::readUntil(
      child, [](const std::string&) { return false; },
      GetParam().drops ? 3s : GetParam().escapeAfter);
  testing::writeToChild(child, "\x1b");
  expectEnded(child, testing::endedByEscape);
}

INSTANTIATE_TEST_SUITE_P(
    Links, OverALink,
    // clang-format off
    ::testing::Values(
        LinkCase{"byteAtATime", byteAtATime(80ms, 1)},
        LinkCase{"byteAtATimeAgain", byteAtATime(80ms, 2)},
        LinkCase{"byteAtATimeSlowly", byteAtATime(300ms, 3)},
        // Escape once the start-up's answers are in: before, they are more
        // than such a link brings in the end's wait.
        LinkCase{"byteAtATimeWithManyAnswers", manyAnswers(byteAtATime(300ms, 4)), false, 8s},
        LinkCase{"late150ms", late(150ms)},
        LinkCase{"late300ms", late(300ms)},
        LinkCase{"late600ms", late(600ms)},
        LinkCase{"late1200ms", late(1200ms)},
        LinkCase{"lostForASpan", {}, true},
        LinkCase{"twoThousandBytesASecond", capped(2000)}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pelmorin
