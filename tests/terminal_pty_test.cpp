// The chart program itself on a pseudo-terminal: every way it can end must
// leave the terminal exactly as it found it, with the documented exit status
// and its snapshot written.
#include <gtest/gtest.h>

#include <ostream>

#include <csignal>
#include <filesystem>
#include <functional>

#include "app/frame_loop.h"
#include "present/terminal/cell_encoder.h"
#include "present/terminal/session.h"
#include "tests/support/files.h"
#include "tests/support/picture_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/pty_harness.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal_left.h"
#include "tests/support/terminal_screen.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::PtyChild;

const std::string frameEnd(endSynchronizedOutput);
const std::string enterSequence(terminalEnterSequence);
const std::string title = chartTitle;

// The terminal the chart finds: by default a UTF-8 xterm, whatever the
// tests themselves run in; a variable given as nullptr is removed.
using Environment = std::vector<std::pair<const char*, const char*>>;

// Replaces the calling child with the chart, on a fixed moment, in that
// terminal.
int execChart(const std::vector<std::string>& options, const Environment& environment = {}) {
  std::vector<std::string> arguments = {"--at=06-21-2026 12:00:00", "--frozen"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  // The defaults go in before the caller's pairs, so a pair for the same name wins. The removals
  // below keep hints of the terminal the tests run in from reaching the chart.
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  for (const char* name : {"COLORTERM", "NO_COLOR", "KITTY_WINDOW_ID", "VTE_VERSION",
                           "TERM_PROGRAM", "XTERM_VERSION", "TMUX", "STY"})
    unsetenv(name);
  // A nullptr value removes a default altogether: the Latin-1 case drops LC_ALL this way, because
  // LC_ALL would otherwise outrank the LANG it sets.
  for (const auto& [name, value] : environment) {
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  // The qualifier matters: a bare execChart(arguments) would pick this same function, with its
  // default environment, and recurse. Inside pelmorin, testing:: means the project's helpers,
  // which is why GoogleTest is written ::testing:: here.
  return testing::execChart(arguments);
}

PtyChild startChart(const std::vector<std::string>& options, int columns = 100, int rows = 30,
                    const Environment& environment = {},
                    const testing::TerminalPersona& persona = {}) {
  // Options and environment are captured by copy, so the callback doesn't depend on the caller's
  // objects. These runs have no use for the report descriptor it is handed.
  return testing::startInPty(
      columns, rows, [options, environment](int) { return execChart(options, environment); },
      persona);
}

// The last 40 bytes at most, escaped so that a failure message can't switch modes in the terminal
// showing it. The min keeps the subtraction from wrapping: 100 bytes start at 60, 10 bytes start
// at 0.
std::string lastBytes(const std::string& output) {
  return ::testing::PrintToString(
      output.substr(output.size() - std::min<std::size_t>(output.size(), 40)));
}

// What a run must leave behind: the modes it found, and a terminal in the
// state it found, as the bytes written leave it: the shell's screen back,
// the cursor shown where it was, auto-wrap on, the pen reset, no frame or
// string left open. A terminal without an alternate screen is left blank,
// the cursor at the top for the prompt.
void expectTerminalPutBack(PtyChild& chart) {
  const termios after = testing::modesNow(chart);
  EXPECT_EQ(after.c_iflag, chart.before.c_iflag);
  EXPECT_EQ(after.c_oflag, chart.before.c_oflag);
  EXPECT_EQ(after.c_cflag, chart.before.c_cflag);
  EXPECT_EQ(after.c_lflag, chart.before.c_lflag);
  EXPECT_TRUE(
      std::equal(std::begin(after.c_cc), std::end(after.c_cc), std::begin(chart.before.c_cc)));

  EXPECT_TRUE(testing::leftAsFound(chart.everything, chart.columns, chart.rows))
      << "ends with: " << lastBytes(chart.everything);
}

// The output up to the end of the last frame: the screen as it stood before
// it was cleared for the shell.
std::string lastFrameOf(const std::string& output) {
  // The result starts at the first byte of the output, not at the last frame, so feeding it to a
  // screen replays the whole run up to that point. Without any frame end the output comes back
  // unchanged.
  const auto end = output.rfind(frameEnd);
  return end == std::string::npos ? output : output.substr(0, end + frameEnd.size());
}

void expectRawWhileRunning(const PtyChild& chart) {
  const termios running = testing::modesNow(chart);
  // With ICANON on, the lone Escape byte the tests type would sit in the line buffer until a
  // newline; with ECHO on, typed keys would be printed into the picture.
  EXPECT_FALSE(running.c_lflag & (ICANON | ECHO));
  // ISIG is what turns the typed bytes 0x03 and 0x1a into SIGINT and SIGTSTP, which the ctrlC and
  // ctrlZ cases rely on.
  EXPECT_TRUE(running.c_lflag & ISIG) << "Ctrl+C and Ctrl+Z stay signals";
}

// The chart drawn in full: the screen cleared, then its title and clock as text.
void expectWholeChart(const std::string& output) {
  EXPECT_NE(output.find(clearScreenSequence), std::string::npos);
  EXPECT_NE(output.find(title), std::string::npos);
  EXPECT_NE(output.find("12 hrs"), std::string::npos);
  // These two bytes begin the UTF-8 form of U+2580 to U+25BF, so this holds only for runs that
  // draw with block characters, not for the ASCII ones.
  EXPECT_NE(output.find("\xe2\x96"), std::string::npos) << "its lines as blocks";
}

class ChartInATerminal : public ::testing::Test {
 protected:
  void expectSnapshotWritten() const {
    const auto png = testing::readIndexedPng(snapshot_);
    ASSERT_TRUE(png) << "no picture at " << snapshot_;
    EXPECT_EQ(testing::rowText(png->picture, 1, 1, static_cast<int>(title.size()), 15), title);
    // The date follows from the fixed --at moment that execChart passes; its 11 characters fill
    // columns 58 to 68 of row 23.
    EXPECT_EQ(testing::rowText(png->picture, 23, 58, 11, 15), "21 JUN 2026");
  }

  // Must stay declared before snapshot_, whose initializer asks this folder for its path; members
  // are initialized in order of declaration.
  testing::TemporaryFolder temporary_{"pty"};
  const std::string snapshot_ = temporary_.file("chart.png");
};

// One way for a run to end. An empty act means that the options end the run by themselves, as
// --frames does. With exitStatus at 0 or above, signal is not looked at.
struct WayOut {
  const char* name;
  std::vector<std::string> options;
  std::function<void(PtyChild&)> act;  // what ends it, once it has drawn a frame
  int exitStatus;                      // or -1 when it dies of `signal`
  int signal;
};

// The bytes go through the terminal as keys would, so its line discipline sees them first. They
// are captured by value because the returned function outlives this call.
std::function<void(PtyChild&)> typing(std::string bytes) {
  return [bytes](PtyChild& chart) { testing::writeToChild(chart, bytes); };
}

// Goes straight to the process, past the terminal: "interrupt" and "ctrlC" expect the same death
// but reach it by different routes.
std::function<void(PtyChild&)> sending(int signal) {
  return [signal](PtyChild& chart) { kill(chart.pid, signal); };
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const WayOut& c, std::ostream* out) { *out << c.name; }

class TerminalEnding : public ChartInATerminal, public ::testing::WithParamInterface<WayOut> {};

TEST_P(TerminalEnding, EndsAsDocumentedWithTheTerminalPutBackAndTheSnapshotWritten) {
  const WayOut& c = GetParam();
  std::vector<std::string> options = {"--display=terminal", "--snapshot=" + snapshot_};
  options.insert(options.end(), c.options.begin(), c.options.end());
  PtyChild chart = startChart(options);
  ASSERT_GT(chart.pid, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;
  // rfind with position 0 can match only at the very start, so this is a starts-with test: a
  // single byte written ahead of the enter sequence fails it.
  EXPECT_EQ(chart.output.rfind(enterSequence, 0), 0u) << "nothing before the session starts";
  expectWholeChart(chart.output);
  if (c.act) expectRawWhileRunning(chart);  // a frame limit may have ended it already

  if (c.act) c.act(chart);
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running";
  if (c.exitStatus >= 0) {
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), c.exitStatus);
  } else {
    // The chart has to die of the signal itself. Catching it, cleaning up and exiting with a
    // status such as 130 would fail here, since a parent would then no longer see a death by
    // signal.
    ASSERT_TRUE(WIFSIGNALED(*status)) << *status;
    EXPECT_EQ(WTERMSIG(*status), c.signal);
  }
  expectTerminalPutBack(chart);
  expectSnapshotWritten();
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalEnding,
                         // clang-format off
    ::testing::Values(WayOut{"escape", {}, typing("\x1b"), 0, 0},
                      WayOut{"frameLimit", {"--frames=30"}, nullptr, 0, 0},
                      WayOut{"ctrlC", {}, typing("\x03"), -1, SIGINT},
                      WayOut{"interrupt", {}, sending(SIGINT), -1, SIGINT},
                      WayOut{"terminate", {}, sending(SIGTERM), -1, SIGTERM},
                      WayOut{"hangUp", {}, sending(SIGHUP), -1, SIGHUP}),
                         // clang-format on
                         [](const auto& test) { return std::string(test.param.name); });

// As under nohup: the hang-up was ignored before the chart started.
TEST_F(ChartInATerminal, AnIgnoredHangUpStaysIgnored) {
  // At 20 frames a second, the 29 frames after the first take about 1.45 seconds, so the hang-up
  // sent after the first frame finds the chart still running, and the frame limit then ends it
  // with status 0.
  const std::vector<std::string> options = {"--display=terminal", "--fps=20", "--frames=30",
                                            "--snapshot=" + snapshot_};
  PtyChild chart = testing::startInPty(100, 30, [options](int) {
    // Has to happen in the child before the exec: an ignored signal stays ignored across exec,
    // while a caught one goes back to its default. This is why the test doesn't use startChart.
    std::signal(SIGHUP, SIG_IGN);
    return execChart(options);
  });
  ASSERT_GT(chart.pid, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;
  kill(chart.pid, SIGHUP);
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  expectTerminalPutBack(chart);
  expectSnapshotWritten();
}

// The job is a process of its own, apart from chart.pid: keys go in through the chart's terminal,
// signals go to the job.
struct StopCase {
  const char* name;
  std::function<void(PtyChild&, pid_t job)> stop;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class TerminalSuspend : public ChartInATerminal, public ::testing::WithParamInterface<StopCase> {};

TEST_P(TerminalSuspend, StopsWithTheTerminalPutBackThenResumesInFull) {
  const StopCase& c = GetParam();
  PtyChild chart = testing::startInPty(100, 30, [](int report) {
    return testing::runAsForegroundJob(report, [] { return execChart({"--display=terminal"}); });
  });
  ASSERT_GT(chart.pid, 0);
  const pid_t job = std::stoi("0" + testing::readReportLine(chart));
  ASSERT_GT(job, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;

  c.stop(chart, job);
  ASSERT_TRUE(testing::readUntil(
      chart,
      [&](const std::string&) {
        return testing::terminalPutBack(chart.everything, chart.columns, chart.rows) &&
               testing::processState(job) == 'T';
      },
      10s))
      << "state " << testing::processState(job) << ", output ends with " << lastBytes(chart.output);
  expectTerminalPutBack(chart);  // while it is stopped

  testing::clearOutput(chart);
  kill(-job, SIGCONT);  // as fg does
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;
  EXPECT_EQ(chart.output.rfind(enterSequence, 0), 0u);
  expectWholeChart(chart.output);
  expectRawWhileRunning(chart);

  testing::writeToChild(chart, "\x1b");
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running after Escape";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0) << "the job's status, or 100 plus its signal";
  expectTerminalPutBack(chart);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, TerminalSuspend,
    // clang-format off
    ::testing::Values(
        StopCase{"ctrlZ", [](PtyChild& chart, pid_t) { testing::writeToChild(chart, "\x1a"); }},
        StopCase{"stopSignal", [](PtyChild&, pid_t job) { kill(job, SIGTSTP); }}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ChartInATerminal, ShrinkingShowsTheSizeNeededAndGrowingRedrawsInFull) {
  PtyChild chart = startChart({"--display=terminal"});
  ASSERT_GT(chart.pid, 0);
  ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;
  // Takes a fresh substring at each call, so the waiting conditions below see output that has
  // arrived since the mark was set.
  const auto since = [&](std::size_t mark) { return chart.output.substr(mark); };

  const std::size_t shrunk = chart.output.size();
  // A winsize gives rows before columns, so this is 60 wide and 20 high, the reverse of the order
  // in the message. Setting it on the master makes the kernel send SIGWINCH to the terminal's
  // foreground process group.
  const winsize small{20, 60, 0, 0};
  ioctl(chart.master, TIOCSWINSZ, &small);
  const std::string message = "needs 80 x 25; this terminal is 60 x 20";
  ASSERT_TRUE(testing::readUntil(
      chart, [&](const std::string&) { return since(shrunk).find(message) != std::string::npos; },
      10s))
      << since(shrunk);
  // Has to search from the mark, because the full chart drawn before the shrink already put the
  // title in the output.
  EXPECT_EQ(since(shrunk).find(title), std::string::npos) << "no chart squeezed into it";

  const std::size_t grown = chart.output.size();
  const winsize large{30, 100, 0, 0};
  ioctl(chart.master, TIOCSWINSZ, &large);
  ASSERT_TRUE(testing::readUntil(
      chart, [&](const std::string&) { return since(grown).find(frameEnd) != std::string::npos; },
      10s))
      << since(grown);
  expectWholeChart(since(grown));
  // The chart takes 80 x 25 cells, so 100 x 30 leaves (100 - 80) / 2 = 10 columns on the left and
  // (30 - 25) / 2 = 2 rows above. The first cell is then row 3, column 11.
  EXPECT_NE(since(grown).find("\x1b[3;11H"), std::string::npos) << "centred in 100 x 30";

  testing::writeToChild(chart, "\x1b");
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running after Escape";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  expectTerminalPutBack(chart);
}

class TerminalInputFromAPipe : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalInputFromAPipe, RefusesWithOneLineAndLeavesTheTerminalAlone) {
  const std::string display = GetParam();
  // Standard output is still the terminal; standard error goes to the report.
  PtyChild chart = testing::startInPty(100, 30, [display](int report) {
    int input[2];
    // 126 differs from the status 1 expected below, so a failed pipe can't pass for the chart's
    // refusal.
    if (pipe(input) != 0) return 126;
    dup2(input[0], STDIN_FILENO);
    close(input[0]);
    // With the write end closed too, the pipe has no writer left here, and a read from standard
    // input would meet end of file instead of blocking.
    close(input[1]);
    dup2(report, STDERR_FILENO);
    close(report);
    return execChart({display});
  });
  ASSERT_GT(chart.pid, 0);
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 1) << "the chart cannot be shown";
  const std::string said = testing::readReport(chart);
  // One newline, together with the check that the text ends in it, means exactly one line with
  // nothing after it.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(said.ends_with("\n")) << said;
  EXPECT_NE(said.find("terminal"), std::string::npos) << said;
  EXPECT_EQ(chart.output.find('\x1b'), std::string::npos) << ::testing::PrintToString(chart.output);
  EXPECT_TRUE(testing::sameModes(testing::modesNow(chart), chart.before));
}

INSTANTIATE_TEST_SUITE_P(Displays, TerminalInputFromAPipe,
                         ::testing::Values("--display=terminal", "--display=auto"),
                         [](const auto& test) {
                           // Test names may hold only letters, digits and underscores, so the
                           // prefix is cut: "--display=auto" becomes "auto".
                           return std::string(test.param).substr(std::string("--display=").size());
                         });

struct CharsetRun {
  const char* name;
  Environment environment;
  std::vector<std::string> options;
  bool ascii;                             // only bytes below 0x80
  std::function<bool(char32_t)> allowed;  // every character written
};

void PrintTo(const CharsetRun& c, std::ostream* out) { *out << c.name; }

bool printableAscii(char32_t c) { return c >= U' ' && c <= U'~'; }
// Beyond ASCII: the upper, lower, full, left and right blocks, and no quadrants or shades.
bool halfBlocks(char32_t c) {
  return printableAscii(c) || c == U'\u2580' || c == U'\u2584' || c == U'\u2588' ||
         c == U'\u258C' || c == U'\u2590';
}
// Takes the whole Block Elements range, so the half blocks pass here as well.
bool quadrants(char32_t c) { return printableAscii(c) || (c >= U'\u2580' && c <= U'\u259F'); }

class TerminalCharacters : public ChartInATerminal,
                           public ::testing::WithParamInterface<CharsetRun> {};

// On an 8-bit locale a block printed as "\xe2" and two C1 control bytes;
// the Linux console's usual fonts show the blocks as diamonds. Over a whole
// turn only the characters of the set the terminal can show are written.
TEST_P(TerminalCharacters, AWholeTurnWritesOnlyTheCharactersTheTerminalShows) {
  const CharsetRun& c = GetParam();
  std::vector<std::string> options = {"--display=terminal", "--fps=max", "--frames=2880", "--mute"};
  options.insert(options.end(), c.options.begin(), c.options.end());
  PtyChild chart = startChart(options, 100, 30, c.environment);
  const auto status = testing::waitForExit(chart, 60s);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  testing::TerminalScreen screen(100, 30, 1, 1);
  screen.requireAscii(c.ascii);
  screen.feed(chart.output);
  EXPECT_EQ(screen.faults(), "");
  // How many of the turn's frames reach the terminal is how fast it reads:
  // a frame the link is still busy with is dropped for the next. Every cell
  // of a whole turn is held to the set by the mapper's own test; here, the
  // bytes of the frames that were sent.
  EXPECT_GE(screen.framesEnded(), 1);
  int pictureCharacters = 0;
  for (const auto& [symbol, count] : screen.printed()) {
    EXPECT_TRUE(c.allowed(symbol)) << "U+" << std::hex << static_cast<unsigned>(symbol);
    pictureCharacters += symbol > U'~';
  }
  if (!c.ascii) {
    EXPECT_GT(pictureCharacters, 2) << "blocks drew the figures";
  }
}

// The linuxConsole and asciiByHand cases keep the default UTF-8 locale, so there TERM or the
// option alone has to bring about ASCII. The Kitty case asks for cells so that characters, not
// images, draw the picture.
INSTANTIATE_TEST_SUITE_P(
    Locales, TerminalCharacters,
    // clang-format off
    ::testing::Values(
        CharsetRun{"cLocale", {{"LC_ALL", "C"}}, {}, true, printableAscii},
        CharsetRun{"latin1Locale", {{"LC_ALL", nullptr}, {"LANG", "de_DE.ISO-8859-1"}}, {}, true,
                   printableAscii},
        CharsetRun{"linuxConsole", {{"TERM", "linux"}}, {}, true, printableAscii},
        CharsetRun{"utf8Xterm", {}, {}, false, halfBlocks},
        CharsetRun{"utf8Kitty", {{"TERM", "xterm-kitty"}}, {"--graphics=cells"}, false, quadrants},
        CharsetRun{"asciiByHand", {}, {"--charset=ascii"}, true, printableAscii}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

// The colours a terminal has, and whether it takes only the plain queries.
struct ColourRun {
  const char* name;
  Environment environment;
  int colours;  // 0, 8, 16 or 256: no true colour
  bool plainQueries;
};

void PrintTo(const ColourRun& c, std::ostream* out) { *out << c.name; }

// Whether the parameters of one SGR set only colours a terminal of that
// many has (reverse video standing in for them where it has none).
bool sgrWithin(const std::string& parameters, int colours) {
  std::vector<int> numbers;
  std::string number;
  // The added ';' flushes the last number. An empty parameter counts as 0, as in the bare reset:
  // "" gives {0} and "0;31" gives {0, 31}.
  for (const char ch : parameters + ';') {
    if (ch != ';') {
      number += ch;
      continue;
    }
    numbers.push_back(number.empty() ? 0 : std::stoi(number));
    number.clear();
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const int n = numbers[i];
    const bool normal = (n >= 30 && n <= 37) || (n >= 40 && n <= 47) || n == 39 || n == 49;
    const bool bright = (n >= 90 && n <= 97) || (n >= 100 && n <= 107);
    if (n == 0) continue;
    if (colours == 0 && n == 7) continue;
    if (colours >= 8 && normal) continue;
    if (colours >= 16 && bright) continue;
    // An indexed colour spans three numbers. In "0;38;5;208" the 38 is at index 1 and i moves on
    // to 3, so 208 isn't judged as a code of its own. True colour, "38;2;...", fails the test for
    // 5 and is refused even at 256.
    if (colours >= 256 && (n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
      i += 2;
      continue;
    }
    return false;
  }
  return true;
}

// Every SGR of the output, as its parameters.
std::vector<std::string> sgrsOf(const std::string& output) {
  std::vector<std::string> sgrs;
  for (std::size_t at = output.find("\x1b["); at != std::string::npos;
       at = output.find("\x1b[", at + 2)) {
    // A control sequence runs up to its first byte from 0x40 to 0x7e. "\x1b[0;31m" yields "0;31";
    // "\x1b[3;11H" ends in H and is passed over, as is a sequence cut off by the end of the
    // output.
    std::size_t end = at + 2;
    while (end < output.size() && (output[end] < 0x40 || output[end] > 0x7e)) ++end;
    if (end < output.size() && output[end] == 'm')
      sgrs.push_back(output.substr(at + 2, end - at - 2));
  }
  return sgrs;
}

class TerminalColours : public ChartInATerminal, public ::testing::WithParamInterface<ColourRun> {};

// Over a whole turn no SGR goes out that the terminal lacks, nor a query it
// would show (or, in a multiplexer, take for a title); the picture still
// shows its figures and its clock.
TEST_P(TerminalColours, AWholeTurnSetsOnlyTheColoursTheTerminalHas) {
  const ColourRun& c = GetParam();
  PtyChild chart = startChart({"--display=terminal", "--fps=max", "--frames=2880", "--mute"}, 100,
                              30, c.environment);
  const auto status = testing::waitForExit(chart, 60s);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  // Counts all the wrong sequences but reports the first four, so that a mistake repeated in
  // thousands of frames doesn't flood the log.
  int wrong = 0;
  for (const std::string& sgr : sgrsOf(chart.output))
    if (!sgrWithin(sgr, c.colours) && ++wrong < 5) ADD_FAILURE() << "SGR " << sgr;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(chart.output.find("\x1b_"), std::string::npos) << "an application string";
  if (c.plainQueries) {
    EXPECT_EQ(chart.output.find("\x1bP"), std::string::npos) << "a device control string";
    EXPECT_EQ(chart.output.find("\x1b[16t"), std::string::npos);
  }
  testing::TerminalScreen screen(100, 30, 1, 1);
  screen.feed(lastFrameOf(chart.output));
  EXPECT_EQ(screen.faults(), "");
  const std::string shown = screen.text();
  EXPECT_NE(shown.find(title), std::string::npos) << shown;
  EXPECT_NE(shown.find("21 JUN 2026"), std::string::npos) << shown;
}

// These pairs are set after execChart has removed the inherited hints, so a hint here is
// deliberate: COLORTERM or KITTY_WINDOW_ID must not lift a terminal above what its TERM offers.
INSTANTIATE_TEST_SUITE_P(
    Terms, TerminalColours,
    // clang-format off
    ::testing::Values(
        ColourRun{"vt100", {{"TERM", "vt100"}}, 0, true},
        ColourRun{"vt220", {{"TERM", "vt220"}, {"COLORTERM", "truecolor"}}, 0, true},
        ColourRun{"xtermMono", {{"TERM", "xterm-mono"}}, 0, true},
        ColourRun{"ansi", {{"TERM", "ansi"}}, 8, true},
        ColourRun{"linuxWithKittysHint", {{"TERM", "linux"}, {"KITTY_WINDOW_ID", "1"}}, 16, true},
        ColourRun{"screenInsideKitty", {{"TERM", "screen"}, {"STY", "1.pts-0.host"},
                                        {"KITTY_WINDOW_ID", "1"}, {"COLORTERM", "truecolor"}}, 16, true},
        ColourRun{"tmuxInsideKitty", {{"TERM", "tmux-256color"}, {"TMUX", "/nowhere/tmux,1,0"},
                                      {"KITTY_WINDOW_ID", "1"}, {"COLORTERM", "truecolor"}}, 256, true}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

// In the ASCII picture a cell of the chart's text is that character.
TEST_F(ChartInATerminal, TheAsciiPictureShowsEveryTextCellAsItsOwnCharacter) {
  // At exactly 80 x 25 the chart has no margins, so row 1, column 1 of the picture is cell (0, 0)
  // of the screen. In a larger terminal the centring would shift that mapping.
  PtyChild chart =
      startChart({"--display=terminal", "--fps=20", "--frames=20", "--snapshot=" + snapshot_}, 80,
                 25, {{"LC_ALL", "C"}});
  const auto status = testing::waitForExit(chart, 20s);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  const auto png = testing::readIndexedPng(snapshot_);
  ASSERT_TRUE(png);
  testing::TerminalScreen screen(80, 25, 1, 1);
  screen.requireAscii(true);
  screen.feed(lastFrameOf(chart.output));
  EXPECT_EQ(screen.faults(), "");
  int textCells = 0;
  for (int row = 1; row <= textRows; ++row)
    for (int column = 1; column <= textColumns; ++column)
      for (int colour = 1; colour < 16; ++colour) {
        // Each cell is tried in colours 1 to 15, and '?' or a blank means there is no character to
        // compare in that colour. A match fixes both the symbol and the foreground expected on the
        // screen.
        const char shown = testing::cellCharacter(png->picture, row, column, colour);
        if (shown == '?' || shown == ' ') continue;
        const testing::ScreenCell& cell = screen.cell(column - 1, row - 1);
        EXPECT_EQ(cell.symbol, static_cast<char32_t>(shown))
            << "row " << row << ", column " << column;
        EXPECT_EQ(cell.foreground, colour) << "row " << row << ", column " << column;
        ++textCells;
      }
  // Guards against a pass in which nothing was compared, should all the cells have been skipped.
  EXPECT_GT(textCells, 60) << "the title, the clock and the labels";
}

TEST(ChartInADumbTerminal, SaysSoOnOneLineAndEndsWithStatusOne) {
  // Automatic choice has to refuse just as the explicit one does; the message must offer the
  // window rather than the chart switching to it.
  for (const char* display : {"--display=terminal", "--display=auto"}) {
    PtyChild chart = testing::startInPty(80, 25, [display](int report) {
      dup2(report, STDERR_FILENO);
      close(report);
      return execChart({display}, {{"TERM", "dumb"}});
    });
    const auto status = testing::waitForExit(chart, 10s);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    const std::string said = testing::readReport(chart);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("TERM=dumb"), std::string::npos) << said;
    EXPECT_NE(said.find("--display=window"), std::string::npos) << said;
    EXPECT_EQ(chart.output.find('\x1b'), std::string::npos)
        << ::testing::PrintToString(chart.output);
    EXPECT_TRUE(testing::sameModes(testing::modesNow(chart), chart.before));
  }
}

// Many terminals open at 80 x 24: with an image protocol the chart shows
// there all the same; without one the message says how to make room.
TEST(ChartAtEightyByTwentyFour, ShowsTheImageOrSaysHowToMakeTheTerminalLarger) {
  for (const bool images : {true, false}) {
    SCOPED_TRACE(images ? "kitty" : "characters");
    PtyChild chart = startChart({"--display=terminal"}, 80, 24, {},
                                images ? testing::kittyTerminal() : testing::TerminalPersona{});
    ASSERT_TRUE(testing::readUntilContains(chart, frameEnd, 10s)) << chart.output;
    // The condition is never true, so this simply gathers output for the full 300 ms, giving a
    // message or image that comes after the first frame time to arrive.
    testing::readUntil(
        chart, [](const std::string&) { return false; }, 300ms);
    const bool message = chart.output.find("this terminal is 80 x 24") != std::string::npos;
    EXPECT_EQ(message, !images);
    if (!images) {
      // The command names rows before columns, the reverse of the "80 x 24" in the message, and
      // asks for the one row that is lacking.
      EXPECT_NE(chart.output.find("resize -s 25 80"), std::string::npos);
    } else {
      testing::TerminalScreen screen(80, 24, 10, 20);
      screen.feed(chart.output);
      EXPECT_EQ(screen.faults(), "");
      EXPECT_GE(screen.imagesPlaced(), 1);
    }
    testing::writeToChild(chart, "\x1b");
    ASSERT_TRUE(testing::waitForExit(chart, 10s));
  }
}

}  // namespace
}  // namespace pelmorin
