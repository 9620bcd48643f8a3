// The chart in a text terminal: as an image where the terminal takes the
// kitty graphics protocol or sixel, else each 8 x 8 cell of the picture as
// one character cell, redrawn only where it changed. Frames keep their pace
// on the monotonic clock while the keyboard is read; what the terminal
// cannot take as fast as frames come is dropped for the newest picture.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "present/pace/frame_pacer.h"
#include "present/terminal/cell_encoder.h"
#include "present/terminal/cells.h"
#include "present/terminal/console_font.h"
#include "present/terminal/image_layout.h"
#include "present/terminal/keys.h"
#include "present/terminal/kitty.h"
#include "present/terminal/output_flow.h"
#include "present/terminal/presenter.h"
#include "present/terminal/probe.h"
#include "present/terminal/session.h"
#include "present/terminal/sixel.h"
#include "present/terminal/tmux_features.h"

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double defaultFramesPerSecond = 60;
// How long a terminal may take to answer the start-up queries; one that
// answers nothing in this time answers nothing at all.
constexpr std::chrono::milliseconds answerWait{1000};
// Answers that have begun to come by then, in pieces over a slow link, are
// waited for while they keep coming, up to this long.
constexpr std::chrono::milliseconds longestAnswerWait{3000};
// The cell assumed when images are asked for by name and the terminal says
// nothing of its cells' size.
constexpr PixelSize assumedCell{8, 16};
// How often a large image being built looks at the keyboard.
constexpr std::chrono::milliseconds lookBetweenRows{5};
// How late input may be read while no frame waits for an answer: about a
// frame at the default pace, so that Escape still ends the run at once.
constexpr std::chrono::milliseconds readLate{20};

enum class Mode { cells, kitty, sixel };

class TerminalPresenter final : public Presenter {
 public:
  TerminalPresenter(std::unique_ptr<TerminalSession> session, const PresenterOptions& options,
                    const TerminalEnvironment& environment)
      : session_(std::move(session)),
        options_(options),
        pacer_(options.framesPerSecond, defaultFramesPerSecond) {
    ask(firstQueries(environment, options));
    if (wantsSixelQueries(answers_, options)) ask(sixelQueries());
    choice_ = chooseFor(environment, answers_, options);
    mapper_.emplace(choice_.charset);
    cellEncoder_.emplace(EncoderOptions{choice_.depth, choice_.colourText});
    flow_ = OutputFlow(!choice_.acknowledgement.empty());
    if (startRoundTrip_) flow_.noteRoundTrip(*startRoundTrip_);
    fitToTerminal();
  }

  ~TerminalPresenter() override { close(); }

  std::string present(const Picture& picture) override {
    if (!session_) return {};
    handleSignals();
    take(picture);
    fresh_ = true;
    waitForDeadline();
    return keys_.take();
  }

  bool endRequested() const override {
    return session_ ? session_->endingSignal() != 0 || session_->gone() || session_->inputClosed()
                    : ended_;
  }

  int endingSignal() const override { return session_ ? session_->endingSignal() : signal_; }

  // Read at the end: a tty reads as closed only once it has hung up.
  std::string displayLost() const override {
    const bool lost = session_ ? session_->gone() || session_->inputClosed() : lost_;
    return lost ? "lost the terminal: it hung up" : "";
  }

  void close() override {
    if (!session_) return;
    ended_ = endRequested();
    lost_ = session_->gone() || session_->inputClosed();
    if (mode_ == Mode::kitty) session_->send(kittyDeleteImages);
    awaitAnswers();
    session_->close();
    signal_ = session_->endingSignal();
    session_.reset();
  }

 private:
  // Sends queries and takes in the answers until the device attributes that
  // end each round come back, keeping any key typed meanwhile.
  // Answers not come when the round ends are still owed: they may be on
  // their way, a byte at a time.
  void ask(const std::string& queries) {
    const int before = attributeAnswers_;
    const Clock::time_point start = Clock::now();
    session_->write(queries);
    lastHeard_ = Clock::now();
    askingUntil_ = lastHeard_ + answerWait;
    while (attributeAnswers_ == before && !endRequested()) {
      if (lastHeard_ > start)
        askingUntil_ = std::min(start + longestAnswerWait,
                                std::max(*askingUntil_, lastHeard_ + KeyDecoder::answerGap));
      const Clock::time_point now = Clock::now();
      if (now >= *askingUntil_) break;
      std::string bytes;
      session_->waitForInput(*askingUntil_ - now, bytes);
      takeInput(bytes, Clock::now());
    }
    askingUntil_.reset();
    if (attributeAnswers_ != before && !startRoundTrip_) startRoundTrip_ = Clock::now() - start;
    if (attributeAnswers_ == before) startAnswersOwed_ = true;
  }

  // Whether an answer may still come: its Escape is then no key. The
  // start-up answers not come are given up once the link goes quiet.
  bool answersOwed(Clock::time_point now) {
    return askingUntil_ || answersOwedSinceStart(now) || flow_.answersOwed();
  }

  bool answersOwedSinceStart(Clock::time_point now) {
    if (startAnswersOwed_ && now - lastHeard_ >= KeyDecoder::answerGap) startAnswersOwed_ = false;
    return startAnswersOwed_;
  }

  // The answers to the last frames' queries, read before the terminal is
  // handed back: once it is, they would reach the shell as if typed. A
  // terminal that has stopped answering is not waited for, and a frame's
  // rest not yet written, with its query, is dropped at the end.
  void awaitAnswers() {
    const Clock::time_point end = Clock::now() + flow_.drainTime();
    while (!session_->gone() && !session_->inputClosed()) {
      const Clock::time_point now = Clock::now();
      if (!answersOwed(now) || now >= end) break;
      if (flow_.silent() && now - lastHeard_ >= KeyDecoder::answerGap) break;
      std::string bytes;
      session_->waitForInput(end - now, bytes);
      takeInput(bytes, Clock::now());
    }
    session_->dropWaiting();
  }

  void takeInput(const std::string& bytes, Clock::time_point now) {
    if (!bytes.empty()) lastHeard_ = now;
    expectAnswers(now);
    // Most reads are a frame's acknowledgement alone: taken as it is, it
    // spares each frame the decoder's work, which would end the same.
    const std::string_view answer = acknowledgementBytes(choice_);
    if (!answer.empty() && bytes == answer && keys_.idle()) flow_.acknowledge(now);
    else if (!bytes.empty()) keys_.feed(bytes, now);
    while (keys_.hasReport()) {
      const TerminalReport report = keys_.takeReport();
      if (isDeviceAttributes(report)) {
        ++attributeAnswers_;
        startAnswersOwed_ = false;
      }
      // A frame's acknowledgement is an answer the start-up queries had:
      // noted again each frame, it would tell nothing new.
      if (acknowledges(choice_, report)) flow_.acknowledge(now);
      else noteAnswer(answers_, report);
    }
    expectAnswers(now);
    keys_.expire(now);
  }

  void expectAnswers(Clock::time_point now) {
    keys_.expectAnswer(answersOwed(now) ? std::optional(Clock::time_point::max()) : std::nullopt);
  }

  // Cells are mapped as each picture comes, which spares keeping a copy of
  // it: `mapped_` is then the newest picture.
  void take(const Picture& picture) {
    if (mode_ != Mode::cells) {
      newest_ = picture;
    } else if (cellsMapped_) {
      unsentRows_ |= mapper_->mapChanged(picture, mapped_, cells_);
    } else {
      mapper_->map(picture, cells_);
      mapped_ = picture;
      cellsMapped_ = true;
      unsentRows_ = everyTextRow;
    }
  }

  // Chooses cells or an image for the terminal's size now, and draws anew.
  void fitToTerminal() {
    const Mode before = mode_;
    fitMode();
    if (before == Mode::cells && mode_ != Mode::cells) newest_ = mapped_;
    if (before != Mode::cells && mode_ == Mode::cells) take(newest_);
  }

  void fitMode() {
    TerminalSize size = session_->size();
    if (size.columns == 0 || size.rows == 0)
      size = {textColumns, textRows, 0, 0};  // it does not say
    fresh_ = true;
    tooSmall_ = false;
    mode_ = Mode::cells;
    if (choice_.graphics == Graphics::kitty || choice_.graphics == Graphics::sixel) {
      std::optional<PixelSize> cell =
          cellPixels(size.columns, size.rows, {size.pixelWidth, size.pixelHeight}, answers_);
      if (!cell && options_.graphics != Graphics::automatic) cell = assumedCell;
      if (cell) mode_ = choice_.graphics == Graphics::kitty ? Mode::kitty : Mode::sixel;
      if (mode_ == Mode::kitty) {
        kitty_.setLayout(layoutImage({size.columns, size.rows, *cell, true, false, std::nullopt}));
        return;
      }
      if (mode_ == Mode::sixel) {
        // An image reaching the last row would scroll the screen.
        sixel_.setLayout(
            layoutImage({size.columns, size.rows, *cell, false, true, answers_.sixelLimit}),
            cell->height);
        return;
      }
    }
    cellEncoder_->invalidate();
    tooSmall_ = size.columns < textColumns || size.rows < textRows;
    if (tooSmall_) {
      session_->write(tooSmallScreen(size.columns, size.rows));
      return;
    }
    cellEncoder_->setOrigin((size.columns - textColumns) / 2, (size.rows - textRows) / 2);
  }

  // The newest picture, when the terminal has taken the last one and the
  // link has room for another.
  void sendNewest(Clock::time_point now) {
    if (!fresh_ || tooSmall_ || session_->waitingBytes() > 0 || session_->gone()) return;
    if (!flow_.maySend(lastFrameBytes_, now)) return;
    // The strings keep their room: a frame then allocates nothing.
    std::string& body = body_;
    body.clear();
    switch (mode_) {
      case Mode::cells:
        cellEncoder_->encode(cells_, body, unsentRows_);
        unsentRows_ = 0;
        break;
      case Mode::kitty:
        if (!kitty_.encode(newest_, body, stopDrawing_)) return;
        break;
      case Mode::sixel:
        if (!sixel_.encode(newest_, body, stopDrawing_)) return;
        break;
    }
    fresh_ = false;
    if (body.empty()) return;
    // Behind start-up answers still on their way a frame's answer would
    // only lengthen what the end must wait for.
    const bool asked = flow_.wantsAnswer(now) && !answersOwedSinceStart(now);
    synchronizedFrame(body, asked ? std::string_view(choice_.acknowledgement) : "", frame_);
    lastFrameBytes_ = frame_.size();
    flow_.sent(frame_.size(), now, asked);
    session_->send(frame_);
  }

  // Between an image's rows: reads the keyboard (and writes what waits) now
  // and then, so that Escape or a stop signal ends even the largest image.
  bool drawingShouldStop() {
    const Clock::time_point now = Clock::now();
    if (now - lastLook_ >= lookBetweenRows) {
      lastLook_ = now;
      std::string bytes;
      session_->waitForInput(std::chrono::nanoseconds::zero(), bytes);
      takeInput(bytes, Clock::now());
    }
    return endRequested() || keys_.escapeIsNext();
  }

  void handleSignals() {
    bool redraw = false;
    if (session_->takeSuspend()) {
      // The shell gets the terminal while stopped: the answers still owed
      // would reach it as typed.
      awaitAnswers();
      session_->suspend();
      redraw = true;
    }
    if (session_->takeContinue()) {
      session_->reenter();  // stopped by something other than Ctrl+Z
      redraw = true;
    }
    if (session_->takeResize()) redraw = true;
    if (redraw) {
      flow_.reset();  // what was on its way may never be answered now
      fitToTerminal();
    }
  }

  // Reads the keyboard and writes frames until the frame's deadline. A key
  // never ends a frame early, so frames keep their pace whatever is typed;
  // an ending signal does, and so does an Escape that this frame hands back
  // (the chart ends with it). A resize is seen at once.
  void waitForDeadline() {
    const Clock::time_point deadline = pacer_.nextDeadline(Clock::now());
    do {
      if (endRequested() || keys_.escapeIsNext()) return;
      sendNewest(Clock::now());
      const Clock::time_point now = Clock::now();
      Clock::time_point until = std::max(deadline, now);
      if (const auto settle = keys_.deadline()) until = std::min(until, std::max(*settle, now));
      // With no frame waiting on the link, the frame's own answer and any
      // key are read at the end of a short wait, not each at a wake-up of
      // its own.
      const auto reading = !fresh_ && until - now <= readLate ? TerminalSession::Reading::atTheEnd
                                                              : TerminalSession::Reading::atOnce;
      std::string bytes;
      const auto outcome = session_->waitForInput(until - now, bytes, reading);
      takeInput(bytes, Clock::now());
      if (outcome == TerminalSession::Wait::signal) handleSignals();
    } while (Clock::now() < deadline);
  }

  std::unique_ptr<TerminalSession> session_;
  PresenterOptions options_;
  FramePacer pacer_;
  KeyDecoder keys_;
  TerminalAnswers answers_;
  int attributeAnswers_ = 0;
  TerminalChoice choice_;
  Mode mode_ = Mode::cells;
  std::optional<CellMapper> mapper_;
  std::optional<CellEncoder> cellEncoder_;
  KittyEncoder kitty_;
  SixelEncoder sixel_;
  OutputFlow flow_{false};
  CellGrid cells_{};
  Picture mapped_;                        // the picture cells_ shows
  TextRowSet unsentRows_ = everyTextRow;  // rows of cells_ changed since they were encoded
  bool cellsMapped_ = false;
  Picture newest_{};    // while images are shown
  bool fresh_ = false;  // newest_ is not yet on its way to the terminal
  bool tooSmall_ = false;
  std::size_t lastFrameBytes_ = 0;
  std::string body_;  // the frame's update, and the frame itself
  std::string frame_;
  std::optional<Clock::time_point> askingUntil_;  // the start-up queries' answers are due
  bool startAnswersOwed_ = false;                 // some did not come while they were asked
  Clock::time_point lastHeard_{};  // the terminal's last bytes, or the queries' sending
  std::optional<Clock::duration> startRoundTrip_;
  bool ended_ = false;
  bool lost_ = false;
  int signal_ = 0;
  Clock::time_point lastLook_{};
  const StopAsked stopDrawing_ = [this] { return drawingShouldStop(); };
};

}  // namespace

std::unique_ptr<Presenter> openTerminalPresenter(const PresenterOptions& options,
                                                 std::string& error) {
  TerminalEnvironment environment = readEnvironment();
  if (cannotPlaceCursor(environment)) {
    error = "this terminal (TERM=" + environment.term +
            ") cannot place the cursor, so it cannot show the chart; "
            "use --display=window, or --display=headless with --snapshot";
    return nullptr;
  }
  auto session = TerminalSession::open(error);
  if (!session) return nullptr;
  // Asked with the terminal already ours: a key typed while tmux answers is
  // kept for the chart, not echoed onto the shell's screen.
  if (environment.tmux) environment.tmuxTrueColour = tmuxHasTrueColour();
  if (isLinuxConsole(environment))
    environment.consoleFontHasBlocks = consoleFontHasBlocks(STDIN_FILENO);
  return std::make_unique<TerminalPresenter>(std::move(session), options, environment);
}

}  // namespace pelmorin
