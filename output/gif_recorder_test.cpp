/*
 * Drives the GIF recorder with pictures from the chart or with generated noise, mostly into a
 * memory stream, then decodes the bytes and holds the images, delays and rectangles against the
 * pictures that went in. The pace table checks the timing arithmetic by itself; the tests of whole
 * recordings rest on it, since it settles which frames become images and for how long. Image sizes
 * are compared with what giflib's encoder makes of the same colour numbers. The last tests write
 * to /dev/full and /dev/null instead, for the failure report and for memory use over a long run.
 */
#include "output/gif_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <ostream>
#include <random>

#include "app/frame_loop.h"
#include "output/recording_pace.h"
#include "tests/support/gif_reader.h"
#include "tests/support/resident_pages.h"
#include "tests/support/scripted_io.h"
#include "tests/support/under_emulator.h"

namespace pelmorin {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr int framesPerTurn = 2880;

// One rate and what it must give. The hundredths are frames * 100 / rate rounded down: 7 frames at
// 60 are 11.67, so 11, and 50 frames at 50.0001 fall just short of 100, so 99.
struct PaceCase {
  const char* name;
  double asked;
  long long framesJoined;
  long long frames;      // after this many frames ...
  long long hundredths;  // ... this many whole hundredths have passed
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(const PaceCase& c, std::ostream* out) {
  *out << c.name << " (--fps " << c.asked << ")";
}

class PaceOfARecording : public ::testing::TestWithParam<PaceCase> {};

// A group is the fewest frames that last 2 hundredths: at 60 one frame is 1.67, so two are joined,
// and at 120 two are 1.67, so three are.
TEST_P(PaceOfARecording, JoinsFramesUnderTwoHundredthsAndCarriesTheRemainder) {
  const RecordingPace pace(GetParam().asked);
  EXPECT_EQ(pace.framesJoined(), GetParam().framesJoined);
  // Counting from the start of the run is what carries the remainder: at 60, frames 2, 4 and 6
  // begin at 3, 6 and 10 hundredths, so the delays between them go 3, 3, 4 and rounding never
  // piles up.
  EXPECT_EQ(pace.hundredthsBefore(GetParam().frames), GetParam().hundredths);
  EXPECT_EQ(pace.hundredthsBefore(0), 0);
}

// The rates just over 50 and 100 sit beside the exact ones because one frame more joins there: at
// 100.001 two frames last 1.99998 hundredths, which is under 2. At 1e-12 a frame is held to
// 8,640,000 hundredths, a day, so two make 17,280,000. At 1e300 no number of frames in reach would
// last 2 hundredths, so the group stops at its cap.
INSTANTIATE_TEST_SUITE_P(Paces, PaceOfARecording,
                         // clang-format off
    ::testing::Values(
        PaceCase{"thirty",                30,       1, 2880,  9600},
        PaceCase{"fiftyIsExactlyTwo",     50,       1, 3,     6},
        PaceCase{"justOverFifty",         50.0001,  2, 50,    99},
        PaceCase{"sixty",                 60,       2, 7,     11},
        PaceCase{"oneHundredIsExactlyTwo", 100,     2, 3,     3},
        PaceCase{"justOverOneHundred",    100.001,  3, 100,   99},
        PaceCase{"oneHundredTwenty",      120,      3, 9,     7},
        PaceCase{"ntsc",                  59.94,    2, 5994,  10000},
        PaceCase{"maxAssumesSixty",       infinity, 2, 60,    100},
        PaceCase{"displayDefaultAssumesSixty", 0,   2, 60,    100},
        PaceCase{"inStepWithTheSky",      0.0333,   1, 2,     6006},
        PaceCase{"aDayAtMostAFrame",      1e-12,    1, 2,     17'280'000},
        PaceCase{"absurdlyFast",          1e300,    RecordingPace::mostFramesJoined, 1000, 0}),
                         // clang-format on
                         [](const auto& test) { return std::string(test.param.name); });

// The chart's own pictures from a moment where the strip's edge stands at
// 360: the first advance frame wraps it to 1.
class ChartFrames {
 public:
  ChartFrames() : io_(9 * 3600 + 24 * 60, "03-21-2026") {
    io_.keepTones = false;
    startChart(state_, screen_, io_);
  }
  // Draws one frame and returns a reference, not a copy. Whoever needs the picture past the next
  // call must copy it, as push_back does in chartPictures() and addFrame() does for what it holds.
  const Picture& next() {
    runFrame(state_, screen_, io_);
    return screen_.picture();
  }

 private:
  testing::ScriptedIo io_;
  ChartState state_;
  Screen screen_;
};

// Element i is the chart's frame i, counted from 0 after the start, which is how the expected
// frame numbers below index it.
std::vector<Picture> chartPictures(int frames) {
  ChartFrames chart;
  std::vector<Picture> pictures;
  for (int i = 0; i < frames; ++i) pictures.push_back(chart.next());
  return pictures;
}

// A recording of `pictures` made in memory, and the bytes it left.
std::string record(const std::vector<Picture>& pictures, double framesPerSecond,
                   std::string* failure = nullptr) {
  char* buffer = nullptr;
  std::size_t size = 0;
  // The stream sets the buffer and size only when it is flushed or closed, and the buffer is
  // malloc's, left to the caller to free.
  std::FILE* memory = open_memstream(&buffer, &size);
  GifRecorder recorder;
  std::string error;
  const bool started = recorder.start(memory, framesPerSecond, error);
  EXPECT_TRUE(started) << error;
  for (const Picture& picture : pictures) recorder.addFrame(picture);
  // After a failed start, finish() is not called: it would replace the reason in the error with
  // its own, that the recording was never started.
  const bool finished = started && recorder.finish(error);
  if (failure) *failure = finished ? "" : error;
  else EXPECT_TRUE(finished) << error;
  // Closing must come before the bytes are copied, as it settles the pointer and the length;
  // finish() leaves the stream open because it belongs to the caller.
  std::fclose(memory);
  std::string bytes(buffer, size);
  std::free(buffer);
  return bytes;
}

// A run of chart frames and the images expected of it; the two lists run in parallel, one entry
// for each image.
struct JoinCase {
  const char* name;
  double framesPerSecond;
  int frames;
  std::vector<int> shown;  // the frame each image of the recording shows
  std::vector<int> delays;
};

void PrintTo(const JoinCase& c, std::ostream* out) {
  *out << c.name << " (" << c.frames << " frames at " << c.framesPerSecond << " a second)";
}

class RecordedFrames : public ::testing::TestWithParam<JoinCase> {};

TEST_P(RecordedFrames, AreThePicturesOfTheFramesKeptWithTheirDelays) {
  const JoinCase& c = GetParam();
  const std::vector<Picture> pictures = chartPictures(c.frames);
  const auto gif = testing::readGifBytes(record(pictures, c.framesPerSecond));
  ASSERT_TRUE(gif) << "the recording does not decode";
  EXPECT_EQ(gif->width, screenWidth);
  EXPECT_EQ(gif->height, screenHeight);
  EXPECT_EQ(gif->palette, std::vector<std::uint32_t>(paletteRgb.begin(), paletteRgb.end()));
  EXPECT_TRUE(gif->loopsForever);
  // This one stops the test, since the loop below indexes the expected frames by image number.
  ASSERT_EQ(gif->frames.size(), c.shown.size());
  std::vector<int> delays;
  for (std::size_t i = 0; i < gif->frames.size(); ++i) {
    const testing::GifFrame& frame = gif->frames[i];
    EXPECT_TRUE(frame.picture == pictures[c.shown[i]]) << "image " << i;
    EXPECT_FALSE(frame.localColours);
    // Each image has to stay on screen for the next to draw over; with any other disposal the
    // transparent pixels would not show the picture before.
    EXPECT_EQ(frame.disposal, DISPOSE_DO_NOT);
    delays.push_back(frame.delay);
  }
  EXPECT_EQ(delays, c.delays);
  const testing::GifFrame& first = gif->frames.front();
  EXPECT_EQ(first.width * first.height, screenWidth * screenHeight) << "the first image is whole";
  // Nothing lies under the first image, so a transparent pixel there would have no earlier colour
  // to show.
  EXPECT_EQ(first.transparent, NO_TRANSPARENT_COLOR);
}

// With 9 frames at 60 the tail runs from 13 to 15 hundredths, 2 in all, and is an image of its
// own. With 7 it runs from 10 to 11, too short, so frame 6 takes over the group that began at 6
// hundredths and lasts 5. Two frames at 120 are 1.67 hundredths, which rounds down to 1 and is
// raised to the shortest delay, 2.
INSTANTIATE_TEST_SUITE_P(
    Paces, RecordedFrames,
    // clang-format off
    ::testing::Values(
        JoinCase{"everyFrameAtThirty",        30,       7, {0, 1, 2, 3, 4, 5, 6}, {3, 3, 4, 3, 3, 4, 3}},
        JoinCase{"everySecondAtSixty",        60,       8, {1, 3, 5, 7},          {3, 3, 4, 3}},
        JoinCase{"aTailLongEnoughStaysApart", 60,       9, {1, 3, 5, 7, 8},       {3, 3, 4, 3, 2}},
        JoinCase{"aShortTailJoinsTheGroupBefore", 60,   7, {1, 3, 6},             {3, 3, 5}},
        JoinCase{"everyThirdAtOneTwenty",     120,      9, {2, 5, 8},             {2, 3, 2}},
        JoinCase{"fewerFramesThanAGroup",     120,      2, {1},                   {2}},
        JoinCase{"oneFrame",                  30,       1, {0},                   {3}},
        JoinCase{"maxAsSixty",                infinity, 8, {1, 3, 5, 7},          {3, 3, 4, 3}},
        JoinCase{"theDisplaysOwnPaceAsSixty", 0,        7, {1, 3, 6},             {3, 3, 5}}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

// Over runs of any length at paces a display may have, without restating
// the rule: the images are pictures of the run in its order, ending with its
// last; no delay is under 2; each image comes when its frame did; and the
// delays add up to the run's time.
TEST(RecordedFrames, KeepTheRunsOrderAndTimeAtAnyPace) {
  const std::vector<Picture> pictures = chartPictures(170);
  // The seed differs from run to run and is printed with a failure; putting the printed number
  // here repeats the same frame counts.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> frameCount(1, static_cast<int>(pictures.size()));
  for (const double rate : {24.0, 30.0, 50.0, 59.94, 60.0, 75.0, 120.0, 144.0, 240.0, 1000.0}) {
    for (int run = 0; run < 4; ++run) {
      const int frames = frameCount(random);
      SCOPED_TRACE("seed " + std::to_string(seed) + ": " + std::to_string(frames) + " frames at " +
                   std::to_string(rate));
      const std::vector<Picture> shown(pictures.begin(), pictures.begin() + frames);
      const auto gif = testing::readGifBytes(record(shown, rate));
      ASSERT_TRUE(gif);
      ASSERT_FALSE(gif->frames.empty());
      const long double period = 100 / static_cast<long double>(rate);  // hundredths
      const long long joined = RecordingPace(rate).framesJoined();
      long long elapsed = 0;
      int previous = -1;
      for (const testing::GifFrame& frame : gif->frames) {
        // The search starts after the last match, so an image that is out of order or repeats an
        // earlier frame finds nothing and ends at the frame count.
        int match = previous + 1;
        while (match < frames && !(shown[match] == frame.picture)) ++match;
        ASSERT_LT(match, frames) << "an image that is no later picture of the run";
        // The time already played, in units of frames: at 60 the second image starts at 3
        // hundredths, 1.8 frames in, and shows frame 3.
        const long double started = elapsed / period;  // in frames
        EXPECT_LE(started, match + 1) << "shown before its frame came";
        // A short tail makes a group of up to twice the usual, and its start
        // is rounded down by up to a hundredth.
        EXPECT_GE(started, match - 2 * joined - 1 / period) << "shown long after its frame came";
        EXPECT_GE(frame.delay, 2);
        elapsed += frame.delay;
        previous = match;
      }
      EXPECT_EQ(previous, frames - 1) << "the last picture is not the last image";
      const long double runTime = frames * period;
      // Rounding down loses less than a hundredth over the whole run, however many images it has.
      // A run under 2 hundredths is a single image raised to 2, so its error can be larger: one
      // frame at 1000 a second lasts 0.1.
      if (runTime >= 2) {
        EXPECT_LE(std::fabs(elapsed - runTime), 1);
      } else {
        EXPECT_EQ(elapsed, 2);
      }
    }
  }
}

// Pictures that differ from a first one by a change of their own.
struct ChangeCase {
  const char* name;
  std::function<void(Picture&)> change;
  int left, top, width, height;  // the rectangle the change needs
  bool transparent;              // whether the unchanged pixels in it can be
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

// The fixed seed gives the same picture at each call, and the engine's raw numbers are set by the
// C++ standard, where a distribution's would vary with the library. The expected rectangles and
// colours can rely on that.
Picture noise(unsigned colours = 16) {
  Picture picture;
  std::mt19937 random(7);
  for (auto& pixel : picture.pixels) pixel = static_cast<std::uint8_t>(random() % colours);
  return picture;
}

class OneChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(OneChange, StoresOnlyItsRectangleWithTheUnchangedPixelsTransparent) {
  const ChangeCase& c = GetParam();
  const Picture before = noise();
  Picture after = before;
  c.change(after);
  // At 30 a second no frames are joined, so the first image is the picture before and the second
  // the change.
  const auto gif = testing::readGifBytes(record({before, after}, 30));
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 2u);
  EXPECT_TRUE(gif->frames[0].picture == before);
  const testing::GifFrame& frame = gif->frames[1];
  EXPECT_TRUE(frame.picture == after);
  EXPECT_EQ(frame.left, c.left);
  EXPECT_EQ(frame.top, c.top);
  EXPECT_EQ(frame.width, c.width);
  EXPECT_EQ(frame.height, c.height);
  EXPECT_EQ(frame.transparent != NO_TRANSPARENT_COLOR, c.transparent);
  if (!c.transparent) return;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const int px = frame.left + x, py = frame.top + y;
      const bool same = before.at(px, py) == after.at(px, py);
      // The raster holds the rectangle alone, so a row is as wide as the image and not as the
      // screen.
      const int stored = frame.raster[static_cast<std::size_t>(y) * frame.width + x];
      // This holds in both directions: a changed pixel stored under the transparent number would
      // go on showing its old colour, and an unchanged one stored as a colour would break up the
      // runs that pack well.
      EXPECT_EQ(stored == frame.transparent, same) << "at " << px << ", " << py;
      if (!same) {
        ASSERT_EQ(stored, after.at(px, py));
      }
    }
}

// Nothing is clipped, so the box must lie inside the picture.
void fill(Picture& picture, int left, int top, int width, int height, int colour) {
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) picture.at(x, y) = static_cast<std::uint8_t>(colour);
}

// The rectangle takes in both ends: dots at columns 3 and 600 and rows 10 and 190 need 598 by 181.
// An unchanged picture still gives one pixel at the corner, as an image cannot be empty. In the
// filled boxes, noise that already had the new colour counts as unchanged and comes out
// transparent.
INSTANTIATE_TEST_SUITE_P(
    Changes, OneChange,
    // clang-format off
    ::testing::Values(
        ChangeCase{"aBox", [](Picture& p) { fill(p, 100, 20, 50, 40, 5); }, 100, 20, 50, 40, true},
        ChangeCase{"twoDotsFarApart", [](Picture& p) {
                     // One more, modulo 16, always differs from the old colour and stays within
                     // the palette.
                     p.at(3, 190) = static_cast<std::uint8_t>((p.at(3, 190) + 1) % 16);
                     p.at(600, 10) = static_cast<std::uint8_t>((p.at(600, 10) + 1) % 16);
                   }, 3, 10, 598, 181, true},
        ChangeCase{"theLastPixel", [](Picture& p) { p.at(639, 199) ^= 1; }, 639, 199, 1, 1, true},
        ChangeCase{"nothingIsOnePixel", [](Picture&) {}, 0, 0, 1, 1, true},
        ChangeCase{"everyColourChangedLeavesNoneForTransparency", [](Picture& p) {
                     for (int c = 0; c < 16; ++c) {
                       p.at(200 + c, 50) = static_cast<std::uint8_t>(c);
                       // The second row holds the colours in reverse, so a colour that the noise
                       // already had at its place in the first row gets another chance to count as
                       // a change.
                       p.at(215 - c, 51) = static_cast<std::uint8_t>(c);
                     }
                   }, 200, 50, 16, 2, false},
        ChangeCase{"theWholeScreen", [](Picture& p) { fill(p, 0, 0, screenWidth, screenHeight, 9); },
                   0, 0, screenWidth, screenHeight, true}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

// The bytes giflib's own encoder makes of an image's colour numbers at the
// same minimum code size: what the recorder's codes are held to.
std::size_t giflibCodeBytes(const testing::GifFrame& image, int minimumBits) {
  std::string bytes;
  // giflib takes a plain function pointer, so the lambda can capture nothing and reaches the
  // string through UserData. Returning the count reports the whole piece as written.
  const OutputFunc append = [](GifFileType* gif, const GifByteType* data, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), count);
    return count;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, append, &error);
  if (gif == nullptr) return 0;
  // giflib derives the minimum code size from the number of colours in the map, 8 giving 3 bits,
  // so the map's size matters here and its colours do not.
  ColorMapObject* colours = GifMakeMapObject(1 << minimumBits, nullptr);
  bool written = colours != nullptr &&
                 EGifPutScreenDesc(gif, image.width, image.height, 8, 0, colours) == GIF_OK &&
                 EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
  for (int y = 0; y < image.height && written; ++y) {
    // EGifPutLine() takes a pointer to pixels it may alter, so it gets a copy of the row.
    std::vector<GifPixelType> row(image.raster.begin() + y * image.width,
                                  image.raster.begin() + (y + 1) * image.width);
    written = EGifPutLine(gif, row.data(), image.width) == GIF_OK;
  }
  GifFreeMapObject(colours);
  // Closing writes the GIF's end through the callback and frees the handle, so the bytes are
  // complete only after it.
  EGifCloseFile(gif, &error);
  const auto images = testing::imageCodes(bytes);
  // A failure gives 0, which no real image can match, so the comparison fails instead of passing
  // unnoticed.
  return written && images.size() == 1 ? images[0].bytes : 0;
}

struct CodeSizeCase {
  const char* name;
  unsigned colours;  // of the first picture's noise
  std::function<void(Picture&)> change;
  // The fewest bits that hold the highest number in use, the transparent one included, and never
  // under 2.
  int firstBits, changeBits;  // the images' minimum code sizes
};

void PrintTo(const CodeSizeCase& c, std::ostream* out) { *out << c.name; }

class CodeSizes : public ::testing::TestWithParam<CodeSizeCase> {};

TEST_P(CodeSizes, FitTheColourNumbersOfEachImageAndPackAtLeastAsTightlyAsGiflib) {
  const CodeSizeCase& c = GetParam();
  const Picture before = noise(c.colours);
  Picture after = before;
  c.change(after);
  const std::string bytes = record({before, after}, 30);
  const auto gif = testing::readGifBytes(bytes);
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 2u);
  EXPECT_TRUE(gif->frames[0].picture == before);
  EXPECT_TRUE(gif->frames[1].picture == after);
  const auto codes = testing::imageCodes(bytes);
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0].minimumBits, c.firstBits);
  EXPECT_EQ(codes[1].minimumBits, c.changeBits);
  for (int i = 0; i < 2; ++i) {
    EXPECT_LE(codes[i].bytes, giflibCodeBytes(gif->frames[i], codes[i].minimumBits))
        << "image " << i;
  }
}

// Colour 4 alone leaves 0 free for transparency, so the highest number is 4 and needs 3 bits.
// Where 0 to 3 are all painted, 4 is the lowest one free and 3 bits still do; taking 15 would cost
// a fourth. A change to colour 1 needs one bit but gets the minimum of 2.
INSTANTIATE_TEST_SUITE_P(
    Images, CodeSizes,
    // clang-format off
    ::testing::Values(
        // The whole first picture, 128,000 pixels of noise, fills the
        // dictionary many times over: at each width it is cleared and grows anew.
        CodeSizeCase{"fourColoursAllTheWay", 4,  [](Picture& p) { fill(p, 10, 10, 30, 5, 1); }, 2, 2},
        CodeSizeCase{"eightColours",         8,  [](Picture& p) { fill(p, 10, 10, 30, 5, 3); }, 3, 2},
        CodeSizeCase{"colourFourNeedsThree", 16, [](Picture& p) { fill(p, 10, 10, 30, 5, 4); }, 4, 3},
        CodeSizeCase{"colourEightNeedsFour", 16, [](Picture& p) { fill(p, 10, 10, 30, 5, 8); }, 4, 4},
        CodeSizeCase{"theLowestFreeNumberIsTransparent", 16, [](Picture& p) {
                       for (int colour = 0; colour < 4; ++colour) fill(p, 100 + 9 * colour, 50, 8, 8, colour);
                     }, 4, 3},
        CodeSizeCase{"aWholeScreenOfOneColour", 16, [](Picture& p) {
                       fill(p, 0, 0, screenWidth, screenHeight, 2);
                     }, 4, 2}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

// Where every colour is among the changes, none is left to mark the pixels
// that stay: those between the changes are stored as they are, the bright
// ones (8 to 15) among them.
TEST(RecordedFrames, EveryColourChangedKeepsThePixelsBetweenAsTheyAre) {
  const Picture before = noise(16);
  Picture after = before;
  int x = 100;
  // Each colour goes to a pixel that held another, and the column moves on after each, so all 16
  // really are changes and none overwrites another.
  for (int colour = 0; colour < 16; ++colour, ++x) {
    while (before.at(x, 20) == colour) ++x;
    after.at(x, 20) = static_cast<std::uint8_t>(colour);
  }
  // This distant change stretches the rectangle down to row 150, which brings in many pixels that
  // stay as they were.
  after.at(400, 150) = static_cast<std::uint8_t>((before.at(400, 150) + 1) % 16);
  const auto gif = testing::readGifBytes(record({before, after}, 30));
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames.size(), 2u);
  EXPECT_TRUE(gif->frames[0].picture == before);
  EXPECT_TRUE(gif->frames[1].picture == after);
}

TEST(SlowPace, SplitsADelayLongerThanAGifCanHoldIntoUnchangedImages) {
  const std::vector<Picture> pictures = chartPictures(3);
  // 100,000 splits into 65,535 and 34,465. 65,536 would leave a piece of 1, under the shortest
  // delay, so the first piece gives up 2 and the split is 65,533 and 3. 65,537 leaves exactly 2
  // and needs no such shift.
  const struct {
    double rate;
    long long perFrame;  // hundredths
  } paces[] = {{0.001, 100'000}, {100.0 / 65536, 65'536}, {100.0 / 65537, 65'537}};
  for (const auto& pace : paces) {
    SCOPED_TRACE(std::to_string(pace.perFrame) + " hundredths a frame");
    const auto gif = testing::readGifBytes(record(pictures, pace.rate));
    ASSERT_TRUE(gif);
    long long total = 0;
    int frame = -1;
    long long shownFor = 0;
    for (const testing::GifFrame& image : gif->frames) {
      EXPECT_GE(image.delay, 2);
      EXPECT_LE(image.delay, GifRecorder::longestDelay);
      // An image equal to the next picture begins that frame, and the time gathered for the one
      // before is then checked; the limit of 2 keeps the index within the three pictures.
      if (frame < 2 && image.picture == pictures[frame + 1]) {
        if (frame >= 0) {
          EXPECT_EQ(shownFor, pace.perFrame) << "frame " << frame;
        }
        ++frame;
        shownFor = 0;
      } else {
        EXPECT_EQ(image.width * image.height, 1) << "a piece of a long delay changes nothing";
      }
      ASSERT_GE(frame, 0);
      EXPECT_TRUE(image.picture == pictures[frame]);
      shownFor += image.delay;
      total += image.delay;
    }
    EXPECT_EQ(frame, 2);
    // The last frame has no successor to trigger the check in the loop, so its length is covered
    // by the total.
    EXPECT_EQ(total, 3 * pace.perFrame);
  }
}

TEST(WriteFailure, IsReportedWhenTheRecordingEnds) {
  // Linux's /dev/full opens normally and fails each write with ENOSPC, so the error appears only
  // once buffered bytes are passed on.
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  GifRecorder recorder;
  std::string error;
  // The header is 80 bytes, well within the stream's buffer, so no write reaches the device yet.
  ASSERT_TRUE(recorder.start(full, 30, error)) << "the header waits in the buffer";
  ChartFrames chart;
  for (int i = 0; i < 20; ++i) recorder.addFrame(chart.next());
  EXPECT_FALSE(recorder.finish(error));
  // The recorder keeps the first failure and drops the frames after it, so the system's own text
  // for ENOSPC is still there at the end.
  EXPECT_EQ(error, "No space left on device");
  std::fclose(full);
}

using testing::residentPages;
using testing::residentPagesAreExact;

TEST(LongRecording, EncodesAsFramesComeInFlatMemory) {
  // A memory stream would grow with the recording and hide what the recorder itself holds.
  std::FILE* sink = std::fopen("/dev/null", "wb");
  ASSERT_NE(sink, nullptr);
  GifRecorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.start(sink, 30, error)) << error;
  ChartFrames chart;
  // A turn drawn first pages in all of the chart's own code and data.
  for (int frame = 0; frame < framesPerTurn; ++frame) chart.next();
  // These frames go through the recorder before the count, so that its buffers have grown to their
  // working size.
  for (int frame = 0; frame < 300; ++frame) recorder.addFrame(chart.next());
  residentPages();  // the first reading faults in the reading code's own pages
  const long pagesBefore = residentPages();
  for (int frame = 0; frame < framesPerTurn; ++frame) recorder.addFrame(chart.next());
  const long pagesAfter = residentPages();
  // Finishing comes after the second reading, so the pages counted are those of a recording still
  // under way.
  EXPECT_TRUE(recorder.finish(error)) << error;
  std::fclose(sink);
  // Under an emulator its own translated code and buffers share the count: a
  // few pages, where a leak of even 100 bytes a frame would be 70 over a turn.
  const long slack = testing::underEmulator() ? 64 : 0;
  if (residentPagesAreExact) {
    EXPECT_LE(pagesAfter, pagesBefore + slack) << "resident pages grew over a turn";
  }
}

}  // namespace
}  // namespace pelmorin
