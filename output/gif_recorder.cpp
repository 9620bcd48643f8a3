#include "output/gif_recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pelmorin {
namespace {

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

template <std::size_t n>
void putBytes(std::vector<unsigned char>& out, const unsigned char (&bytes)[n]) {
  for (const unsigned char byte : bytes) out.push_back(byte);
}

void putShort(std::vector<unsigned char>& out, int value) {
  out.push_back(static_cast<unsigned char>(value & 255));
  out.push_back(static_cast<unsigned char>(value >> 8 & 255));
}

constexpr int mostCodes = 4096;  // GIF's 12-bit codes
constexpr int rowOfCodes = 16;   // a string's longer strings, by their last colour

// The codes, packed from the lowest bit up into sub-blocks of 255 bytes at
// most, as a GIF's image data is.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<unsigned char>& out) : out_(out) { startBlock(); }
  void put(unsigned code, int width) {
    bits_ |= static_cast<std::uint64_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      putByte(static_cast<unsigned char>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  void end() {
    if (count_ > 0) putByte(static_cast<unsigned char>(bits_));
    if (out_.size() - block_ == 1) out_.pop_back();  // no empty sub-block before the end
    else out_[block_] = static_cast<unsigned char>(out_.size() - block_ - 1);
    out_.push_back(0);
  }

 private:
  void startBlock() {
    block_ = out_.size();
    out_.push_back(0);
  }
  void putByte(unsigned char byte) {
    out_.push_back(byte);
    if (out_.size() - block_ == 256) {
      out_[block_] = 255;
      startBlock();
    }
  }
  std::vector<unsigned char>& out_;
  std::size_t block_ = 0;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

// The LZW data of `count` colour numbers, all under 2^minimumBits: at each
// code the longest string the dictionary holds, the dictionary growing as a
// decoder's does, cleared when it is full.
void appendLzw(const unsigned char* pixels, std::size_t count, int minimumBits,
               std::vector<std::uint16_t>& strings,  // empty, and left so
               std::vector<unsigned char>& out) {
  const unsigned clear = 1u << minimumBits, endCode = clear + 1;
  out.push_back(static_cast<unsigned char>(minimumBits));
  CodeWriter writer(out);
  int width = minimumBits + 1;
  unsigned next = clear + 2;
  writer.put(clear, width);
  unsigned string = pixels[0];
  for (std::size_t at = 1; at < count; ++at) {
    std::uint16_t& longer = strings[static_cast<std::size_t>(string) * rowOfCodes + pixels[at]];
    if (longer != 0) {
      string = longer;
      continue;
    }
    writer.put(string, width);
    // A decoder adds the string it now knows on reading the next code, which
    // it reads a bit wider once its dictionary fills the width. At 4,095
    // strings both start again, where giflib's encoder does, for the
    // strictest decoders.
    if (next == 1u << width) ++width;
    if (next == mostCodes - 1) {
      writer.put(clear, width);
      std::fill_n(strings.begin(), static_cast<std::size_t>(next) * rowOfCodes, 0);
      width = minimumBits + 1;
      next = clear + 2;
    } else {
      longer = static_cast<std::uint16_t>(next++);
    }
    string = pixels[at];
  }
  writer.put(string, width);
  if (next == 1u << width) ++width;
  writer.put(endCode, width);
  writer.end();
  std::fill_n(strings.begin(), static_cast<std::size_t>(next) * rowOfCodes, 0);
}

}  // namespace

bool GifRecorder::start(std::FILE* file, double framesPerSecond, std::string& error) {
  abandon();
  file_ = file;
  pace_ = RecordingPace(framesPerSecond);
  framesAdded_ = 0;
  anyImage_ = false;
  holding_ = false;
  failure_.clear();
  started_ = true;
  const std::size_t pixels = static_cast<std::size_t>(screenWidth) * screenHeight;
  numbers_.resize(pixels);
  strings_.assign(static_cast<std::size_t>(mostCodes) * rowOfCodes, 0);

  // GIF89a, for the delays, the transparency and the loop; the 16 colours as
  // the one table, of 8 bits a primary.
  static const unsigned char version[] = {'G', 'I', 'F', '8', '9', 'a'};
  bytes_.clear();
  putBytes(bytes_, version);
  putShort(bytes_, screenWidth);
  putShort(bytes_, screenHeight);
  static_assert(paletteRgb.size() == 16);
  bytes_.push_back(0x80 | 7 << 4 | 3);  // a table of 2^(3+1) colours
  bytes_.push_back(0);                  // the background, colour 0
  bytes_.push_back(0);                  // square pixels, as far as a GIF knows
  for (const std::uint32_t rgb : paletteRgb)
    for (const int shift : {16, 8, 0}) bytes_.push_back(static_cast<unsigned char>(rgb >> shift));
  // The application block that browsers read as "loop forever" (count 0).
  static const unsigned char loop[] = {0x21, 0xff, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                       'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
  putBytes(bytes_, loop);
  write(bytes_);
  if (!failure_.empty()) {
    error = failure_;
    abandon();
    return false;
  }
  return true;
}

void GifRecorder::addFrame(const Picture& picture) {
  const long long frame = framesAdded_++;
  if (!started_ || !failure_.empty()) return;
  const long long joined = pace_.framesJoined();
  if ((frame + 1) % joined != 0) {
    latest_ = picture;
    return;
  }
  if (holding_) writeFrame(held_.picture, held_.firstFrame, held_.firstFrame + joined);
  held_.picture = picture;
  held_.firstFrame = frame + 1 - joined;
  holding_ = true;
}

bool GifRecorder::finish(std::string& error) {
  if (!started_) {
    error = "the recording was never started";
    return false;
  }
  const long long frames = framesAdded_;
  if (frames == 0 && failure_.empty()) failure_ = "no frame was shown";
  const long long tailStart = frames - frames % pace_.framesJoined();
  if (!failure_.empty()) {
  } else if (tailStart == frames) {
    writeFrame(held_.picture, held_.firstFrame, frames);
  } else if (!holding_) {
    writeFrame(latest_, 0, frames);
  } else if (pace_.hundredthsBefore(frames) - pace_.hundredthsBefore(tailStart) >=
             RecordingPace::shortestDelay) {
    writeFrame(held_.picture, held_.firstFrame, tailStart);
    writeFrame(latest_, tailStart, frames);
  } else {
    // Too short a tail for a frame of its own: its last picture stands for
    // the group before it as well.
    writeFrame(latest_, held_.firstFrame, frames);
  }
  holding_ = false;
  bytes_.assign(1, 0x3b);  // the GIF's end
  write(bytes_);
  started_ = false;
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
  // The colours the changed pixels need.
  unsigned used = 0;
  for (int y = r.top; y < r.top + r.height; ++y) {
    const std::uint8_t* was = &canvas_.pixels[y * screenWidth + r.left];
    const std::uint8_t* is = &picture.pixels[y * screenWidth + r.left];
    for (int x = 0; x < r.width; ++x)
      used |= anyImage_ && was[x] == is[x] ? 0u : 1u << (is[x] & 15);
  }
  // The unchanged pixels may take a colour number no changed one uses, made
  // transparent: the lowest, so that the codes start as narrow as they can.
  int transparent = -1;
  if (anyImage_)
    for (int colour = 0; colour < 16 && transparent < 0; ++colour)
      if ((used >> colour & 1) == 0) transparent = colour;
  const unsigned numbers = used | (transparent >= 0 ? 1u << transparent : 0u);
  int highest = 15;
  while (highest > 0 && (numbers >> highest & 1) == 0) --highest;
  int minimumBits = 2;
  while (highest >> minimumBits != 0) ++minimumBits;
  // The rectangle's pixels: an unchanged one transparent, runs of which
  // are what an LZW code packs best, unless every colour changed somewhere.
  unsigned char* out = numbers_.data();
  for (int y = r.top; y < r.top + r.height; ++y) {
    const std::uint8_t* was = &canvas_.pixels[y * screenWidth + r.left];
    const std::uint8_t* is = &picture.pixels[y * screenWidth + r.left];
    for (int x = 0; x < r.width; ++x)
      out[x] = transparent >= 0 && was[x] == is[x] ? static_cast<unsigned char>(transparent)
                                                   : static_cast<unsigned char>(is[x] & 15);
    out += r.width;
  }

  bytes_.clear();
  // The graphic control block: the delay, drawn over what is shown, and the
  // transparent colour if any.
  static const unsigned char control[] = {0x21, 0xf9, 4};
  putBytes(bytes_, control);
  bytes_.push_back(static_cast<unsigned char>(1 << 2 | (transparent >= 0 ? 1 : 0)));
  putShort(bytes_, static_cast<int>(delay));
  bytes_.push_back(static_cast<unsigned char>(transparent >= 0 ? transparent : 0));
  bytes_.push_back(0);
  bytes_.push_back(0x2c);
  for (const int value : {r.left, r.top, r.width, r.height}) putShort(bytes_, value);
  bytes_.push_back(0);  // the one colour table, not interlaced
  appendLzw(numbers_.data(), static_cast<std::size_t>(r.width) * r.height, minimumBits, strings_,
            bytes_);
  write(bytes_);
  if (!failure_.empty()) return;
  for (int y = r.top; y < r.top + r.height; ++y)
    std::memcpy(&canvas_.pixels[y * screenWidth + r.left],
                &picture.pixels[y * screenWidth + r.left], r.width);
  anyImage_ = true;
}

void GifRecorder::write(const std::vector<unsigned char>& bytes) {
  if (!failure_.empty() || file_ == nullptr) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    failure_ = std::strerror(errno ? errno : EIO);
}

void GifRecorder::abandon() {
  started_ = false;
  file_ = nullptr;  // nothing more is written to a file given up
}

}  // namespace pelmorin
