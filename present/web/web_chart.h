// The chart in a web page: the options from the page's query, the frames run
// at the page's animation frames, the keys as the other presenters give
// them, and tones on the page's audio clock. The page around it (the canvas,
// Web Audio, the browser's clock) is reached only through PageSide, so that
// all of this runs and is tested natively too.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/chart_state.h"
#include "options/option_values.h"
#include "platform/chart_io.h"
#include "platform/screen.h"
#include "platform/wall_clock.h"
#include "present/pace/frame_pacer.h"
#include "present/pace/key_queue.h"
#include "present/web/browser_keys.h"

namespace pelmorin {

class PageSide {
 public:
  using Clock = FramePacer::Clock;
  virtual ~PageSide() = default;

  virtual Clock::time_point now() = 0;
  // Starts a tone of `seconds` once any earlier one has ended, and returns
  // at once: when this one starts. A page that cannot sound yet, or has the
  // sound turned off, sounds nothing and returns now().
  virtual Clock::time_point startTone(float hertz, double seconds) = 0;
  // Stops any tone at once, for good.
  virtual void silence() = 0;
};

class WebChart {
 public:
  using Clock = PageSide::Clock;

  // What the page does with a key press.
  enum class KeyUse { ignored, taken, fullScreen };

  explicit WebChart(PageSide& page);
  ~WebChart();

  // The longest query the page takes, in bytes: a hundred times any good
  // one, with room for long bad values, whose lines are the command line's.
  static constexpr std::size_t longestQuery = 8192;

  // Takes the query (location.search) and, when it is good, starts the
  // chart: the screen prepared, the title, the angles. When it is not,
  // nothing starts and faultLine() says why in the command line's words.
  // A query longer than longestQuery is refused as a whole.
  bool start(std::string_view query);
  // What start() does with a query of `length` bytes, over longestQuery,
  // that the page did not hand over: refuses it.
  bool refuseLongQuery(std::size_t length);
  const std::string& faultLine() const { return faultLine_; }
  const ChartOptions& options() const { return options_; }
  // Query names the page takes no notice of.
  const std::vector<std::string>& ignoredNames() const { return ignored_; }

  // One animation frame of the page, at `now`: runs the chart's frames that
  // are due by then. By default that is one; with fps, as many as the rate
  // asks for since the last (none when the next is not yet due); with
  // fps=max, as many as fit in half an animation frame. A frame that asked
  // for a tone while an earlier one still sounds is not followed by the
  // next before the tone starts. Returns false once the chart has ended.
  bool animate(Clock::time_point now);
  // When the next frame may run at the earliest, for a page that sleeps
  // until then rather than wake at every animation frame.
  Clock::time_point nextFrameDue() const;
  // After the page was hidden: the pace starts afresh instead of catching up.
  void resume();

  KeyUse pressKey(const BrowserKey& press);

  bool running() const { return running_; }
  // The time and date of the last frame, as its clock panel shows them, in
  // words for a screen reader: "09:30, 21 June 2026"; "" before the first.
  std::string shownTimeInWords() const;
  const Picture& picture() const { return screen_.picture(); }
  long long framesShown() const;
  // Time spent running the chart's frames, for the benchmark.
  double frameWorkSeconds() const { return frameWorkSeconds_; }

 private:
  class Io;
  class RememberingClock;

  void runOneFrame();

  PageSide& page_;
  std::unique_ptr<Io> io_;
  std::unique_ptr<RememberingClock> clock_;
  ChartOptions options_;
  std::string faultLine_;
  std::vector<std::string> ignored_;
  ChartState state_;
  Screen screen_;
  FramePacer pacer_{0, 0};
  bool perAnimationFrame_ = true;  // no fps given: one frame each
  bool paceStarted_ = false;
  bool running_ = false;
  KeyQueue keys_;
  Clock::time_point holdUntil_{};
  Clock::time_point previousAnimation_{};
  bool animatedBefore_ = false;
  double frameWorkSeconds_ = 0;
};

}  // namespace pelmorin
