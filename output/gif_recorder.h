// The frames the chart shows as an animated GIF, encoded as they come: the
// 640 x 200 pixels, the 16 colours, looping. After the first, a frame stores
// only the rectangle that changed since the frame before it, its unchanged
// pixels transparent, in codes no wider than the colours it uses need, so
// that a recording stays small; nothing but the last pictures is held,
// however long it runs. Each frame is one image: browsers play every image
// of a GIF as a frame of its own and stretch one of under 2 hundredths to
// 10, so a frame made of several would play slowly, its parts one by one.
//
// Frames are timed and joined by RecordingPace. A joined group shows its
// last frame, and a group cut short by the end of the run that would last
// under 2 hundredths joins the group before it: the recording always ends
// with the last picture shown.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output/recording_pace.h"
#include "platform/picture.h"

namespace pelmorin {

class GifRecorder {
 public:
  // GIF's longest delay, in hundredths; a longer frame is carried on by
  // frames that change nothing.
  static constexpr long long longestDelay = 65535;

  GifRecorder() = default;
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;
  ~GifRecorder() { abandon(); }

  // Writes the GIF's header to `file`, which stays the caller's; false and
  // the reason when it cannot.
  bool start(std::FILE* file, double framesPerSecond, std::string& error);

  // The next frame shown. After a failure to write, frames are dropped and
  // the failure waits for finish().
  void addFrame(const Picture& picture);

  // Writes the frames still held and the GIF's end; false and the reason
  // when anything since start() could not be written.
  bool finish(std::string& error);

  long long framesAdded() const { return framesAdded_; }

 private:
  struct Held {
    Picture picture;
    long long firstFrame = 0;  // the first frame of the group it shows
  };

  void writeFrame(const Picture& picture, long long firstFrame, long long endFrame);
  void putImage(const Picture& picture, long long delay);
  void write(const std::vector<unsigned char>& bytes);
  void abandon();

  bool started_ = false;
  std::FILE* file_ = nullptr;
  RecordingPace pace_{0};
  long long framesAdded_ = 0;
  bool anyImage_ = false;
  Picture canvas_{};  // what a viewer shows after the images written
  Held held_{};       // the last whole group, until its length is sure
  bool holding_ = false;
  Picture latest_{};                    // the last frame of an unfinished group
  std::vector<unsigned char> numbers_;  // the rectangle's colour numbers, row by row
  std::vector<std::uint16_t> strings_;  // the LZW strings' codes, a row of 16 for each
  std::vector<unsigned char> bytes_;    // what is being written
  std::string failure_;
};

}  // namespace pelmorin
