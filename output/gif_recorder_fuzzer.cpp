// Any run of pictures at any pace: the input gives the pace and then, frame
// by frame, boxes of colour painted over the picture before. The recording
// always decodes, its images are pictures of the run in its order, the last
// one is the run's last, and no delay is under 2 hundredths.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "output/gif_recorder.h"
#include "tests/support/gif_reader.h"

namespace pelmorin {
namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  unsigned next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace
}  // namespace pelmorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmorin;
  Input input(data, size);
  // From a frame a minute to a thousand a second, and max.
  const unsigned paceByte = input.next();
  const double rate = paceByte == 255 ? 1.0 / 0 : 1.0 / 60 + paceByte * 4.0;

  std::vector<Picture> run;
  Picture picture{};
  while (!input.empty() && run.size() < 40) {
    const unsigned boxes = input.next() % 4;
    for (unsigned b = 0; b < boxes; ++b) {
      const int left = static_cast<int>(input.next() * screenWidth / 256);
      const int top = static_cast<int>(input.next() * screenHeight / 256);
      const int width = 1 + static_cast<int>(input.next() % (screenWidth - left));
      const int height = 1 + static_cast<int>(input.next() % (screenHeight - top));
      const auto colour = static_cast<std::uint8_t>(input.next() % 16);
      for (int y = top; y < top + height; ++y)
        std::memset(&picture.pixels[y * screenWidth + left], colour, width);
    }
    run.push_back(picture);
  }
  if (run.empty()) return 0;

  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* memory = open_memstream(&buffer, &length);
  GifRecorder recorder;
  std::string error;
  if (!recorder.start(memory, rate, error)) fail("the recording did not start");
  for (const Picture& shown : run) recorder.addFrame(shown);
  if (!recorder.finish(error)) fail("the recording did not finish");
  std::fclose(memory);
  const std::string bytes(buffer, length);
  std::free(buffer);

  const auto gif = testing::readGifBytes(bytes);
  if (!gif || gif->frames.empty()) fail("the recording does not decode");
  std::size_t next = 0;
  for (const testing::GifFrame& frame : gif->frames) {
    if (frame.delay < 2) fail("a delay under 2 hundredths");
    while (next < run.size() && !(run[next] == frame.picture)) ++next;
    if (next == run.size()) fail("an image that is no later picture of the run");
  }
  if (!(gif->frames.back().picture == run.back())) fail("the last image is not the last picture");
  return 0;
}
