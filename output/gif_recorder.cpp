/*
 * Turns a run of pictures into a looping GIF through giflib, writing as it goes. start() writes
 * the header, addFrame() gathers frames into groups and holds back the last whole group, and
 * finish() decides what becomes of the unfinished group before it closes the GIF. Both hand groups
 * to writeFrame(), which turns frame numbers into delays, and putImage() then stores what differs
 * from canvas_. The first failure stays in failure_ and stops all later images until finish()
 * reports it.
 */
#include "output/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pelmorin {
namespace {

// A pixel of the rectangle that is the same as in the frame before.
constexpr unsigned char unchanged = 16;

// The defaults describe one pixel in the top left corner, which is what changedRectangle() returns
// for equal pictures.
struct Rectangle {
  int left = 0, top = 0, width = 1, height = 1;
};

bool sameRow(const Picture& a, const Picture& b, int y) {
  return std::memcmp(&a.pixels[y * screenWidth], &b.pixels[y * screenWidth], screenWidth) == 0;
}

// The smallest rectangle that holds every pixel where the pictures differ;
// one pixel in the corner where none does, since an image is never empty.
Rectangle changedRectangle(const Picture& before, const Picture& after) {
  int top = 0;
  while (top < screenHeight && sameRow(before, after, top)) ++top;
  // Equal pictures leave here. Past this point row `top` is known to differ, so the search for
  // `bottom` needs no bound of its own: it stops there at the latest.
  if (top == screenHeight) return {};
  int bottom = screenHeight - 1;
  while (sameRow(before, after, bottom)) --bottom;
  // Both start beyond the opposite edge, so the first row with a change sets them. Each row is
  // then searched only outside the span found so far. With changes at (600, 10) and (3, 190), row
  // 10 sets both to 600, row 190 moves `left` to 3, and the result is 3, 10, 598, 181.
  int left = screenWidth, right = -1;
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* was = &before.pixels[y * screenWidth];
    const std::uint8_t* is = &after.pixels[y * screenWidth];
    int x = 0;
    while (x < left && was[x] == is[x]) ++x;
    left = std::min(left, x);
    x = screenWidth - 1;
    while (x > right && was[x] == is[x]) --x;
    right = std::max(right, x);
  }
  // The edges are inclusive, hence the + 1.
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

bool GifRecorder::start(std::FILE* file, double framesPerSecond, std::string& error) {
  // Ends a recording still under way. It has to come before file_ is set, because abandon() clears
  // file_.
  abandon();
  file_ = file;
  pace_ = RecordingPace(framesPerSecond);
  framesAdded_ = 0;
  anyImage_ = false;
  holding_ = false;
  failure_.clear();
  writeErrno_ = 0;
  // Room for the largest rectangle, 640 x 200 = 128000 pixels, so putImage() never has to enlarge
  // it.
  line_.resize(static_cast<std::size_t>(screenWidth) * screenHeight);

  int openError = 0;
  // `this` becomes the UserData that writeBytes() reads back. The header goes out through that
  // callback, so file_ must already be set.
  gif_ = EGifOpen(this, writeBytes, &openError);
  if (gif_ == nullptr) {
    error = GifErrorString(openError);
    return false;
  }
  EGifSetGifVersion(gif_, true);  // for the delays, the transparency and the loop
  // giflib accepts only a power of two as the number of colours and returns null for others.
  ColorMapObject* colours = GifMakeMapObject(static_cast<int>(paletteRgb.size()), nullptr);
  if (colours == nullptr) {
    error = GifErrorString(E_GIF_ERR_NOT_ENOUGH_MEM);
    abandon();
    return false;
  }
  // An entry is 0xRRGGBB; the casts keep the low eight bits, so 0xAA5500 becomes AA, 55, 00.
  for (std::size_t i = 0; i < paletteRgb.size(); ++i)
    colours->Colors[i] = {static_cast<GifByteType>(paletteRgb[i] >> 16),
                          static_cast<GifByteType>(paletteRgb[i] >> 8),
                          static_cast<GifByteType>(paletteRgb[i])};
  bool written = EGifPutScreenDesc(gif_, screenWidth, screenHeight, 8, 0, colours) == GIF_OK;
  GifFreeMapObject(colours);
  // The application block that browsers read as "loop forever" (count 0).
  static const GifByteType loopName[] = "NETSCAPE2.0";
  // The sub-block's number, 1, then the loop count as low and high byte.
  static const GifByteType loopForever[] = {1, 0, 0};
  // The chain stops at the first call that fails, so gif_->Error below belongs to that call. 11 is
  // the length of the name without its closing zero.
  written = written && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
            EGifPutExtensionBlock(gif_, 11, loopName) == GIF_OK &&
            EGifPutExtensionBlock(gif_, sizeof loopForever, loopForever) == GIF_OK &&
            EGifPutExtensionTrailer(gif_) == GIF_OK;
  if (!written) {
    // The error is read before abandon() frees gif_.
    noteFailure(gif_->Error);
    error = failure_;
    abandon();
    return false;
  }
  return true;
}

void GifRecorder::addFrame(const Picture& picture) {
  // Counted even when the frame is dropped, so framesAdded() tells what was shown and not what was
  // written.
  const long long frame = framesAdded_++;
  if (gif_ == nullptr || !failure_.empty()) return;
  const long long joined = pace_.framesJoined();
  // With two frames joined, frame 0 only fills latest_, and frame 1 completes a group that starts
  // at frame 0. When frame 3 completes the next group, frame 1's picture is written for frames 0
  // to 2, the end excluded.
  if ((frame + 1) % joined != 0) {
    latest_ = picture;
    return;
  }
  // Only now is the held group's length certain, since a whole group follows it and no short tail
  // can join it any more.
  if (holding_) writeFrame(held_.picture, held_.firstFrame, held_.firstFrame + joined);
  held_.picture = picture;
  held_.firstFrame = frame + 1 - joined;
  holding_ = true;
}

bool GifRecorder::finish(std::string& error) {
  if (gif_ == nullptr) {
    error = "the recording was never started";
    return false;
  }
  const long long frames = framesAdded_;
  if (frames == 0 && failure_.empty()) failure_ = "no frame was shown";
  // The first frame of the unfinished group, or `frames` when there is none: 7 frames in twos give
  // 6.
  const long long tailStart = frames - frames % pace_.framesJoined();
  if (!failure_.empty()) {
  } else if (tailStart == frames) {
    // At least one frame came and the last group is whole, so a group is held.
    writeFrame(held_.picture, held_.firstFrame, frames);
  } else if (!holding_) {
    // The run was shorter than one group, so nothing has been written yet.
    writeFrame(latest_, 0, frames);
  } else if (pace_.hundredthsBefore(frames) - pace_.hundredthsBefore(tailStart) >=
             RecordingPace::shortestDelay) {
    // At 60 a second, 9 frames leave a tail from 13 to 15 hundredths, long enough to stand alone.
    // 7 frames leave 10 to 11, too short, and take the branch below.
    writeFrame(held_.picture, held_.firstFrame, tailStart);
    writeFrame(latest_, tailStart, frames);
  } else {
    // Too short a tail for a frame of its own: its last picture stands for
    // the group before it as well.
    writeFrame(latest_, held_.firstFrame, frames);
  }
  holding_ = false;
  int closeError = 0;
  // Closing writes the GIF's last byte through writeBytes(), so file_ may be cleared only
  // afterwards.
  if (EGifCloseFile(gif_, &closeError) != GIF_OK) noteFailure(closeError);
  gif_ = nullptr;
  // Bytes may still wait in the stream's buffer, so a full disk may show only here.
  if (failure_.empty() && std::fflush(file_) != 0) failure_ = std::strerror(errno ? errno : EIO);
  file_ = nullptr;
  if (failure_.empty()) return true;
  error = failure_;
  return false;
}

void GifRecorder::writeFrame(const Picture& picture, long long firstFrame, long long endFrame) {
  // The difference of two running totals, not a rounded length, so fractions are not lost: at 30 a
  // second the totals 3, 6, 10 give delays of 3, 3, 4.
  long long delay = std::max(pace_.hundredthsBefore(endFrame) - pace_.hundredthsBefore(firstFrame),
                             RecordingPace::shortestDelay);
  // The same picture again changes nothing, so each later piece of a long
  // delay is one unchanged pixel.
  while (delay > 0) {
    long long piece = std::min(delay, longestDelay);
    // Keeps the last piece from falling under the shortest delay. 65536 would split into 65535 and
    // 1, so it becomes 65533 and 3; 65537 splits into 65535 and 2 as it stands.
    if (delay - piece > 0 && delay - piece < RecordingPace::shortestDelay)
      piece -= RecordingPace::shortestDelay;
    putImage(picture, piece);
    delay -= piece;
  }
}

void GifRecorder::putImage(const Picture& picture, long long delay) {
  if (!failure_.empty()) return;
  const Rectangle r =
      anyImage_ ? changedRectangle(canvas_, picture) : Rectangle{0, 0, screenWidth, screenHeight};
  // The rectangle's pixels, and the colours its changed pixels need.
  unsigned used = 0;
  // Rows are packed at the rectangle's width, not the screen's. `used` has one bit for each colour
  // that a changed pixel takes.
  unsigned char* out = line_.data();
  for (int y = r.top; y < r.top + r.height; ++y) {
    const std::uint8_t* was = &canvas_.pixels[y * screenWidth + r.left];
    const std::uint8_t* is = &picture.pixels[y * screenWidth + r.left];
    for (int x = 0; x < r.width; ++x) {
      // The mask keeps colours within 0 to 15, so none can be mistaken for the mark 16.
      const unsigned char colour = is[x] & 15;
      const bool same = anyImage_ && was[x] == is[x];
      out[x] = same ? unchanged : colour;
      used |= same ? 0u : 1u << colour;
    }
    out += r.width;
  }
  // The unchanged pixels take a colour number no changed one uses, made
  // transparent; runs of them are what an LZW code packs best.
  int transparent = NO_TRANSPARENT_COLOR;
  // Skipped for the first image, which has nothing beneath it to show through. For a box of colour
  // 5 alone, only bit 5 is set and 15 is taken.
  for (int colour = 15; colour >= 0 && anyImage_; --colour) {
    if ((used >> colour & 1) == 0) {
      transparent = colour;
      break;
    }
  }
  const std::size_t count = static_cast<std::size_t>(r.width) * r.height;
  // A second pass, because the free colour is known only once the whole rectangle has been read.
  for (std::size_t i = 0; i < count; ++i) {
    if (line_[i] != unchanged) continue;
    if (transparent != NO_TRANSPARENT_COLOR) {
      line_[i] = static_cast<unsigned char>(transparent);
    } else {
      // Every colour changed somewhere: the old pixel is written as it is.
      const int x = r.left + static_cast<int>(i % r.width),
                y = r.top + static_cast<int>(i / r.width);
      line_[i] = canvas_.at(x, y) & 15;
    }
  }

  GraphicsControlBlock control{};
  // Each image must stay in place, as the transparent pixels of the next show what lies beneath.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = static_cast<int>(delay);
  control.TransparentColor = transparent;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  // The control block applies to the image that follows it, so it goes first.
  bool written =
      EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK &&
      EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, nullptr) == GIF_OK;
  for (int row = 0; row < r.height && written; ++row)
    written = EGifPutLine(gif_, &line_[static_cast<std::size_t>(row) * r.width], r.width) == GIF_OK;
  if (!written) {
    noteFailure(gif_->Error);
    return;
  }
  // Only after every row is written does canvas_ take the change. Outside the rectangle it already
  // equals the picture.
  for (int y = r.top; y < r.top + r.height; ++y)
    std::memcpy(&canvas_.pixels[y * screenWidth + r.left],
                &picture.pixels[y * screenWidth + r.left], r.width);
  anyImage_ = true;
}

// The first failure wins. A system error noted by writeBytes() is preferred to giflib's own
// message, which can say only that a write failed.
void GifRecorder::noteFailure(int gifError) {
  if (!failure_.empty()) return;
  if (writeErrno_ != 0) failure_ = std::strerror(writeErrno_);
  else failure_ = GifErrorString(gifError);
}

// Does nothing when no GIF is open, so it may follow finish() or an earlier abandon().
void GifRecorder::abandon() {
  if (gif_ == nullptr) return;
  file_ = nullptr;  // the GIF's end is not written to a file given up
  int closeError = 0;
  EGifCloseFile(gif_, &closeError);
  gif_ = nullptr;
}

int GifRecorder::writeBytes(GifFileType* gif, const unsigned char* bytes, int count) {
  auto* self = static_cast<GifRecorder*>(gif->UserData);
  // After abandon() the bytes are reported as written but go nowhere, so that giflib can close
  // normally.
  if (self->file_ == nullptr) return count;
  const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(count), self->file_);
  // Keeps the first error; EIO stands in when a short write leaves errno at 0.
  if (written != static_cast<std::size_t>(count) && self->writeErrno_ == 0)
    self->writeErrno_ = errno ? errno : EIO;
  return static_cast<int>(written);
}

}  // namespace pelmorin
