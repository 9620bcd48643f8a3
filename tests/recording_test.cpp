// --record as a user runs it: the GIF decodes to the pictures the chart drew,
// frame by frame, on every display and every way out; a path that cannot be
// written is refused before the first frame; and a kill, whenever it comes,
// never leaves part of a recording under its name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>

#include "app/frame_loop.h"
#include "tests/support/files.h"
#include "tests/support/gif_reader.h"
#include "tests/support/picture_difference.h"
#include "tests/support/png_reader.h"
#include "tests/support/pty_harness.h"
#include "tests/support/random_kills.h"
#include "tests/support/run_program.h"
#include "tests/support/scripted_io.h"
#include "tests/support/signal_ready.h"

namespace pelmorin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The strip's edge stands at 360 at this moment: the first advance frame
// (frame 7) wraps it to 1, and frame 8 is the next label frame.
const char* const wrapMoment = "03-21-2026 09:24:00";
// The same moment as wrapMoment in seconds after midnight: 32400 + 1440 = 33840. The run drawn in
// this process starts from this number and the program from the string, so the two must change
// together.
constexpr float wrapSeconds = 9 * 3600 + 24 * 60;
const char* const wrapDate = "03-21-2026";

// Element i of both vectors belongs to frame i, counted from 0.
struct DrawnRun {
  std::vector<Picture> pictures;
  std::vector<float> edgeAngles;  // after each frame
};

// Draws the chart in this process through startChart and runFrame, with no program started and no
// GIF written. The tests take these pictures as what a recording of the same moment must decode
// to.
DrawnRun drawRun(int frames) {
  testing::ScriptedIo io(wrapSeconds, wrapDate);
  ChartState state;
  Screen screen;
  startChart(state, screen, io);
  DrawnRun run;
  for (int i = 0; i < frames; ++i) {
    runFrame(state, screen, io);
    run.pictures.push_back(screen.picture());
    run.edgeAngles.push_back(state.edgeAngle);
  }
  return run;
}

using testing::fileBytes;

// Each test gets a temporary folder of its own. Both outputs go straight into it, so counting its
// entries shows whether a run left anything else behind.
class Recording : public ::testing::Test {
 protected:
  // Counts direct entries only, of whatever kind: a subfolder is one, and what it holds is not
  // counted.
  std::size_t filesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }
  // Empties the folder but leaves it standing, so that the paths in gif_ and snapshot_ can be
  // written again.
  void clearFolder() const {
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
  }

  // The recording's last image is the picture the chart ended on.
  void expectEndsOnTheSnapshot(const testing::DecodedGif& gif) const {
    const auto png = testing::readIndexedPng(snapshot_);
    ASSERT_TRUE(png) << "no snapshot";
    // back() on an empty vector is undefined, so this has to come first. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_FALSE(gif.frames.empty());
    EXPECT_TRUE(gif.frames.back().picture == png->picture);
  }

  // Has to be declared before the three paths: members are initialised in the order of
  // declaration, and each path is taken from this folder.
  testing::TemporaryFolder temporary_{"record"};
  const std::string folder_ = temporary_.path().string();
  const std::string gif_ = temporary_.file("chart.gif");
  const std::string snapshot_ = temporary_.file("chart.png");
};

// The last frame of each full group of `step` frames, as an image stands for a group and shows its
// end. upTo(19, 2) gives 1, 3, ... 19, and upTo(17, 3) gives 2, 5, ... 17.
std::vector<int> upTo(int last, int step = 1) {
  std::vector<int> frames;
  for (int frame = step - 1; frame <= last; frame += step) frames.push_back(frame);
  return frames;
}

// Adds the run's final frame where the groups do not end on it: 21 frames in pairs leave frame 20
// over.
std::vector<int> plus(std::vector<int> frames, int last) {
  frames.push_back(last);
  return frames;
}

struct RunCase {
  const char* name;
  std::vector<std::string> pace;  // --fps, or nothing
  int frames;
  double rate;             // the rate the delays follow
  std::vector<int> shown;  // the frame each image shows
};

// GoogleTest finds this by its name and argument types and prints the case with it instead of the
// raw bytes.
void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name << " (" << c.frames << " frames" << (c.pace.empty() ? "" : ", ")
       << (c.pace.empty() ? "" : c.pace.front()) << ")";
}

class RecordedRun : public Recording, public ::testing::WithParamInterface<RunCase> {};

// Draws the run here first, then has the program record the same moment, and holds the decoded GIF
// against the drawn pictures: which frame each image shows, how long it lasts, and what the run
// ends on.
TEST_P(RecordedRun, DecodesToThePicturesOfTheFramesKeptAndTheRunsTime) {
  const RunCase& c = GetParam();
  const DrawnRun drawn = drawRun(c.frames);
  // The run crosses an advance frame that wraps the edge from 360 to 1 and
  // the label frame after it.
  ASSERT_EQ(drawn.edgeAngles[6], 360);
  ASSERT_EQ(drawn.edgeAngles[7], 1);
  // Frame 8, the label frame after the wrap, is the ninth frame, so a shorter run would not reach
  // it.
  ASSERT_GT(c.frames, 8);

  std::vector<std::string> arguments = {
      "--display=headless", std::string("--at=") + wrapMoment,
      "--frozen",           "--frames=" + std::to_string(c.frames),
      "--record=" + gif_,   "--snapshot=" + snapshot_};
  // An empty pace adds nothing, which leaves the program to its own pace for a headless run.
  arguments.insert(arguments.end(), c.pace.begin(), c.pace.end());
  const auto run = testing::runChartProgram(arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(filesInFolder(), 2u) << "a temporary file is left";

  const auto gif = testing::readGif(gif_);
  ASSERT_TRUE(gif) << "the recording does not decode";
  EXPECT_EQ(gif->palette, std::vector<std::uint32_t>(paletteRgb.begin(), paletteRgb.end()));
  EXPECT_TRUE(gif->loopsForever);
  // Must stop the test when it fails: the loop below uses the image's index in c.shown as well.
  ASSERT_EQ(gif->frames.size(), c.shown.size());
  long long elapsed = 0;
  for (std::size_t i = 0; i < gif->frames.size(); ++i) {
    EXPECT_TRUE(gif->frames[i].picture == drawn.pictures[c.shown[i]])
        << "image " << i << " is not frame " << c.shown[i];
    // Delays are in hundredths of a second, and common browsers play a delay of 0 or 1 far slower
    // than asked. That is why fast runs have to join frames.
    EXPECT_GE(gif->frames[i].delay, 2) << "image " << i;
    elapsed += gif->frames[i].delay;
  }
  // Delays are whole hundredths, so the sum may be off by one at most, however many images there
  // are. 20 frames at 30 a second last 66.67, which lets 66 or 67 pass; rounding each delay by
  // itself would drift further.
  EXPECT_LE(std::fabs(elapsed - c.frames * 100 / c.rate), 1) << elapsed << " hundredths";
  expectEndsOnTheSnapshot(*gif);
}

// At 30 a second a frame lasts 3.33 hundredths and gets its own image. At 60 it lasts 1.67, under
// the least delay of 2, so frames go in pairs; at 120 it lasts 0.83, so they go in threes. In the
// last case frame 21 alone would be too short for an image, so the final one covers frames 18 to
// 21 and shows 21, and frame 20 is not seen.
INSTANTIATE_TEST_SUITE_P(
    Paces, RecordedRun,
    // clang-format off
    ::testing::Values(
        RunCase{"everyFrameAtThirty",  {"--fps=30"},  20, 30,  upTo(19)},
        RunCase{"everySecondAtMax",    {"--fps=max"}, 21, 60,  plus(upTo(19, 2), 20)},
        RunCase{"headlessAsSixty",     {},            22, 60,  upTo(21, 2)},
        RunCase{"everyThirdAtOneTwenty", {"--fps=120"}, 22, 120, plus(upTo(17, 3), 21)}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Recording, InATerminalEndedByEscape) {
  testing::PtyChild chart = testing::startInPty(100, 30, [this](int) {
    return testing::execChart({"--display=terminal", std::string("--at=") + wrapMoment, "--frozen",
                               "--record=" + gif_, "--snapshot=" + snapshot_});
  });
  ASSERT_GT(chart.pid, 0);
  // Resetting mode 2026 ends a synchronized update, so once this arrives the chart has sent a
  // whole update to the terminal and is running.
  ASSERT_TRUE(testing::readUntilContains(chart, "\x1b[?2026l", 10s)) << chart.output;
  std::this_thread::sleep_for(200ms);  // some frames at the terminal's pace
  // A lone ESC byte is what a terminal sends for the Escape key.
  testing::writeToChild(chart, "\x1b");
  const auto status = testing::waitForExit(chart, 10s);
  ASSERT_TRUE(status) << "still running after Escape";
  // The exit status below means something only if the process exited by itself and was not ended
  // by a signal.
  ASSERT_TRUE(WIFEXITED(*status)) << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  const auto gif = testing::readGif(gif_);
  ASSERT_TRUE(gif) << "the recording does not decode";
  // How many frames the terminal run draws depends on the machine, so only a lower bound can be
  // asked, and only the first and last images are compared.
  ASSERT_GE(gif->frames.size(), 2u);
  const DrawnRun drawn = drawRun(2);
  EXPECT_TRUE(gif->frames.front().picture == drawn.pictures[1]) << "frames 0 and 1, joined";
  expectEndsOnTheSnapshot(*gif);
}

// Standard output must carry the GIF's bytes and nothing else that would keep them from decoding.
// At 30 frames a second none are joined, so ten frames make ten images.
TEST_F(Recording, ToStandardOutput) {
  const auto run =
      testing::runChartProgram({"--display=headless", std::string("--at=") + wrapMoment, "--frozen",
                                "--frames=10", "--fps=30", "--record=-"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const auto gif = testing::readGifBytes(run.out);
  ASSERT_TRUE(gif);
  const DrawnRun drawn = drawRun(10);
  ASSERT_EQ(gif->frames.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(gif->frames[i].picture == drawn.pictures[i]) << i;
}

struct StopCase {
  const char* name;
  int signal;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class RecordingStopped : public Recording, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RecordingStopped, BySignalIsWrittenWholeAndEndsByThatSignal) {
  const int signal = GetParam().signal;
  testing::RunningChart chart =
      testing::spawnChart({"--display=headless", "--fps=max", std::string("--at=") + wrapMoment,
                           "--frozen", "--record=" + gif_, "--snapshot=" + snapshot_});
  ASSERT_GT(chart.pid, 0);
  // Until the chart has its own handler in place, the signal would end it at once with nothing
  // written. The result is asserted only after the kill and the wait, so that a failure leaves no
  // chart running.
  const bool ready = testing::waitUntilCatching(chart.pid, signal, 10s);
  std::this_thread::sleep_for(50ms);
  kill(chart.pid, signal);
  const auto run = testing::awaitChart(chart, 10s);
  ASSERT_TRUE(ready) << "never took the signal over";
  ASSERT_TRUE(run) << "still running after the signal";
  // The chart has to end by the signal itself and not by an exit status, so that whoever started
  // it can tell it was stopped.
  EXPECT_EQ(run->signal, signal) << "exit status " << run->exitStatus;
  EXPECT_EQ(run->err, "");
  const auto gif = testing::readGif(gif_);
  ASSERT_TRUE(gif) << "the recording does not decode";
  expectEndsOnTheSnapshot(*gif);
  EXPECT_EQ(filesInFolder(), 2u) << "a temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Signals, RecordingStopped,
                         ::testing::Values(StopCase{"terminate", SIGTERM},
                                           StopCase{"interrupt", SIGINT},
                                           StopCase{"hangUp", SIGHUP}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Recording, LandsInItsFolderThoughThatWasRenamedMeanwhile) {
  const fs::path swap = fs::path(folder_) / "swap", old = fs::path(folder_) / "swap.old";
  fs::create_directory(swap);
  testing::RunningChart chart = testing::spawnChart(
      {"--display=headless", "--fps=max", "--record=" + (swap / "r.gif").string()});
  ASSERT_GT(chart.pid, 0);
  const bool ready = testing::waitUntilCatching(chart.pid, SIGTERM, 10s);
  std::this_thread::sleep_for(100ms);  // the recording begun
  fs::rename(swap, old);
  // A new, empty folder takes the old name. A chart that looked its path up again at the end would
  // write into this one, and the recording would miss the folder it was begun in.
  fs::create_directory(swap);
  kill(chart.pid, SIGTERM);
  const auto run = testing::awaitChart(chart, 10s);
  ASSERT_TRUE(ready) << "never took the signal over";
  ASSERT_TRUE(run) << "still running after the signal";
  EXPECT_EQ(run->signal, SIGTERM) << "exit status " << run->exitStatus << ": " << run->err;
  EXPECT_EQ(run->err, "");
  EXPECT_TRUE(testing::readGif((old / "r.gif").string())) << "the recording is not where it began";
  EXPECT_EQ(std::distance(fs::directory_iterator(old), {}), 1) << "a temporary file is left";
  EXPECT_TRUE(fs::is_empty(swap));
}

// Root writes anywhere, so as root the chart runs as nobody for the locked
// folder.
TEST_F(Recording, TargetsThatCannotBeWrittenAreRefusedBeforeTheFirstFrame) {
  const std::string fifo = folder_ + "/fifo", readOnly = folder_ + "/read-only.gif",
                    locked = folder_ + "/locked";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::ofstream(readOnly) << "keep";
  chmod(readOnly.c_str(), 0444);
  fs::create_directory(locked);
  chmod(locked.c_str(), 0555);
  std::optional<testing::RunAs> runAs;
  if (geteuid() == 0) {
    // The snapshot is named in this folder, so nobody must be able to write here; otherwise the
    // cases could be refused for the snapshot and not for the recording.
    chmod(folder_.c_str(), 0777);
    runAs = testing::nobody;
  }
  const struct {
    std::vector<std::string> arguments;
    const char* said;
  } cases[] = {
      {{"--record=/nonexistent-pelmorin/x.gif"}, "--record: cannot write in /nonexistent-pelmorin"},
      {{"--record=" + locked + "/x.gif"}, "Permission denied"},
      {{"--record=" + folder_}, "is a folder"},
      {{"--record=" + fifo}, "is a FIFO"},
      {{"--record=" + readOnly}, "is read-only"},
      {{"--record=/dev/full"}, "is a device"},
      {{"--record="}, "--record: the value after '=' is missing"},
      {{"--display=terminal", "--record=-"}, "--record=-: standard output is a terminal"},
      {{"--record=-", "--snapshot=-"}, "only one of them can write to standard output"},
  };
  for (const auto& c : cases) {
    const std::size_t before = filesInFolder();
    // The snapshot's path is a good one, so a run that was not refused would show as a new file in
    // the folder. The case's own arguments come last, where a second --display or --snapshot takes
    // the place of the one given here.
    std::vector<std::string> arguments = {"--display=headless", "--frames=1",
                                          "--snapshot=" + snapshot_};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto run = testing::runChartProgram(arguments, {}, runAs);
    EXPECT_EQ(run.exitStatus, 2) << c.arguments.back();
    EXPECT_EQ(run.out, "") << c.arguments.back();
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(filesInFolder(), before) << c.arguments.back() << ": no frame ran, nothing written";
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(fileBytes(readOnly), "keep");
  EXPECT_TRUE(fs::is_empty(locked));
}

// Whichever were written last, the other would be lost.
TEST_F(Recording, TwoOutputsNamingOneFileAreRefusedBeforeTheFirstFrame) {
  const fs::path folder = folder_, sub = folder / "sub";
  fs::create_directory(sub);
  std::ofstream(sub / "kept.gif") << "keep";
  // Two names for one inode: comparing the paths, even resolved ones, would not show that they are
  // the same file.
  fs::create_hard_link(sub / "kept.gif", sub / "hard.png");
  fs::create_symlink(sub / "kept.gif", sub / "soft.png");
  fs::create_directory_symlink(sub, folder / "via");
  const struct {
    std::string record, snapshot;
    const char* said;
  } cases[] = {
      {"same.out", "same.out", "--record and --snapshot name one file, 'same.out'"},
      {"./X", "X", "name one file"},
      {"../sub/X", "X", "name one file"},
      {(folder / "via/X").string(), "X", "name one file"},
      {"kept.gif", "hard.png", "name one file"},
      {"kept.gif", "soft.png", "'soft.png' is a symbolic link"},
  };
  for (const auto& c : cases) {
    // The chart is started inside `sub`, so the relative names are looked up there: "../sub/X" and
    // "X" are one file although it does not exist yet.
    const auto run = testing::runChartProgram(
        {"--display=headless", "--frames=1", "--record=" + c.record, "--snapshot=" + c.snapshot},
        {}, std::nullopt, [&] { [[maybe_unused]] const int ignored = chdir(sub.c_str()); });
    EXPECT_EQ(run.exitStatus, 2) << c.record << " " << c.snapshot;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The three are kept.gif and its two links; `via` lies one folder up.
    EXPECT_EQ(std::distance(fs::directory_iterator(sub), {}), 3)
        << c.record << ": a file was written";
    EXPECT_EQ(fileBytes(sub / "kept.gif"), "keep");
  }
}

// The words of a command as a shell splits them: blanks apart, double
// quotes kept together.
std::vector<std::string> shellWords(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  // `any` tells a word that has begun from none at all: a run of blanks gives no empty words,
  // while a pair of quotes with nothing between them gives one. Single quotes, backslashes and
  // variables are not treated specially.
  bool quoted = false, any = false;
  for (const char ch : command) {
    if (ch == '"') {
      quoted = !quoted;
      any = true;
    } else if (ch == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += ch;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

// How a viewer's playing of `actual` differs from that of `expected`, ""
// when it does not; the first frame that differs goes to the two pictures.
std::string playedDifference(const testing::DecodedGif& expected, const testing::DecodedGif& actual,
                             Picture& expectedFrame, Picture& actualFrame) {
  std::string difference = testing::paletteDifference(expected.palette, actual.palette);
  if (!difference.empty()) return difference;
  if (expected.loopsForever != actual.loopsForever) return "it loops otherwise";
  // Only the frames both have are compared, so a picture or delay that differs is reported before
  // a differing number of frames.
  const std::size_t frames = std::min(expected.frames.size(), actual.frames.size());
  for (std::size_t i = 0; i < frames; ++i) {
    const testing::GifFrame &want = expected.frames[i], &got = actual.frames[i];
    difference = testing::pixelDifference(want.picture, got.picture);
    if (difference.empty() && want.delay != got.delay)
      difference = "it lasts " + std::to_string(got.delay) + " hundredths, not " +
                   std::to_string(want.delay);
    if (!difference.empty()) {
      // Set only when a frame differs, and alike when just its delay does. For a difference in
      // palette, looping or frame count the caller's pictures stay as they were.
      expectedFrame = want.picture;
      actualFrame = got.picture;
      return "frame " + std::to_string(i) + ": " + difference;
    }
  }
  if (expected.frames.size() != actual.frames.size())
    return std::to_string(actual.frames.size()) + " frames, not " +
           std::to_string(expected.frames.size());
  return "";
}

TEST_F(Recording, TheReadmesMovingPictureIsWhatItsCommandMakes) {
  const std::string source = PELMORIN_SOURCE_DIR;
  const std::string readme = fileBytes(source + "/README.md");
  const std::string target = "--record=docs/chart.gif";
  // The backtick after the target closes the README's code span, and the search back from here
  // finds the one that opens it. The command is what lies between the two.
  const auto mention = readme.find(target + "`");
  ASSERT_NE(mention, std::string::npos) << "the README names no command for its recording";
  const auto start = readme.rfind('`', mention);
  std::vector<std::string> arguments =
      shellWords(readme.substr(start + 1, mention + target.size() - start - 1));
  ASSERT_EQ(arguments.back(), target);
  // Sends the recording to the temporary folder, so that the run does not overwrite the picture it
  // is to be compared with.
  arguments.back() = "--record=" + gif_;
  const auto run = testing::runChartProgram(arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.err;

  const auto want = testing::readGif(source + "/docs/chart.gif");
  ASSERT_TRUE(want) << "docs/chart.gif is missing or does not decode";
  const auto got = testing::readGif(gif_);
  ASSERT_TRUE(got) << "the recording does not decode";
  Picture wantFrame, gotFrame;
  const std::string difference = playedDifference(*want, *got, wantFrame, gotFrame);
  if (difference.empty()) return;
  temporary_.keep();
  std::string made = gif_;
  const std::string diff = temporary_.file("chart.diff.png");
  // The two pictures are equal when only delays, palette, looping or the number of frames differ,
  // and then there are no pixels to mark.
  if (wantFrame != gotFrame && testing::writeDifferencePicture(wantFrame, gotFrame, diff))
    made += " (" + diff + " marks the pixels of that frame that differ)";
  ADD_FAILURE() << "docs/chart.gif is not what its command makes: " << difference << ". It made "
                << made
                << ". If the change is meant, make it again from the source folder with the "
                   "README's command and look at it.";
}

// A recording from an earlier run, which a killed run must leave alone.
std::string earlierRecording(const std::string& path) {
  const auto run = testing::runChartProgram(
      {"--display=headless", "--at=01-01-2000", "--frozen", "--frames=3", "--record=" + path});
  // An EXPECT, as ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return fileBytes(path);
}

// Also records to `path` on the way, through earlierRecording, so the earlier file is in place as
// soon as this returns. The writer carries its bytes, a check that given bytes decode as a whole
// GIF, and the way to clear up.
testing::KilledWriter killedRecording(const std::string& path, std::function<void()> clear) {
  return {"--record=", path, earlierRecording(path),
          [](const std::string& bytes) { return testing::readGifBytes(bytes).has_value(); },
          std::move(clear)};
}

TEST_F(Recording, KillAtAnyMomentLeavesNoRecordingOrTheEarlierOne) {
  const testing::KilledWriter writer = killedRecording(gif_, [this] { clearFolder(); });
  // The earlier recording has to be a whole one, or finding it unchanged after a kill would prove
  // little.
  ASSERT_TRUE(testing::readGif(gif_));
  testing::expectKillsAtAnyMomentLeaveNoFile(writer, 100'000);
}

TEST_F(Recording, KillWhileItIsFinishedLeavesNoPartOfOne) {
  testing::expectKillsWhileFinishingLeaveNoPart(killedRecording(gif_, [this] { clearFolder(); }),
                                                30'000);
}

}  // namespace
}  // namespace pelmorin
