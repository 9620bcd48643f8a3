/*
 * Records a run by wrapping its presenter: a picture passed to present goes to the Recording first
 * and then to the wrapped presenter. The Recording joins a GIF recorder to an AtomicFile. Calls
 * must run open, then frames, then finish, since the recorder writes into the stream that open
 * obtains, and finish ends the GIF before it commits the file.
 */
#include "output/recording_presenter.h"

namespace pelmorin {
namespace {

class RecordingPresenter final : public Presenter {
 public:
  RecordingPresenter(std::unique_ptr<Presenter> shown, Recording& recording)
      : shown_(std::move(shown)), recording_(recording) {}

  // Encoded before it is shown, so that the encoding falls within the
  // frame's pace rather than after it.
  std::string present(const Picture& picture) override {
    recording_.addFrame(picture);
    return shown_->present(picture);
  }
  bool endRequested() const override { return shown_->endRequested(); }
  int endingSignal() const override { return shown_->endingSignal(); }
  std::string displayLost() const override { return shown_->displayLost(); }
  void close() override { shown_->close(); }

 private:
  std::unique_ptr<Presenter> shown_;
  // Held by reference, so the Recording must outlive this presenter.
  Recording& recording_;
};

}  // namespace

bool Recording::open(const std::string& path, double framesPerSecond, std::string& error) {
  // Kept for the message that finish may have to build.
  path_ = path;
  if (!file_.open(path, error)) return false;
  if (recorder_.start(file_.stream(), framesPerSecond, error)) return true;
  error = "cannot write '" + path + "': " + error;
  file_.discard();
  return false;
}

bool Recording::finish(std::string& error) {
  if (!recorder_.finish(error)) {
    // Standard output gets its own wording, as its path would otherwise read like a file's name.
    error = (path_ == AtomicFile::standardOutput ? std::string("cannot write to standard output")
                                                 : "cannot write '" + path_ + "'") +
            ": " + error;
    file_.discard();
    return false;
  }
  return file_.commit(error);
}

std::unique_ptr<Presenter> recordFrames(std::unique_ptr<Presenter> shown, Recording& recording) {
  return std::make_unique<RecordingPresenter>(std::move(shown), recording);
}

}  // namespace pelmorin
