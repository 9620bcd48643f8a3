// The terminal presenter on a real pseudo-terminal: each test runs a small
// frame loop in a child, the way the chart runs, and watches the terminal.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "platform/screen.h"
#include "present/terminal/cell_encoder.h"
#include "present/terminal/cells.h"
#include "present/terminal/kitty.h"
#include "present/terminal/presenter.h"
#include "present/terminal/session.h"
#include "tests/support/presenter_loop.h"
#include "tests/support/pty_harness.h"
#include "tests/support/terminal_left.h"
#include "tests/support/terminal_screen.h"
#include "tests/support/under_emulator.h"

namespace pelmorin {
namespace {

using namespace std::chrono_literals;
using testing::couldNotOpen;
using testing::endedByEscape;
using testing::endedByRequest;
using testing::frameLoop;
using testing::PtyChild;
using testing::report;
using testing::screenAfter;
using testing::testPicture;

const std::string enterSequence(terminalEnterSequence);
const std::string frameEnd(endSynchronizedOutput);

// Frames at a rate until `frames` have been shown (or Escape): each frame
// reports a line of the seconds since the first one returned and the key it
// handed back, in decimal bytes.
int timedLoop(int reportFd, double framesPerSecond, int frames) {
  PresenterOptions options;
  options.framesPerSecond = framesPerSecond;
  std::string error;
  auto presenter = openTerminalPresenter(options, error);
  if (!presenter) return couldNotOpen;
  const Picture picture = testPicture();
  std::optional<std::chrono::steady_clock::time_point> first;
  int code = endedByRequest;
  for (int frame = 0; frame < frames; ++frame) {
    const std::string key = presenter->present(picture);
    const auto now = std::chrono::steady_clock::now();
    if (!first) first = now;
    std::string line = std::to_string(std::chrono::duration<double>(now - *first).count());
    for (const char ch : key) line += ' ' + std::to_string(static_cast<unsigned char>(ch));
    report(reportFd, line + "\n");
    if (key == "\x1b") {
      code = endedByEscape;
      break;
    }
  }
  presenter->close();
  return code;
}

struct FrameReport {
  double seconds;
  std::string key;
};

std::vector<FrameReport> frameReports(PtyChild& child) {
  std::vector<FrameReport> frames;
  std::istringstream lines(testing::readReport(child));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    FrameReport frame{};
    fields >> frame.seconds;
    for (int byte; fields >> byte;) frame.key += static_cast<char>(byte);
    frames.push_back(frame);
  }
  return frames;
}

// Writes everything to the child's terminal, reading its output meanwhile
// (the terminal's input buffer is small, and the child answers nothing
// while its output waits).
void typeAll(PtyChild& child, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(child.master, bytes.data(), std::min<std::size_t>(bytes.size(), 512));
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
    testing::readUntil(
        child, [](const std::string&) { return false; }, 1ms);
  }
}

PtyChild startLoop(int columns = 80, int rows = 25, PresenterOptions options = {}) {
  return testing::startInPty(columns, rows, [options](int fd) { return frameLoop(fd, options); });
}

// Under qemu's user-mode emulator a crash is reported by the emulator itself,
// on a line of its own after all the program wrote.
std::string withoutEmulatorReport(std::string output) {
  const std::size_t report = output.rfind("qemu: uncaught target signal ");
  if (report != std::string::npos && output.find('\n', report) + 1 >= output.size())
    output.erase(report);
  return output;
}

// The terminal as a terminal would see it after every byte the child wrote.
::testing::AssertionResult leftAsFound(const PtyChild& child) {
  return testing::leftAsFound(withoutEmulatorReport(child.everything), child.columns, child.rows);
}

void expectRawWhileRunning(const PtyChild& child) {
  const termios modes = testing::modesNow(child);
  EXPECT_FALSE(modes.c_lflag & ICANON);
  EXPECT_FALSE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ISIG) << "Ctrl+C and Ctrl+Z stay signals";
}

void expectPutBack(PtyChild& child) {
  EXPECT_TRUE(testing::sameModes(testing::modesNow(child), child.before));
  EXPECT_TRUE(leftAsFound(child));
}

TEST(TerminalPresenter, RefusesWithoutATerminal) {
  // Standard output elsewhere, then standard input elsewhere.
  for (const int redirected : {STDOUT_FILENO, STDIN_FILENO}) {
    PtyChild child = testing::startInPty(80, 25, [redirected](int fd) {
      const int devNull = open("/dev/null", O_RDWR);
      dup2(devNull, redirected);
      return frameLoop(fd);
    });
    const auto status = testing::waitForExit(child, 5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), couldNotOpen);
    EXPECT_NE(testing::readReport(child), "");
    EXPECT_EQ(child.output.find(enterSequence), std::string::npos);
  }
}

TEST(TerminalPresenter, EscapeEndsTheRunWithTheTerminalPutBack) {
  PtyChild child = startLoop();
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s)) << child.output;
  EXPECT_EQ(child.output.rfind(enterSequence, 0), 0u);
  EXPECT_NE(child.output.find("\xe2\x96\x8c"), std::string::npos) << "the line, as a half block";
  expectRawWhileRunning(child);

  testing::writeToChild(child, "\x1b");
  const auto status = testing::waitForExit(child, 5s);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), endedByEscape);
  expectPutBack(child);
}

TEST(TerminalPresenter, ArrowAndOtherKeysArePassedOnWithoutEndingTheRun) {
  PtyChild child = startLoop();
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  testing::writeToChild(child, "\x1b[A");
  testing::writeToChild(child, "q");
  EXPECT_FALSE(testing::waitForExit(child, 300ms)) << "an arrow key is no Escape";
  testing::writeToChild(child, "\x1b");
  const auto status = testing::waitForExit(child, 5s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == endedByEscape);
  EXPECT_EQ(testing::readReport(child), "0 72 \n113 \n");
}

struct SignalCase {
  const char* name;
  int signal;
  std::string bytes;  // typed, or "" to send the signal from outside
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, EndsTheFrameRestoresAndDiesOfTheSignal) {
  const SignalCase c = GetParam();
  PtyChild child = startLoop();
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  if (c.bytes.empty()) kill(child.pid, c.signal);
  else testing::writeToChild(child, c.bytes);
  const auto status = testing::waitForExit(child, 5s);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
  EXPECT_EQ(WTERMSIG(*status), c.signal);
  expectPutBack(child);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         // clang-format off
    ::testing::Values(SignalCase{"ctrlC", SIGINT, "\x03"}, SignalCase{"interrupt", SIGINT, ""},
                      SignalCase{"terminate", SIGTERM, ""}, SignalCase{"hangUp", SIGHUP, ""}),
                         // clang-format on
                         [](const auto& test) { return std::string(test.param.name); });

TEST(TerminalPresenter, TerminalThatStopsReadingStillLetsASignalEndTheRun) {
  PresenterOptions unpaced;
  unpaced.framesPerSecond = INFINITY;
  PtyChild child =
      testing::startInPty(80, 25, [unpaced](int fd) { return frameLoop(fd, unpaced, -1, true); });
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  // Not reading: the terminal's buffer fills and the frames' writes block.
  usleep(500 * 1000);
  kill(child.pid, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 500 && ended == 0; ++i) {
    ended = waitpid(child.pid, &status, WNOHANG);
    usleep(10 * 1000);
  }
  ASSERT_EQ(ended, child.pid) << "still blocked writing";
  child.status = status;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(testing::sameModes(testing::modesNow(child), child.before));
}

class CrashSignal : public ::testing::TestWithParam<int> {};

TEST_P(CrashSignal, PutsTheTerminalBackAndStillCrashes) {
  const int signal = GetParam();
  PtyChild child = testing::startInPty(80, 25, [signal](int) {
    std::string error;
    auto presenter = openTerminalPresenter({}, error);
    if (!presenter) return couldNotOpen;
    presenter->present(testPicture());
    raise(signal);
    return 0;
  });
  const auto status = testing::waitForExit(child, 5s);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
  EXPECT_EQ(WTERMSIG(*status), signal);
  expectPutBack(child);
}

INSTANTIATE_TEST_SUITE_P(Crashes, CrashSignal,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

TEST(TerminalPresenter, RealFaultPutsTheTerminalBack) {
  PtyChild child = testing::startInPty(80, 25, [](int) {
    std::string error;
    auto presenter = openTerminalPresenter({}, error);
    if (!presenter) return couldNotOpen;
    presenter->present(testPicture());
    // An unmapped address but not null: the undefined-behaviour sanitizer
    // reports a null store itself instead of letting the fault happen.
    volatile std::uintptr_t unmapped = 16;
    volatile int* nowhere = reinterpret_cast<volatile int*>(unmapped);
    *nowhere = 1;
    return 0;
  });
  const auto status = testing::waitForExit(child, 5s);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGSEGV);
  expectPutBack(child);
}

TEST(TerminalPresenter, ExitWithoutClosingStillPutsTheTerminalBack) {
  PtyChild child = testing::startInPty(80, 25, [](int) {
    std::string error;
    auto presenter = openTerminalPresenter({}, error);
    if (!presenter) return couldNotOpen;
    presenter->present(testPicture());
    std::exit(3);
  });
  const auto status = testing::waitForExit(child, 5s);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 3);
  expectPutBack(child);
}

TEST(TerminalPresenter, SmallTerminalShowsAMessageUntilItGrows) {
  // Thirty-second frames: the resize must be seen while a frame waits.
  PresenterOptions slow;
  slow.framesPerSecond = 1 / 30.0;
  PtyChild child = startLoop(60, 20, slow);
  ASSERT_TRUE(testing::readUntilContains(
      child, "pelmorin chart needs 80 x 25; this terminal is 60 x 20", 5s))
      << child.output;
  EXPECT_EQ(child.output.find("\xe2\x96\x8c"), std::string::npos) << "no frame in a small terminal";

  const winsize larger{30, 100, 0, 0};
  ioctl(child.master, TIOCSWINSZ, &larger);
  // Centred: the grid's first row is the terminal's third, its line column 51.
  ASSERT_TRUE(testing::readUntilContains(child, "\x1b[3;11H", 2s)) << child.output;
  ASSERT_TRUE(testing::readUntilContains(child, "\xe2\x96\x8c", 2s));

  testing::writeToChild(child, "\x1b");
  const auto status = testing::waitForExit(child, 2s);
  ASSERT_TRUE(status) << "Escape is seen while a long frame waits";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == endedByEscape);
  expectPutBack(child);
}

TEST(TerminalPresenter, ResizeRedrawsTheWholeFrame) {
  PtyChild child = startLoop(100, 30);
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  testing::readUntil(
      child, [](const std::string&) { return false; }, 100ms);
  testing::clearOutput(child);  // the next frames of an unchanged picture write nothing
  ASSERT_FALSE(testing::readUntilContains(child, frameEnd, 200ms)) << child.output;

  const winsize wider{30, 120, 0, 0};
  ioctl(child.master, TIOCSWINSZ, &wider);
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 2s));
  EXPECT_NE(child.output.find(clearScreenSequence), std::string::npos);
  EXPECT_NE(child.output.find("\x1b[3;21H"), std::string::npos) << "centred again";
  testing::writeToChild(child, "\x1b");
  ASSERT_TRUE(testing::waitForExit(child, 5s));
}

TEST(TerminalPresenter, ClosedInputEndsTheRunWithoutASignal) {
  PtyChild child = testing::startInPty(80, 25, [](int fd) {
    std::signal(SIGHUP, SIG_IGN);  // as under nohup: the hang-up itself is no signal then
    return frameLoop(fd);
  });
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  close(child.master);
  child.master = -1;
  const auto status = testing::waitForExit(child, 5s);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), endedByRequest);
}

TEST(TerminalPresenter, TrueColourWhenColortermSaysSo) {
  PtyChild child = testing::startInPty(80, 25, [](int fd) {
    setenv("COLORTERM", "truecolor", 1);
    return frameLoop(fd);
  });
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  EXPECT_NE(child.output.find("38;2;255;255;85"), std::string::npos) << "the yellow line";
  testing::writeToChild(child, "\x1b");
  ASSERT_TRUE(testing::waitForExit(child, 5s));
}

struct PaceCase {
  double framesPerSecond;
  int frames;
  double shortestSeconds;
  double longestSeconds;
};

void PrintTo(const PaceCase& c, std::ostream* out) {
  *out << c.frames << " frames at " << c.framesPerSecond << " a second";
}

class Pace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(Pace, FramesFollowTheRateWithoutBusyWaiting) {
  const PaceCase c = GetParam();
  PtyChild child = testing::startInPty(80, 25, [c](int fd) {
    PresenterOptions options;
    options.framesPerSecond = c.framesPerSecond;
    const auto begin = std::chrono::steady_clock::now();
    const int code = frameLoop(fd, options, c.frames);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    report(fd, std::to_string(took.count()));
    return code;
  });
  const auto status = testing::waitForExit(child, 10s);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  const double took = std::stod(testing::readReport(child));
  EXPECT_GE(took, c.shortestSeconds);
  EXPECT_LE(took, c.longestSeconds);
  const double cpu = child.usage.ru_utime.tv_sec + child.usage.ru_stime.tv_sec +
                     (child.usage.ru_utime.tv_usec + child.usage.ru_stime.tv_usec) / 1e6;
  // Waiting busily would take all of it. An emulator's translation of the
  // code it first meets costs a share of its own on top.
  const double share = testing::underEmulator() ? 0.3 : 0.1;
  if (std::isfinite(c.framesPerSecond)) {
    EXPECT_LT(cpu, share * took) << "CPU seconds";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Pace,
    // clang-format off
    ::testing::Values(PaceCase{0, 60, 59 / 60.0, 1.6},     // the default, 60 a second
                      PaceCase{20, 10, 9 / 20.0, 1.2},
                      PaceCase{2.5, 3, 2 / 2.5, 1.6},
                      PaceCase{INFINITY, 500, 0, 1.0}),   // none at all
    // clang-format on
    [](const auto& test) {
      const double rate = test.param.framesPerSecond;
      if (rate == 0) return std::string("byDefault");
      if (std::isinf(rate)) return std::string("unpaced");
      std::string name = "fps" + std::to_string(rate);
      name.erase(name.find_last_not_of('0') + 1);
      if (name.back() == '.') name.pop_back();
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

TEST(TerminalPresenter, CtrlZSuspendsWithTheTerminalPutBackAndResumesInFull) {
  // In a foreground job of its own, so that a stop really stops it.
  PtyChild child = testing::startInPty(80, 25, [](int fd) {
    return testing::runAsForegroundJob(fd, [fd] { return frameLoop(fd); });
  });
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  const pid_t job = std::stoi(testing::readReportLine(child));

  testing::writeToChild(child, "\x1a");
  ASSERT_TRUE(testing::readUntil(
      child,
      [&](const std::string&) {
        return testing::terminalPutBack(child.everything, child.columns, child.rows) &&
               testing::processState(job) == 'T';
      },
      5s))
      << "state " << testing::processState(job);
  EXPECT_TRUE(testing::sameModes(testing::modesNow(child), child.before));

  testing::clearOutput(child);
  kill(job, SIGCONT);
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  EXPECT_EQ(child.output.rfind(enterSequence, 0), 0u);
  EXPECT_NE(child.output.find(clearScreenSequence), std::string::npos);
  EXPECT_NE(child.output.find("\xe2\x96\x8c"), std::string::npos) << "drawn again in full";
  expectRawWhileRunning(child);

  testing::writeToChild(child, "\x1b");
  const auto status = testing::waitForExit(child, 5s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == endedByEscape) << *status;
  expectPutBack(child);
}

// A paste froze the clock: each key ended its frame at once and pushed the
// pace ahead, so the frames after it waited out the whole paste. Keys never
// end a frame early, one is taken a frame, and the rest wait.
TEST(TerminalPresenter, TypedKeysNeitherHurryTheFramesNorMoveTheirPace) {
  constexpr double rate = 10;
  constexpr int frames = 12;
  PtyChild child = testing::startInPty(80, 25, [](int fd) { return timedLoop(fd, rate, frames); });
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  typeAll(child, std::string(1800, 'k'));  // a paste
  const auto status = testing::waitForExit(child, 10s);
  ASSERT_TRUE(status) << "the frames stopped";
  const std::vector<FrameReport> reports = frameReports(child);
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(frames));
  for (std::size_t i = 1; i < reports.size(); ++i) {
    const double gap = reports[i].seconds - reports[i - 1].seconds;
    EXPECT_GT(gap, 0.5 / rate) << "frame " << i << " came early";
    EXPECT_LT(gap, 2.5 / rate) << "frame " << i << " came late";
  }
  const auto keyed = std::count_if(reports.begin(), reports.end(),
                                   [](const FrameReport& f) { return f.key == "k"; });
  EXPECT_GE(keyed, frames - 3) << "one key a frame once the paste arrived";
}

// 300 KB of random bytes once scheduled the next frame 81 minutes away.
TEST(TerminalPresenter, AFloodOfBytesKeepsTheFramesOnTime) {
  constexpr double rate = 5;
  constexpr int frames = 8;
  PtyChild child = testing::startInPty(80, 25, [](int fd) { return timedLoop(fd, rate, frames); });
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  std::string flood(300 * 1024, '\0');
  std::uint32_t seed = 12345;
  for (char& byte : flood) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<char>(seed >> 16);
    // No Escape (it would end the run) and no byte the terminal turns into a signal.
    if (byte == '\x1b' || byte == '\x03' || byte == '\x1a' || byte == '\x1c' || byte == '\x7f')
      byte = 'r';
  }
  const auto floodStart = std::chrono::steady_clock::now();
  typeAll(child, flood);
  const std::chrono::duration<double> typing = std::chrono::steady_clock::now() - floodStart;
  const auto status =
      testing::waitForExit(child, 10s + std::chrono::seconds(static_cast<int>(typing.count())));
  ASSERT_TRUE(status) << "the frames stopped";
  const std::vector<FrameReport> reports = frameReports(child);
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(frames));
  const double expected = (frames - 1) / rate;
  EXPECT_GT(reports.back().seconds, expected - 0.5 / rate);
  EXPECT_LT(reports.back().seconds, std::max(expected, typing.count()) + 2.5 / rate);
}

// Keys waiting ahead of Escape are taken one a frame, each in its own full
// frame; an Escape at the head of the queue ends the frame it is read in.
TEST(TerminalPresenter, KeysAheadOfEscapeTakeAFrameEachThenEscapeEndsAtOnce) {
  constexpr double rate = 4;
  PtyChild child = testing::startInPty(80, 25, [](int fd) { return timedLoop(fd, rate, 100); });
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  testing::writeToChild(child, "ab");
  usleep(100 * 1000);
  testing::writeToChild(child, "\x1b");
  const auto status = testing::waitForExit(child, 10s);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == endedByEscape);
  const std::vector<FrameReport> reports = frameReports(child);
  ASSERT_GE(reports.size(), 3u);
  const FrameReport& a = reports[reports.size() - 3];
  const FrameReport& b = reports[reports.size() - 2];
  const FrameReport& escape = reports.back();
  EXPECT_EQ(a.key, "a");
  EXPECT_EQ(b.key, "b");
  EXPECT_EQ(escape.key, "\x1b");
  EXPECT_GT(b.seconds - a.seconds, 0.5 / rate) << "b waited out its frame";
  EXPECT_LT(escape.seconds - b.seconds, 0.5 / rate) << "Escape ended its frame at once";
}

// What a terminal of that persona shows after the child's output.
// The picture's pixels are somewhere on the screen: its yellow line and
// nothing else lit.
bool showsTheLineAsAnImage(const testing::TerminalScreen& screen) {
  int yellow = 0;
  int other = 0;
  for (int y = 0; y < screen.pixelHeight(); ++y)
    for (int x = 0; x < screen.pixelWidth(); ++x) {
      const int colour = screen.pixel(x, y);
      if (colour == 14) ++yellow;
      else if (colour > 0) ++other;
    }
  return yellow > 0 && other == 0;
}

struct PersonaCase {
  const char* name;
  testing::TerminalPersona persona;
  Graphics asked;
  const char* shows;  // what the frames hold: an image string or the line's half block
};

void PrintTo(const PersonaCase& c, std::ostream* out) { *out << c.name; }

class TerminalKind : public ::testing::TestWithParam<PersonaCase> {};

TEST_P(TerminalKind, GetsTheBestPictureItAnswersThatItShows) {
  const PersonaCase& c = GetParam();
  PresenterOptions options;
  options.graphics = c.asked;
  PtyChild child = testing::startInPty(
      80, 25, [options](int fd) { return frameLoop(fd, options); }, c.persona);
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s)) << child.output;
  EXPECT_NE(child.output.find(c.shows), std::string::npos)
      << ::testing::PrintToString(child.output.substr(0, 300));
  testing::writeToChild(child, "\x1b");
  const auto status = testing::waitForExit(child, 5s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == endedByEscape);
  EXPECT_EQ(testing::readReport(child), "") << "no answer came out as a key";
  const testing::TerminalScreen screen = screenAfter(child, 80, 25);
  EXPECT_EQ(screen.faults(), "");
  expectPutBack(child);
}

testing::TerminalPersona silent() {
  testing::TerminalPersona persona;
  persona.attributes = "";
  persona.answersStatus = false;
  return persona;
}

INSTANTIATE_TEST_SUITE_P(
    Personas, TerminalKind,
    // clang-format off
    ::testing::Values(
        PersonaCase{"sixel", testing::sixelTerminal(), Graphics::automatic, "\x1bP0;1;0q"},
        PersonaCase{"kitty", testing::kittyTerminal(), Graphics::automatic, "\x1b_Ga=T,f=100"},
        PersonaCase{"plain", {}, Graphics::automatic, "\xe2\x96\x8c"},
        PersonaCase{"cellsByHand", testing::kittyTerminal(), Graphics::cells, "\xe2\x96\x8c"},
        PersonaCase{"sixelByHand", [] { auto p = testing::sixelTerminal(); p.attributes = "\x1b[?62c"; return p; }(),
                    Graphics::sixel, "\x1bP0;1;0q"},
        PersonaCase{"answersNothing", silent(), Graphics::automatic, "\xe2\x96\x8c"}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

TEST(TerminalPresenter, ImagesShowThePictureAndFollowAResize) {
  for (const auto& persona : {testing::sixelTerminal(), testing::kittyTerminal()}) {
    PtyChild child = testing::startInPty(
        90, 30, [](int fd) { return frameLoop(fd); }, persona);
    ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
    testing::readUntil(
        child, [](const std::string&) { return false; }, 200ms);
    EXPECT_TRUE(showsTheLineAsAnImage(screenAfter(child, 90, 30)));
    // Smaller than 80 x 25: the image still shows, scaled down.
    testing::resizeTerminal(child, 40, 12);
    testing::clearOutput(child);
    ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 2s));
    testing::readUntil(
        child, [](const std::string&) { return false; }, 200ms);
    const testing::TerminalScreen small = screenAfter(child, 40, 12);
    EXPECT_TRUE(showsTheLineAsAnImage(small))
        << ::testing::PrintToString(child.output.substr(0, 400));
    EXPECT_EQ(small.faults(), "");
    EXPECT_EQ(child.output.find("needs 80 x 25"), std::string::npos);
    testing::writeToChild(child, "\x1b");
    ASSERT_TRUE(testing::waitForExit(child, 5s));
    if (persona.kittyGraphics) {
      EXPECT_NE(child.output.rfind(kittyDeleteImages), std::string::npos)
          << "its images taken away";
    }
  }
}

// Answers that come after the start-up wait are still no keys.
// Read at the end, input that comes during a wait cuts it short neither
// when it comes nor after: the wait lasts its whole time, and hands it over.
TEST(TerminalSession, InputReadAtTheEndWaitsOutItsTime) {
  PtyChild child = testing::startInPty(80, 25, [](int fd) {
    std::string error;
    auto session = TerminalSession::open(error);
    if (!session) return 2;
    session->send("ready");
    std::string bytes;
    int cutShort = 0;
    for (int wait = 0; wait < 20 && bytes.empty(); ++wait) {
      const auto start = std::chrono::steady_clock::now();
      session->waitForInput(300ms, bytes, TerminalSession::Reading::atTheEnd);
      if (std::chrono::steady_clock::now() - start < 290ms) ++cutShort;
    }
    session->close();
    report(fd, bytes + " " + std::to_string(cutShort) + "\n");
    return 0;
  });
  ASSERT_TRUE(testing::readUntilContains(child, "ready", 5s));
  testing::writeToChild(child, "b");
  ASSERT_TRUE(testing::waitForExit(child, 10s));
  EXPECT_EQ(testing::readReport(child), "b 0\n");
}

TEST(TerminalPresenter, LateAnswersNeverReachTheChartAsKeys) {
  PtyChild child = testing::startInPty(
      80, 25, [](int fd) { return frameLoop(fd); }, silent());
  ASSERT_TRUE(testing::readUntilContains(child, frameEnd, 5s));
  testing::writeToChild(
      child, "\x1b[?62;4c\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b[0n");
  testing::writeToChild(child, "z");
  testing::readUntil(
      child, [](const std::string&) { return false; }, 300ms);
  testing::writeToChild(child, "\x1b");
  ASSERT_TRUE(testing::waitForExit(child, 5s));
  EXPECT_EQ(testing::readReport(child), "122 \n") << "only the z";
}

// The answers to the last frames' queries are read before the terminal is
// handed back; after, they would reach the shell as if typed.
TEST(TerminalPresenter, LeavesNoAnswerBehindForTheShell) {
  PtyChild child = testing::startInPty(80, 25, [](int fd) {
    const int code = frameLoop(fd, {}, 3, true);
    // What waits now is the shell's: read it as the shell would.
    termios modes{};
    tcgetattr(STDIN_FILENO, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 5;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    char buffer[64];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    report(fd, "left:" + std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0))));
    return code;
  });
  // The terminal answers the last frame late.
  const auto framesEnded = [&](int count) {
    return [count](const std::string& output) {
      int ends = 0;
      for (auto at = output.find(frameEnd); at != std::string::npos;
           at = output.find(frameEnd, at + 1))
        ++ends;
      return ends >= count;
    };
  };
  ASSERT_TRUE(testing::readUntil(child, framesEnded(2), 5s));
  child.persona.answersStatus = false;
  ASSERT_TRUE(testing::readUntil(child, framesEnded(3), 5s));
  usleep(100 * 1000);
  testing::writeToChild(child, "\x1b[0n");
  const auto status = testing::waitForExit(child, 10s);
  ASSERT_TRUE(status);
  EXPECT_EQ(testing::readReport(child), "left:");
}

// Each frame opens synchronized output and closes it once; leaving closes
// nothing more (kitty warned of it on every exit).
TEST(TerminalPresenter, SynchronizedOutputIsClosedOncePerFrameAndNeverAgain) {
  PresenterOptions fast;
  fast.framesPerSecond = 200;
  PtyChild child =
      testing::startInPty(80, 25, [fast](int fd) { return frameLoop(fd, fast, 60, true); });
  const auto status = testing::waitForExit(child, 10s);
  ASSERT_TRUE(status);
  const testing::TerminalScreen screen = screenAfter(child, 80, 25);
  EXPECT_EQ(screen.faults(), "");
  EXPECT_GT(screen.framesEnded(), 10);
  EXPECT_FALSE(screen.synchronizing());
  EXPECT_TRUE(leftAsFound(child));
}

// A frame's picture for the slow link: its number as text at the top left,
// and a line that moves a column a frame across rows 5 to 20.
Picture numberedPicture(int frame) {
  Screen screen;
  screen.setTextColour(15);
  screen.locateCursor(1, 1);
  std::string number = std::to_string(frame);
  screen.printText(std::string(6 - number.size(), '0') + number);
  const float x = static_cast<float>(8 * (frame % 80) + 3);
  screen.drawLine(x, 32, x, 167, 10);
  return screen.picture();
}

// The terminal's side of a link that carries 2,000 bytes a second: what the
// chart sent 30 s of frames to must stay less than a second behind, frames
// in between being dropped, and the last picture must arrive whole.
TEST(TerminalPresenter, ASlowLinkStaysLessThanASecondBehindAndEndsWhole) {
  constexpr double rate = 60;
  constexpr int frames = 30 * 60;
  constexpr int bytesPerSecond = 2000;
  PtyChild child = testing::startInPty(80, 25, [](int fd) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("COLORTERM");
    PresenterOptions options;
    options.framesPerSecond = rate;
    std::string error;
    auto presenter = openTerminalPresenter(options, error);
    if (!presenter) return couldNotOpen;
    const auto start = std::chrono::steady_clock::now();
    report(fd, std::to_string(start.time_since_epoch().count()) + "\n");
    for (int frame = 0; frame < frames; ++frame) presenter->present(numberedPicture(frame));
    // The last picture stays while the link catches up.
    const Picture last = numberedPicture(frames - 1);
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(40)) {
      if (presenter->present(last) == "\x1b") break;
    }
    presenter->close();
    return 0;
  });
  ASSERT_GT(child.pid, 0);
  testing::TerminalScreen screen(80, 25, 1, 1);
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> start;
  double worstLateLag = 0;
  int lastShown = -1;
  std::set<int> shown;
  const Clock::time_point begin = Clock::now();
  std::size_t fed = 0;
  int framesSeen = 0;
  // Reads a twentieth of a second's worth every twentieth of a second.
  while (Clock::now() - begin < std::chrono::seconds(45)) {
    usleep(50 * 1000);
    char buffer[bytesPerSecond / 20];
    const ssize_t n = read(child.master, buffer, sizeof buffer);
    if (n <= 0) continue;
    child.output.append(buffer, static_cast<std::size_t>(n));
    testing::answerQueries(child);
    // Up to the end of the last whole frame: a frame is read when it is all there.
    const std::size_t end = child.output.rfind(frameEnd);
    if (end == std::string::npos || end + frameEnd.size() <= fed) continue;
    screen.feed(std::string_view(child.output).substr(fed, end + frameEnd.size() - fed));
    fed = end + frameEnd.size();
    if (!start) {
      const std::string line = testing::readReportLine(child);
      if (!line.empty()) start = Clock::time_point(Clock::duration(std::stoll(line)));
    }
    if (screen.framesEnded() == framesSeen) continue;
    framesSeen = screen.framesEnded();
    std::string number;
    for (int column = 0; column < 6; ++column)
      number += static_cast<char>(screen.cell(column, 0).symbol);
    if (number.find_first_not_of("0123456789") != std::string::npos || !start) continue;
    const int frame = std::stoi(number);
    shown.insert(frame);
    lastShown = frame;
    const double lag = std::chrono::duration<double>(
                           Clock::now() - (*start + std::chrono::duration<double>(frame / rate)))
                           .count();
    if (frame > frames - 10 * 60 && frame < frames - 1) worstLateLag = std::max(worstLateLag, lag);
    if (frame == frames - 1) break;
  }
  testing::writeToChild(child, "\x1b");
  ASSERT_TRUE(testing::waitForExit(child, 10s));
  EXPECT_EQ(lastShown, frames - 1) << "the last frame arrived";
  EXPECT_LT(worstLateLag, 1.0) << "seconds behind over the last ten seconds";
  RecordProperty("worstLagOfTheLastTenSeconds", std::to_string(worstLateLag));
  RecordProperty("framesShown", std::to_string(shown.size()));
  EXPECT_LT(shown.size(), static_cast<std::size_t>(frames / 4)) << "frames were dropped";
  EXPECT_GT(shown.size(), 30u) << "but the picture moved on";
  // Whole: every cell as the last picture's.
  const CellMapper mapper(Charset::blocks);
  CellGrid expected;
  mapper.map(numberedPicture(frames - 1), expected);
  for (int row = 0; row < textRows; ++row)
    for (int column = 0; column < textColumns; ++column) {
      const TerminalCell& cell = expected[row * textColumns + column];
      ASSERT_EQ(screen.cell(column, row).symbol, cell.symbol) << column << ", " << row;
    }
  EXPECT_EQ(screen.faults(), "");
}

}  // namespace
}  // namespace pelmorin
