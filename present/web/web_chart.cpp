#include "present/web/web_chart.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "app/frame_loop.h"
#include "options/messages.h"
#include "platform/key_codes.h"
#include "platform/numbers.h"
#include "platform/run_io.h"
#include "platform/tone.h"
#include "present/web/query_options.h"
#include "time/clock_panel.h"

namespace pelmorin {
namespace {

using namespace std::chrono_literals;

// Animation frames come at the display's vertical blank, a few microseconds
// either way; a deadline this close counts as reached.
constexpr auto deadlineSlack = 1ms;
// Frames further behind their rate than this are let go: the pace starts
// again from now (after a hidden tab, a stall) instead of rushing.
constexpr auto longestLag = 100ms;
// Without pacing, the frames of one animation frame take at most half the
// time between animation frames, within these bounds.
constexpr auto shortestBudget = 2ms;
constexpr auto longestBudget = 25ms;
constexpr auto firstBudget = 8ms;

// A whole number's digits (std::to_string would bring printf's formatting
// into the page's core).
std::string digitsOf(std::size_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace

// The frame loop's view of the page: one key a frame, and the tone with its
// hold on the next frame.
class WebChart::Io final : public RunIo {
 public:
  Io(WebChart& chart, WallClock& clock) : RunIo(clock, chart.options_.frames), chart_(chart) {}

  void playTone(float hertz, float ticks) override {
    if (chart_.options_.mute) return;
    const double seconds = toneSeconds(ticks);
    if (seconds == 0) return;
    chart_.holdUntil_ = std::max(chart_.holdUntil_, chart_.page_.startTone(hertz, seconds));
  }

 private:
  std::string endFrame() override { return chart_.keys_.take(); }

  WebChart& chart_;
};

// The chart's clock, which keeps the moment it last gave: the one the last
// frame's panel shows.
class WebChart::RememberingClock final : public WallClock {
 public:
  explicit RememberingClock(std::unique_ptr<WallClock> clock) : clock_(std::move(clock)) {}

  LocalMoment now() override {
    last_ = clock_->now();
    return *last_;
  }
  const std::optional<LocalMoment>& last() const { return last_; }

 private:
  std::unique_ptr<WallClock> clock_;
  std::optional<LocalMoment> last_;
};

WebChart::WebChart(PageSide& page) : page_(page) {}

WebChart::~WebChart() = default;

bool WebChart::refuseLongQuery(std::size_t length) {
  faultLine_ = pelmorin::faultLine("the page's query: at most " + digitsOf(longestQuery) +
                                   " characters, got " + digitsOf(length));
  return false;
}

bool WebChart::start(std::string_view query) {
  if (query.size() > longestQuery) return refuseLongQuery(query.size());
  QueryOptions q = takeQuery(query);
  ignored_ = std::move(q.ignored);
  if (!q.faultLine.empty()) {
    faultLine_ = std::move(q.faultLine);
    return false;
  }
  options_ = q.options;
  perAnimationFrame_ = options_.framesPerSecond == 0;
  pacer_ = FramePacer(options_.framesPerSecond, std::numeric_limits<double>::infinity());
  clock_ = std::make_unique<RememberingClock>(openClock(options_));
  io_ = std::make_unique<Io>(*this, *clock_);
  startChart(state_, screen_, *io_);
  running_ = true;
  return true;
}

std::string WebChart::shownTimeInWords() const {
  static constexpr const char* monthNames[] = {"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
  if (!clock_ || !clock_->last() || framesShown() == 0) return {};
  const LocalMoment& m = *clock_->last();
  // The hours and minutes as the panel works them out from the seconds.
  const PanelTime shown = panelTime(secondsSinceMidnight(m));
  std::string words = zeroPadded(shown.hours, 2) + ":" + zeroPadded(shown.minutes, 2) + ", " +
                      digitsOf(static_cast<std::size_t>(m.day)) + " ";
  if (m.month >= 1 && m.month <= 12) words += monthNames[m.month - 1];
  return words + " " + digitsOf(static_cast<std::size_t>(m.year));
}

long long WebChart::framesShown() const { return io_ ? io_->framesShown() : 0; }

void WebChart::runOneFrame() {
  running_ = runFrame(state_, screen_, *io_);
  if (!running_) page_.silence();
}

bool WebChart::animate(Clock::time_point now) {
  if (!running_) return false;
  Clock::duration budget = firstBudget;
  if (animatedBefore_)
    budget =
        std::clamp<Clock::duration>((now - previousAnimation_) / 2, shortestBudget, longestBudget);
  previousAnimation_ = now;
  animatedBefore_ = true;

  if (pacer_.paced() && paceStarted_ && now - pacer_.deadline() > longestLag) resume();
  // Timed as a whole: a browser's clock may tell only tenths of a
  // millisecond, far longer than one frame.
  const Clock::time_point began = page_.now();
  Clock::time_point last = began;
  while (running_ && last >= holdUntil_) {
    if (pacer_.paced()) {
      if (paceStarted_ && pacer_.deadline() > now + deadlineSlack) break;
      // Each frame of a burst stands at its own deadline, so that the rate
      // holds across animation frames whatever their length.
      const Clock::time_point frameTime = paceStarted_ ? pacer_.deadline() : now;
      runOneFrame();
      pacer_.nextDeadline(frameTime);
      paceStarted_ = true;
    } else {
      runOneFrame();
    }
    last = page_.now();
    if (perAnimationFrame_ || last - now >= budget) break;
  }
  frameWorkSeconds_ += std::chrono::duration<double>(last - began).count();
  return running_;
}

WebChart::Clock::time_point WebChart::nextFrameDue() const {
  if (!pacer_.paced()) return holdUntil_;
  return std::max(holdUntil_, pacer_.deadline());
}

void WebChart::resume() {
  pacer_.restart();
  paceStarted_ = false;
}

WebChart::KeyUse WebChart::pressKey(const BrowserKey& press) {
  if (isFullScreenKey(press)) return KeyUse::fullScreen;
  std::string key = keyFromBrowser(press);
  if (key.empty() || !running_) return KeyUse::ignored;
  keys_.push(std::move(key));
  return KeyUse::taken;
}

}  // namespace pelmorin
