// The browser's side of the web chart, built only by emscripten: the calls
// the page's script makes (the names begin with chart_), and the page's tone
// and time reached from here. Everything else is WebChart's.
#include <emscripten.h>

#include <chrono>
#include <cstdint>

#include "present/web/canvas_pixels.h"
#include "present/web/web_chart.h"

namespace pelmorin {
namespace {

using Clock = PageSide::Clock;

// steady_clock here is performance.now(), the clock of animation frames.
Clock::time_point fromMilliseconds(double milliseconds) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double, std::milli>(milliseconds)));
}

double toMilliseconds(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

// The page's tones (page.js): seconds until this one starts.
EM_JS(double, pageStartTone, (float hertz, double seconds),
      { return Module.startTone ? Module.startTone(hertz, seconds) : 0; });
EM_JS(void, pageSilence, (), {
  if (Module.silenceTone) Module.silenceTone();
});

class BrowserPage final : public PageSide {
 public:
  Clock::time_point now() override { return Clock::now(); }
  Clock::time_point startTone(float hertz, double seconds) override {
    const Clock::time_point asked = now();
    return asked + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(pageStartTone(hertz, seconds)));
  }
  void silence() override { pageSilence(); }
};

BrowserPage page;
WebChart chart(page);
CanvasPixels canvas;
CanvasPixels::Rows changed;
long long framesOnCanvas = -1;

}  // namespace
}  // namespace pelmorin

using namespace pelmorin;

extern "C" {

// 1 when the chart started; 0 when the query is bad (chart_fault_line).
EMSCRIPTEN_KEEPALIVE int chart_start(const char* query) { return chart.start(query) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const char* chart_fault_line() { return chart.faultLine().c_str(); }

EMSCRIPTEN_KEEPALIVE int chart_ignored_count() {
  return static_cast<int>(chart.ignoredNames().size());
}

EMSCRIPTEN_KEEPALIVE const char* chart_ignored_name(int i) {
  return chart.ignoredNames().at(static_cast<std::size_t>(i)).c_str();
}

EMSCRIPTEN_KEEPALIVE int chart_mute() { return chart.options().mute ? 1 : 0; }

// One animation frame at `now` (performance.now()); then chart_changed_*
// name the canvas rows to send. 0 once the chart has ended.
EMSCRIPTEN_KEEPALIVE int chart_animate(double now) {
  const bool running = chart.animate(fromMilliseconds(now));
  changed = {};
  if (chart.framesShown() != framesOnCanvas) {
    changed = canvas.update(chart.picture());
    framesOnCanvas = chart.framesShown();
  }
  return running ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* chart_pixels() { return canvas.rgba(); }
EMSCRIPTEN_KEEPALIVE int chart_changed_first() { return changed.first; }
EMSCRIPTEN_KEEPALIVE int chart_changed_count() { return changed.count; }

EMSCRIPTEN_KEEPALIVE double chart_next_frame_due() { return toMilliseconds(chart.nextFrameDue()); }

EMSCRIPTEN_KEEPALIVE void chart_resume() { chart.resume(); }

// modifiers: 1 Shift, 2 Ctrl, 4 Alt, 8 Meta. Returns 0 ignored, 1 taken by
// the chart, 2 full-screen on or off.
EMSCRIPTEN_KEEPALIVE int chart_key(const char* key, const char* code, int modifiers) {
  const BrowserKey press{key,
                         code,
                         (modifiers & 1) != 0,
                         (modifiers & 2) != 0,
                         (modifiers & 4) != 0,
                         (modifiers & 8) != 0};
  switch (chart.pressKey(press)) {
    case WebChart::KeyUse::taken: return 1;
    case WebChart::KeyUse::fullScreen: return 2;
    default: return 0;
  }
}

EMSCRIPTEN_KEEPALIVE double chart_frames_shown() { return double(chart.framesShown()); }
EMSCRIPTEN_KEEPALIVE double chart_frame_work_ms() { return chart.frameWorkSeconds() * 1000; }

}  // extern "C"
