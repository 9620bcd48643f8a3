// The browser's side of the web chart, built only by emscripten: the calls
// the page's script makes (the names begin with chart_), and the page's tone
// and time reached from here. Everything else is WebChart's.
#include <emscripten.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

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
std::string query;      // the page's, put here by its script
std::string timeWords;  // the last chart_time_words()

}  // namespace
}  // namespace pelmorin

using namespace pelmorin;

extern "C" {

// Room in the heap for the page's query of `length` bytes (UTF-8, no NUL),
// which the page's script writes there before chart_start: nullptr for one
// longer than the chart takes. (Not through the stack, which is 256 KB.)
EMSCRIPTEN_KEEPALIVE char* chart_query_room(int length) {
  if (length < 0 || static_cast<std::size_t>(length) > WebChart::longestQuery) return nullptr;
  query.assign(static_cast<std::size_t>(length), '\0');
  return query.data();
}

// 1 when the chart started with the query in its room; 0 when the query is
// bad, or `length` bytes long and so too long for a room (chart_fault_line).
EMSCRIPTEN_KEEPALIVE int chart_start(int length) {
  if (length >= 0 && static_cast<std::size_t>(length) > WebChart::longestQuery)
    return chart.refuseLongQuery(static_cast<std::size_t>(length)) ? 1 : 0;
  return chart.start(query) ? 1 : 0;
}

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

// The last frame's time and date in words ("09:30, 21 June 2026").
EMSCRIPTEN_KEEPALIVE const char* chart_time_words() {
  timeWords = chart.shownTimeInWords();
  return timeWords.c_str();
}

EMSCRIPTEN_KEEPALIVE double chart_frames_shown() { return double(chart.framesShown()); }
EMSCRIPTEN_KEEPALIVE double chart_frame_work_ms() { return chart.frameWorkSeconds() * 1000; }

}  // extern "C"
