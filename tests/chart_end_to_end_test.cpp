/*
 * Runs the chart program as a child process with chosen options and judges it from outside, by its
 * exit status, what it writes to its two output streams and what it leaves on disk. Status 0
 * stands for success, 1 for a run that its surroundings defeat, such as a full output or no
 * display, and 2 for options that are refused. Snapshots are read back as indexed PNGs, and two of
 * the tests compare them with pictures that pictureAfter makes for the same moment and number of
 * frames. Files go into a folder held by the fixture, so a test can count what a run has left
 * there.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/picture.h"
#include "tests/support/chart_command.h"
#include "tests/support/files.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/started_chart.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so the tests share no folder and the
// counts of one are not disturbed by another.
class EndToEnd : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return temporary_.file(name); }
  // Counts entries of any kind, subfolders included, but does not look inside them. The empty
  // braces become a default directory_iterator, which is the end of the walk.
  std::size_t filesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  testing::TemporaryFolder temporary_{"e2e"};
  // Taken from temporary_, so it must stay declared after it: members are initialised in the order
  // of their declaration.
  const std::string folder_ = temporary_.path().string();
};

using testing::pictureAfter;

TEST_F(EndToEnd, HeadlessSnapshotIsThePictureOfThoseFrames) {
  // The same moment in two forms: text for --at, and seconds since midnight with a date for
  // pictureAfter. For example 07:30:15.25 is 25200 + 1800 + 15.25 = 27015.25 seconds, and a date
  // without a time means midnight, second 0. The 2881 frames go one past a whole turn of the sky,
  // which takes 360 degrees x 8 one-pixel steps = 2880.
  const struct {
    const char* at;
    float seconds;
    const char* date;
    int frames;
  } cases[] = {
      {"06-21-2026 12:00:00", 43200, "06-21-2026", 1},
      {"01-15-2025 07:30:15.25", 7 * 3600 + 30 * 60 + 15.25f, "01-15-2025", 97},
      {"12-31-2024", 0, "12-31-2024", 2881},
  };
  for (const auto& c : cases) {
    const std::string png = file("chart.png");
    // With --frozen the clock stays at the moment of --at, so the picture depends on the number of
    // frames and not on how fast the machine draws them.
    const auto run =
        testing::runChartProgram({"--display=headless", std::string("--at=") + c.at, "--frozen",
                                  "--frames=" + std::to_string(c.frames), "--snapshot=" + png});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto read = testing::readIndexedPng(png);
    ASSERT_TRUE(read.has_value()) << c.at;
    // Either depth can hold the 16 colour numbers. The test leaves the choice to the writer and
    // compares palette and pixels instead.
    EXPECT_TRUE(read->bitDepth == 4 || read->bitDepth == 8);
    ASSERT_GE(read->palette.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(read->palette[i], paletteRgb[i]) << i;
    EXPECT_TRUE(read->picture == pictureAfter(c.seconds, c.date, c.frames)) << c.at;
    EXPECT_EQ(filesInFolder(), 1u) << "no temporary file is left beside the picture";
    // The cases share one file name. Removing the picture makes sure that the next case reads its
    // own and not this one.
    fs::remove(png);
  }
}

TEST_F(EndToEnd, HelpAndVersion) {
  const auto help = testing::runChartProgram({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  const auto shortHelp = testing::runChartProgram({"-h"});
  EXPECT_EQ(shortHelp.exitStatus, 0) << shortHelp.err;
  EXPECT_EQ(shortHelp.out, help.out);
  EXPECT_NE(help.out.find("--help, -h"), std::string::npos) << help.out;
  for (const char* option : {"--display", "--at", "--frozen", "--frames", "--snapshot", "--fps",
                             "--mute", "--windowed", "--sextants", "--help", "--version"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const auto version = testing::runChartProgram({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // output begins with the program's name.
  EXPECT_EQ(version.out.rfind("pelmorin-chart ", 0), 0u) << version.out;
}

TEST_F(EndToEnd, HelpOrVersionThatCannotBeWrittenIsAFailure) {
  // Linux fails writes to /dev/full with ENOSPC, whose text is the "No space left on device"
  // expected below. The options themselves are good, hence status 1 and not 2.
  const auto outputToAFullDevice = [] {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
  };
  for (const char* option : {"--help", "--version"}) {
    const auto run = testing::runChartProgram({option}, {}, std::nullopt, outputToAFullDevice);
    EXPECT_EQ(run.exitStatus, 1) << option;
    EXPECT_EQ(run.err, "pelmorin-chart: cannot write to standard output: No space left on device\n")
        << option;
  }
}

// Closed at the start, they are opened on /dev/null before anything else can
// take their numbers.
TEST_F(EndToEnd, ClosedStandardStreamsAreOpenedOnNothing) {
  const auto closeInputAndErrors = [] {
    testing::logNoEmulatedCalls();  // the log would be opened on the lowest free number
    close(STDIN_FILENO);
    close(STDERR_FILENO);
  };
  // 40 frames at 20 a second keep the chart alive for about two seconds, long enough to look at
  // its descriptors in /proc while it runs.
  testing::RunningChart chart = testing::spawnChart(
      {"--display=headless", "--fps=20", "--frames=40", "--snapshot=" + file("x.png")}, {},
      std::nullopt, closeInputAndErrors);
  ASSERT_GT(chart.pid, 0);
  // With an error_code, read_symlink returns an empty path instead of throwing when the entry
  // cannot be read. The loop below then simply tries again.
  const auto entryOf = [&](const std::string& entry) {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(chart.pid) + "/" + entry, error);
  };
  const auto linkOf = [&](int fd) { return entryOf("fd/" + std::to_string(fd)); };
  // Waits for the chart's own program to run (not the test's child before
  // it), then for the two to be open on /dev/null (it runs two seconds; an
  // emulator may hold them for files of its own on its way to the chart).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((!testing::chartIsRunning(chart.pid) || linkOf(0) != "/dev/null" ||
          linkOf(2) != "/dev/null") &&
         std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The loop also ends when the time is up, so the links are read once more here and a wait in
  // vain shows as a failure.
  EXPECT_EQ(linkOf(0), "/dev/null");
  EXPECT_EQ(linkOf(2), "/dev/null");
  const auto run = testing::awaitChart(chart, std::chrono::seconds(30));
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->exitStatus, 0);
  EXPECT_TRUE(testing::readIndexedPng(file("x.png")).has_value());
}

// The options are valid and it is the surroundings that lack a screen, so the status is 1, and the
// message must name the option that works without one.
TEST_F(EndToEnd, NoDisplayAndNoTerminalSuggestsHeadless) {
  const auto run = testing::runChartProgram({"--frames=1"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("--display=headless"), std::string::npos) << run.err;
}

// The C library would run an unknown zone as UTC without a word.
TEST_F(EndToEnd, AnUnknownTimeZoneIsToldAndTheChartRunsInUtc) {
  // The known zones include names with and without a leading colon and rules written out in full,
  // such as <+03>-3. Among the unknown ones, zone.tab is the name of a table kept beside the zone
  // files, so a file being there is not enough.
  const struct {
    const char* zone;
    bool unknown;
  } cases[] = {{"Nowhere/Foo", true},
               {"Foo", true},
               {":Nowhere", true},
               {"../../etc/passwd", true},
               {"zone.tab", true},
               {"Europe/Berlin", false},
               {":Europe/Berlin", false},
               {"EST5EDT", false},
               {"<+03>-3", false},
               {"UTC0", false},
               {"", false}};
  for (const auto& c : cases) {
    const auto run =
        testing::runChartProgram({"--display=headless", "--at=06-21-2026 12:00:00", "--frozen",
                                  "--frames=1", "--snapshot=" + file("zone.png")},
                                 {{"TZ", c.zone}});
    EXPECT_EQ(run.exitStatus, 0) << c.zone << ": " << run.err;
    // The message repeats the value as it was given, a leading colon included, and a known zone
    // must leave standard error empty. In both cases the run succeeds: an unknown zone is a
    // warning only.
    EXPECT_EQ(run.err, c.unknown ? "pelmorin-chart: TZ='" + std::string(c.zone) +
                                       "' names no time zone known here; the chart runs in UTC\n"
                                 : "")
        << c.zone;
  }
}

TEST_F(EndToEnd, BadOptionsGetOneLineAndStatusTwo) {
  // Some cases lie just past a limit: 2100 is divisible by 100 but not by 400, so it has no 29
  // February, and hour 24 and minute 60 are one too many. Seconds with one decimal are refused,
  // while two, as in 15.25 above, are taken. --frozen fails here because no --at goes with it.
  const struct {
    std::vector<std::string> arguments;
    const char* named;  // what the message must name
  } cases[] = {
      {{"--colour=red"}, "--colour"},
      {{"stray"}, "stray"},
      {{"--display=tv"}, "--display"},
      {{"--at=13-01-2026"}, "--at"},
      {{"--at=02-30-2026"}, "--at"},
      {{"--at=02-29-2100"}, "--at"},
      {{"--at=01-01-2026 24:00:00"}, "--at"},
      {{"--at=01-01-2026 23:60:00"}, "--at"},
      {{"--at=ab-cd-efgh"}, "--at"},
      {{"--at=01/01/2026"}, "--at"},
      {{"--at=01-01-2026T10:00:00"}, "--at"},
      {{"--at=01-01-2026 10:00"}, "--at"},
      {{"--at=01-01-2026 10:00:00.5"}, "--at"},
      {{"--at=1-1-2026"}, "--at"},
      {{"--frozen"}, "--frozen"},
      {{"--frames=0"}, "--frames"},
      {{"--frames=-3"}, "--frames"},
      {{"--frames=ten"}, "--frames"},
      {{"--frames=1.5"}, "--frames"},
      {{"--frames="}, "--frames"},
      {{"--fps=0"}, "--fps"},
      {{"--fps=-1"}, "--fps"},
      {{"--fps=fast"}, "--fps"},
      {{"--fps=nan"}, "--fps"},
      {{"--fps=inf"}, "--fps"},
      {{"--snapshot=/nonexistent-folder/x.png"}, "--snapshot"},
      {{"--snapshot=/tmp"}, "--snapshot"},
      {{"--snapshot="}, "--snapshot"},
      {{"--snapshot=/proc/pelmorin.png"}, "--snapshot"},
      // Either output given the other's kind of name: the line names the option that makes it.
      {{"--snapshot=picture.gif"}, "--record=FILE.gif"},
      {{"--record=moving.PNG"}, "--snapshot=FILE.png"},
  };
  for (const auto& c : cases) {
    // The bad option comes last: given twice, an option takes its last value.
    std::vector<std::string> arguments = {"--display=headless", "--frames=1",
                                          "--snapshot=" + file("never.png")};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto run = testing::runChartProgram(arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.arguments.front();
    EXPECT_EQ(run.out, "") << c.arguments.front();
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // An empty folder shows that the refusal came before any picture or temporary file was made.
    EXPECT_EQ(filesInFolder(), 0u) << c.arguments.front();
  }
}

// Root writes anywhere, so as root the chart runs as nobody for this.
TEST_F(EndToEnd, UnwritableSnapshotFolderFailsBeforeTheFirstFrame) {
  const std::string locked = file("locked");
  fs::create_directory(locked);
  chmod(locked.c_str(), 0555);
  std::optional<testing::RunAs> runAs;
  if (geteuid() == 0) {
    // The other user has to pass through this folder to reach the locked one. Without that, the
    // refusal could come from the wrong folder.
    chmod(folder_.c_str(), 0755);
    runAs = testing::nobody;
  }
  const auto run = testing::runChartProgram(
      {"--display=headless", "--frames=1", "--snapshot=" + locked + "/x.png"}, {}, runAs);
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_NE(run.err.find("--snapshot: cannot write in " + locked + ": Permission denied"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_empty(locked));
  chmod(locked.c_str(), 0700);
}

// A path that names something other than a file that may be written is
// refused before the first frame and left exactly as it was.
TEST_F(EndToEnd, SnapshotTargetsThatAreNoWritableFileAreRefusedAndKept) {
  // A plain open of a FIFO for writing waits for a reader, and there is none here, so the chart
  // has to look at the kind of file before opening it.
  const std::string fifo = file("fifo"), link = file("link"), readOnly = file("read-only.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // The unnamed stream is destroyed at the end of this statement, so the text is written and the
  // file closed before its mode changes.
  std::ofstream(readOnly) << "keep";
  chmod(readOnly.c_str(), 0444);
  // The link leads to the read-only file, yet the message expected is the one about links: the
  // path itself is judged, not what it points to.
  fs::create_symlink(readOnly, link);
  const struct {
    std::string path;
    const char* said;
  } cases[] = {{fifo, "is a FIFO"},
               {link, "is a symbolic link"},
               {readOnly, "is read-only"},
               {"/dev/full", "is a device"},
               {folder_, "is a folder"}};
  for (const auto& c : cases) {
    // No other user is set here, even for root, whom mode 0444 does not stop from writing. The
    // read-only file must therefore be refused by its mode and not by a failed open.
    const auto run =
        testing::runChartProgram({"--display=headless", "--frames=1", "--snapshot=" + c.path});
    EXPECT_EQ(run.exitStatus, 2) << c.path;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(readOnly).permissions(), static_cast<fs::perms>(0444));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(EndToEnd, SnapshotToStandardOutput) {
  const auto run = testing::runChartProgram(
      {"--display=headless", "--at=06-21-2026 12:00:00", "--frozen", "--frames=3", "--snapshot=-"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Standard output is read as the PNG itself, and 12:00:00 is 12 x 3600 = 43200 seconds for the
  // picture it is compared with.
  const auto read = testing::readIndexedPngBytes(run.out);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->picture == pictureAfter(43200, "06-21-2026", 3));
}

TEST_F(EndToEnd, SnapshotToStandardOutputIsRefusedWhereThatIsTheScreen) {
  // The terminal display and the PNG would both need standard output, so the pair is refused as a
  // mistake in the options, with status 2.
  const auto run = testing::runChartProgram({"--display=terminal", "--frames=1", "--snapshot=-"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("--snapshot=-: standard output is a terminal"), std::string::npos)
      << run.err;
}

// Standard input here is /dev/null, never a console: the console's screen is
// refused in one line that says so, before any device is touched.
TEST_F(EndToEnd, TheConsolesScreenIsRefusedInOneLineOffAConsole) {
  const auto run = testing::runChartProgram({"--display=kms", "--frames=1", "--mute"});
  EXPECT_EQ(run.exitStatus, 1);
  // Comparing the whole of standard error, and not just searching it, is what holds the refusal to
  // this single line.
  EXPECT_EQ(run.err,
            "pelmorin-chart: cannot show on the console: standard input is not a Linux console (a "
            "virtual terminal)\n");
}

}  // namespace
}  // namespace pelmorin
