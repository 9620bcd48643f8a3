// --record: every frame the chart shows, written as an animated GIF while it
// runs. The GIF grows unnamed in its target's folder and takes the target's
// name only when the chart ends and the file is whole, so that no
// half-written recording ever stands under that name ("-" streams it to
// standard output instead).
#pragma once

#include <memory>
#include <string>

#include "output/atomic_file.h"
#include "output/gif_recorder.h"
#include "present/presenter.h"

namespace pelmorin {

class Recording {
 public:
  // Opens the file and writes the GIF's header; `framesPerSecond` as the
  // options give it sets the frames' delays. False and the reason when the
  // file cannot be written.
  bool open(const std::string& path, double framesPerSecond, std::string& error);

  void addFrame(const Picture& picture) { recorder_.addFrame(picture); }
  long long frames() const { return recorder_.framesAdded(); }

  // Writes the last frames and the GIF's end and puts the file in place;
  // false and the reason when any of it could not be written, and then
  // nothing is left under the target's name but what was there before.
  bool finish(std::string& error);

 private:
  AtomicFile file_;
  GifRecorder recorder_;
  std::string path_;
};

// A presenter that adds each picture to `recording` before `shown` shows it;
// everything else is `shown`'s.
std::unique_ptr<Presenter> recordFrames(std::unique_ptr<Presenter> shown, Recording& recording);

}  // namespace pelmorin
