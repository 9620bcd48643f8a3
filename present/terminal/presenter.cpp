// The chart in a text terminal: each 8 x 8 cell of the picture becomes one
// character cell, redrawn only where it changed, paced on the monotonic clock
// while the keyboard is read.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "present/frame_pacer.h"
#include "present/terminal/cells.h"
#include "present/terminal/keys.h"
#include "present/terminal/output.h"
#include "present/terminal/presenter.h"
#include "present/terminal/session.h"

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double defaultFramesPerSecond = 60;

class TerminalPresenter final : public Presenter {
 public:
  TerminalPresenter(std::unique_ptr<TerminalSession> session, const PresenterOptions& options,
                    EncoderOptions encoding)
      : session_(std::move(session)),
        mapper_(options.sextants),
        encoder_(encoding),
        pacer_(options.framesPerSecond, defaultFramesPerSecond) {
    fitToTerminal();
  }

  ~TerminalPresenter() override { close(); }

  std::string present(const Picture& picture) override {
    if (!session_) return {};
    handleSignals();
    mapper_.map(picture, cells_);
    haveFrame_ = true;
    draw();
    waitForDeadline();
    return keys_.take();
  }

  bool endRequested() const override {
    return session_ ? session_->endingSignal() != 0 || session_->gone() || session_->inputClosed()
                    : ended_;
  }

  int endingSignal() const override { return session_ ? session_->endingSignal() : signal_; }

  void close() override {
    if (!session_) return;
    ended_ = endRequested();
    session_->close();
    signal_ = session_->endingSignal();
    session_.reset();
  }

 private:
  void draw() {
    if (!haveFrame_ || tooSmall_) return;
    std::string bytes;
    encoder_.encode(cells_, bytes);
    if (!bytes.empty()) session_->write(bytes);
  }

  // Places the grid in the middle of the terminal, or says it does not fit.
  void fitToTerminal() {
    TerminalSize size = session_->size();
    if (size.columns == 0 || size.rows == 0) size = {textColumns, textRows};  // it does not say
    encoder_.invalidate();
    tooSmall_ = size.columns < textColumns || size.rows < textRows;
    if (tooSmall_) {
      session_->write(tooSmallScreen(size.columns, size.rows));
      return;
    }
    encoder_.setOrigin((size.columns - textColumns) / 2, (size.rows - textRows) / 2);
  }

  void handleSignals() {
    bool redraw = false;
    if (session_->takeSuspend()) {
      session_->suspend();
      redraw = true;
    }
    if (session_->takeContinue()) {
      session_->reenter();  // stopped by something other than Ctrl+Z
      redraw = true;
    }
    if (session_->takeResize()) redraw = true;
    if (redraw) {
      fitToTerminal();
      draw();
    }
  }

  bool keyOrEndWaiting() const { return keys_.hasKey() || endRequested(); }

  // Reads the keyboard until the frame's deadline. A key, a signal or a
  // resize is seen at once even when frames are far apart.
  void waitForDeadline() {
    const Clock::time_point deadline = pacer_.nextDeadline(Clock::now());
    do {
      if (keyOrEndWaiting()) return;
      Clock::time_point until = deadline;
      if (const auto settle = keys_.deadline()) until = std::min(until, *settle);
      std::string bytes;
      const auto outcome = session_->waitForInput(until - Clock::now(), bytes);
      const Clock::time_point read = Clock::now();
      if (!bytes.empty()) keys_.feed(bytes, read);
      keys_.expire(read);
      if (outcome == TerminalSession::Wait::signal) handleSignals();
    } while (Clock::now() < deadline);
  }

  std::unique_ptr<TerminalSession> session_;
  CellMapper mapper_;
  FrameEncoder encoder_;
  KeyDecoder keys_;
  CellGrid cells_{};
  bool haveFrame_ = false;
  bool tooSmall_ = false;
  FramePacer pacer_;
  bool ended_ = false;
  int signal_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> openTerminalPresenter(const PresenterOptions& options,
                                                 std::string& error) {
  auto session = TerminalSession::open(error);
  if (!session) return nullptr;
  EncoderOptions encoding;
  encoding.depth = colourDepthFrom(std::getenv("COLORTERM"));
  encoding.colourText = !noColourFrom(std::getenv("NO_COLOR"));
  return std::make_unique<TerminalPresenter>(std::move(session), options, encoding);
}

}  // namespace pelmorin
