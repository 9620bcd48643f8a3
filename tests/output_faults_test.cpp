// The outputs where they can be lost: standard output redirected into the
// other output, closed, or a pipe whose reader went away; a folder renamed
// while the chart runs; and targets that can be written but not replaced.
// Each is refused at the start or told with its one line, and the other
// output is still written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/gif_reader.h"
#include "tests/support/png_reader.h"
#include "tests/support/run_program.h"
#include "tests/support/signal_ready.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> shortRun = {"--display=headless", "--frames=100",
                                           "--at=06-21-2026 12:00:00", "--frozen"};

std::vector<std::string> withShortRun(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), shortRun.begin(), shortRun.end());
  return arguments;
}

std::size_t entriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Whether `path` holds a whole output of its kind, told by its name.
bool wholeOutput(const std::string& path) {
  if (path.ends_with(".png")) return testing::readIndexedPng(path).has_value();
  return testing::readGif(path).has_value();
}

class OutputFaults : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return folder_.file(name); }
  testing::TemporaryFolder folder_{"outputs"};
};

// `> x.gif` with --record=- and --snapshot=x.gif: the one written last would
// be all that is left.
TEST_F(OutputFaults, StandardOutputRedirectedIntoTheOtherOutputIsRefused) {
  for (const auto& [streamed, named] :
       {std::pair{"--record=-", "--snapshot="}, std::pair{"--snapshot=-", "--record="}}) {
    const std::string target = file(std::string(named) == "--record=" ? "x.gif" : "x.png");
    const auto intoTarget = [&target] {
      const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, STDOUT_FILENO);
      close(fd);
    };
    const auto run = testing::runChartProgram(withShortRun({streamed, named + target}), {},
                                              std::nullopt, intoTarget);
    EXPECT_EQ(run.exitStatus, 2) << streamed << ": " << run.err;
    EXPECT_NE(run.err.find("standard output is '" + target + "'"), std::string::npos) << run.err;
    EXPECT_EQ(fs::file_size(target), 0u) << streamed << ": something was written";
    EXPECT_EQ(entriesIn(folder_.path()), 1u);
    fs::remove(target);
  }
}

struct StreamCase {
  const char* name;
  const char* streamed;  // the option that names standard output
  const char* other;     // the output named as a file
  const char* otherName;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

const auto streamCases =
    ::testing::Values(StreamCase{"recording", "--record=-", "--snapshot=", "s.png"},
                      StreamCase{"snapshot", "--snapshot=-", "--record=", "r.gif"});

class StandardOutputLost : public OutputFaults, public ::testing::WithParamInterface<StreamCase> {};

// `| head -c 0`: the reader gone, a write is an error of that output only.
TEST_P(StandardOutputLost, AReaderThatWentAwayIsAFailureOfThatOutputOnly) {
  const StreamCase& c = GetParam();
  const std::string other = file(c.otherName);
  testing::RunningChart chart =
      testing::spawnChart(withShortRun({c.streamed, std::string(c.other) + other}));
  ASSERT_GT(chart.pid, 0);
  close(chart.out);
  chart.out = -1;
  const auto run = testing::awaitChart(chart, 30s);
  ASSERT_TRUE(run) << "still running";
  EXPECT_EQ(run->signal, 0) << "ended by " << sigabbrev_np(run->signal);
  EXPECT_EQ(run->exitStatus, 1);
  const std::string option(c.streamed, std::string_view(c.streamed).find('='));
  EXPECT_EQ(run->err,
            "pelmorin-chart: " + option + ": cannot write to standard output: Broken pipe\n");
  EXPECT_TRUE(wholeOutput(other)) << "the other output is lost";
}

// `>&-`: closed at the start, standard output is no place where data may go.
TEST_P(StandardOutputLost, AClosedOneIsAFailureOfThatOutputOnly) {
  const StreamCase& c = GetParam();
  const std::string other = file(c.otherName);
  const auto closeOutput = [] {
    testing::logNoEmulatedCalls();
    close(STDOUT_FILENO);
  };
  const auto run = testing::runChartProgram(
      withShortRun({c.streamed, std::string(c.other) + other}), {}, std::nullopt, closeOutput);
  EXPECT_EQ(run.exitStatus, 1);
  const std::string option(c.streamed, std::string_view(c.streamed).find('='));
  EXPECT_EQ(run.err, "pelmorin-chart: " + option +
                         ": cannot write to standard output: Bad file descriptor\n");
  EXPECT_TRUE(wholeOutput(other)) << "the other output is lost";
}

INSTANTIATE_TEST_SUITE_P(Outputs, StandardOutputLost, streamCases,
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(OutputFaults, VersionToAClosedStandardOutputIsAFailure) {
  const auto closeOutput = [] {
    testing::logNoEmulatedCalls();
    close(STDOUT_FILENO);
  };
  for (const char* option : {"--version", "--help"}) {
    const auto run = testing::runChartProgram({option}, {}, std::nullopt, closeOutput);
    EXPECT_EQ(run.exitStatus, 1) << option;
    EXPECT_EQ(run.err, "pelmorin-chart: cannot write to standard output: Bad file descriptor\n")
        << option;
  }
}

// Whether `pid` holds `folder` open `count` times (for its outputs).
bool waitUntilHolding(pid_t pid, const fs::path& folder, int count,
                      std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  do {
    int held = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fds, error)) {
      std::error_code unread;
      if (fs::read_symlink(entry.path(), unread) == folder) ++held;
    }
    if (held >= count) return true;
    std::this_thread::sleep_for(1ms);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// The folder both were named in, renamed while the chart runs: both land in
// it under its new name, as neither can be written under the old one.
TEST_F(OutputFaults, BothOutputsLandInTheirFolderThoughThatWasRenamedMeanwhile) {
  const fs::path before = folder_.path() / "d1", after = folder_.path() / "d2";
  fs::create_directory(before);
  testing::RunningChart chart = testing::spawnChart({"--display=headless", "--fps=50",
                                                     "--record=" + (before / "r.gif").string(),
                                                     "--snapshot=" + (before / "s.png").string()});
  ASSERT_GT(chart.pid, 0);
  const bool ready = testing::waitUntilCatching(chart.pid, SIGTERM, 10s);
  // The recording's folder and the snapshot's, both held from the start.
  const bool held = ready && waitUntilHolding(chart.pid, before, 2, 10s);
  fs::rename(before, after);
  kill(chart.pid, SIGTERM);
  const auto run = testing::awaitChart(chart, 10s);
  ASSERT_TRUE(ready) << "never took the signal over";
  EXPECT_TRUE(held) << "the folder is not held open for both outputs";
  ASSERT_TRUE(run) << "still running after the signal";
  EXPECT_EQ(run->signal, SIGTERM) << "exit status " << run->exitStatus << ": " << run->err;
  EXPECT_EQ(run->err, "");
  EXPECT_TRUE(wholeOutput((after / "s.png").string())) << "the snapshot is not in its folder";
  EXPECT_TRUE(wholeOutput((after / "r.gif").string())) << "the recording is not in its folder";
  EXPECT_EQ(entriesIn(after), 2u) << "a temporary file is left";
  EXPECT_FALSE(fs::exists(before));
}

// Sets (or clears) an inode flag such as FS_APPEND_FL; false where this
// filesystem or this user cannot.
bool setInodeFlag(const fs::path& path, int flag, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | flag : flags & ~flag;
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// Clears the flags a case set, so that its folder can go.
class FlagsSet {
 public:
  ~FlagsSet() {
    for (const auto& [path, flag] : set_) setInodeFlag(path, flag, false);
  }
  bool set(const fs::path& path, int flag) {
    if (!setInodeFlag(path, flag, true)) return false;
    set_.emplace_back(path, flag);
    return true;
  }

 private:
  std::vector<std::pair<fs::path, int>> set_;
};

struct UnreplaceableCase {
  const char* name;
  const char* option;  // with the target appended
  int flag;            // on the target, or 0
  int folderFlag;      // on its folder, or 0
  const char* said;    // in the one line
};

void PrintTo(const UnreplaceableCase& c, std::ostream* out) { *out << c.name; }

class UnreplaceableTarget : public OutputFaults,
                            public ::testing::WithParamInterface<UnreplaceableCase> {};

// Both the recording and the snapshot meet the same check; before it the
// whole run was drawn and then lost, and an append-only folder kept a
// temporary file of every run.
TEST_P(UnreplaceableTarget, IsRefusedAtTheStartWithNothingLeftBehind) {
  const UnreplaceableCase& c = GetParam();
  const fs::path folder = folder_.path() / "in";
  fs::create_directory(folder);
  const fs::path target = folder / (std::string(c.option) == "--record=" ? "t.gif" : "t.png");
  std::ofstream(target) << "earlier";
  FlagsSet flags;
  if ((c.flag != 0 && !flags.set(target, c.flag)) ||
      (c.folderFlag != 0 && !flags.set(folder, c.folderFlag)))
    GTEST_SKIP() << "this filesystem or user cannot set the flag";
  const auto run = testing::runChartProgram(withShortRun({c.option + target.string()}));
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  EXPECT_EQ(testing::fileBytes(target), "earlier");
  EXPECT_EQ(entriesIn(folder), 1u) << "something is left beside the target";
}

INSTANTIATE_TEST_SUITE_P(
    Flags, UnreplaceableTarget,
    ::testing::Values(
        UnreplaceableCase{"appendOnlyRecording", "--record=", FS_APPEND_FL, 0, "is append-only"},
        UnreplaceableCase{"appendOnlySnapshot", "--snapshot=", FS_APPEND_FL, 0, "is append-only"},
        UnreplaceableCase{"immutableRecording", "--record=", FS_IMMUTABLE_FL, 0, "is immutable"},
        UnreplaceableCase{"appendOnlyFolder", "--record=", 0, FS_APPEND_FL,
                          "is in an append-only folder"}),
    [](const auto& test) { return std::string(test.param.name); });

// A new name can still be made in an append-only folder: the recording lands
// there, with nothing beside it.
TEST_F(OutputFaults, ANewFileLandsInAnAppendOnlyFolderWithNothingBesideIt) {
  const fs::path folder = folder_.path() / "in";
  fs::create_directory(folder);
  FlagsSet flags;
  if (!flags.set(folder, FS_APPEND_FL)) GTEST_SKIP() << "no append-only folders here";
  const std::string target = (folder / "new.gif").string();
  const auto run = testing::runChartProgram(withShortRun({"--record=" + target}));
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(wholeOutput(target));
  EXPECT_EQ(entriesIn(folder), 1u) << "a temporary file is left";
}

// /tmp's rule: a file of another user there, writable by all, cannot be
// replaced by anyone but its owner, the folder's or root.
TEST_F(OutputFaults, AnotherUsersFileInAStickyFolderIsRefusedAtTheStart) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  const fs::path folder = folder_.path() / "sticky";
  fs::create_directory(folder);
  chmod(folder_.path().c_str(), 0755);
  chmod(folder.c_str(), 01777);
  for (const char* name : {"r.gif", "s.png"}) {
    const fs::path target = folder / name;
    std::ofstream(target) << "earlier";
    chmod(target.c_str(), 0666);
    const std::string option = std::string(name) == "r.gif" ? "--record=" : "--snapshot=";
    const auto run =
        testing::runChartProgram(withShortRun({option + target.string()}), {}, testing::nobody);
    EXPECT_EQ(run.exitStatus, 2) << name << ": " << run.err;
    EXPECT_NE(run.err.find("belongs to another user in a sticky folder"), std::string::npos)
        << run.err;
    EXPECT_EQ(testing::fileBytes(target), "earlier");
    EXPECT_EQ(entriesIn(folder), 1u) << "something is left beside the target";
    fs::remove(target);
  }
}

}  // namespace
}  // namespace pelmorin
