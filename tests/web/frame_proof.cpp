// The same chart in two builds: this program is built with Real as double
// and as long double, the reference, beside each other, and for WebAssembly;
// each run prints digests of everything the chart stores and draws, so that
// two runs with the same arguments print the same lines exactly when every
// frame's picture, every float passed to the screen and every stored float
// agree. The digests do not depend on the byte order, so a run on any target
// can be held to the expected digests kept beside this file.
//   frame_proof frames FIRST LAST [each]   full turns from the start moments
//                                          whose edgeAngle is FIRST to LAST
//   frame_proof states FIRST LAST [each]   one frame of every pixelStep and
//                                          cellOffset at those edgeAngles, and
//                                          the sun at all its angles there
//   frame_proof clock FIRST LAST           every clock reading of those hours
//   frame_proof dates FIRST LAST           every date of those years
// With "each", a line for every frame (or edge and cellOffset), to find the
// first that differs.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/chart_state.h"
#include "app/frame_loop.h"
#include "platform/chart_io.h"
#include "platform/screen.h"
#include "platform/wall_clock.h"
#include "sky/sun_marker.h"
#include "time/clock_panel.h"
#include "time/sky_angles.h"

namespace pelmorin {
namespace {

constexpr int framesPerTurn = 2880;

// Eight multiply-xor lanes over 64-bit words, read as little-endian on every
// target: any one word that differs changes its lane's end state, as each
// step is a bijection of the state.
class Digest {
 public:
  void add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // In locals, spelled out, so that they stay in registers.
    std::uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3], e = lanes_[4],
                  f = lanes_[5], g = lanes_[6], h = lanes_[7];
    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) {
      std::uint64_t w[8];
      std::memcpy(w, bytes + i, sizeof w);
      if constexpr (std::endian::native == std::endian::big)
        for (std::uint64_t& word : w) word = __builtin_bswap64(word);
      a = (a ^ w[0]) * multiplier;
      b = (b ^ w[1]) * multiplier;
      c = (c ^ w[2]) * multiplier;
      d = (d ^ w[3]) * multiplier;
      e = (e ^ w[4]) * multiplier;
      f = (f ^ w[5]) * multiplier;
      g = (g ^ w[6]) * multiplier;
      h = (h ^ w[7]) * multiplier;
    }
    for (; i < size; ++i) a = (a ^ bytes[i]) * multiplier;
    b = (b ^ size) * multiplier;
    const std::uint64_t lanes[8] = {a, b, c, d, e, f, g, h};
    std::memcpy(lanes_, lanes, sizeof lanes);
  }
  // Numbers by their value, least significant byte first.
  void addWord(std::uint64_t word, std::size_t size = 8) {
    unsigned char bytes[8];
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(word >> (8 * i));
    add(bytes, size);
  }
  void add(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    addWord(bits, 4);
  }
  void add(const std::string& text) { add(text.data(), text.size()); }
  std::uint64_t value() const {
    std::uint64_t h = 0;
    for (const std::uint64_t lane : lanes_) h = std::rotl(h, 23) ^ mix(lane);
    return h;
  }

 private:
  static constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
  static std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    return x;
  }
  std::uint64_t lanes_[8] = {1, 2, 3, 4, 5, 6, 7, 8};
};

// Every call the screen logged, its name, numbers and text; the log is emptied.
void addCalls(Digest& d, std::vector<ScreenCall>& log) {
  // By name, so that the digests do not hang on the order of the names.
  static const std::string names[] = {"colour", "locate", "text", "textLine",
                                      "number", "point",  "line", "circle"};
  for (const ScreenCall& call : log) {
    d.add(names[static_cast<int>(call.op)]);
    for (const float arg : call.args) d.add(arg);
    d.add(call.text);
  }
  log.clear();
}

void addState(Digest& d, const ChartState& s) {
  for (const float field :
       {s.pixelStep, s.pixelPhase, s.piApprox, s.edgeAngle, s.cellOffset, s.sunAngle, s.localAngle,
        s.clockDegrees, s.dayOfYearAngle, s.monthNumber, s.dayNumber, s.yearNumber,
        s.daysBeforeMonth, s.daysInYear})
    d.add(field);
  for (const std::string* text : {&s.yearText, &s.monthDayText, &s.monthText, &s.dayText})
    d.add(*text);
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int month, int year) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// The real calendar's next day.
void nextDay(LocalMoment& m) {
  if (++m.day <= daysInMonth(m.month, m.year)) return;
  m.day = 1;
  if (++m.month <= 12) return;
  m.month = 1;
  ++m.year;
}

// A clock that moves on by a fixed step at every key poll, one a frame,
// across midnight into the next day; and keeps what tones were asked for.
class SteppingIo final : public ChartIo {
 public:
  SteppingIo(const LocalMoment& start, int hundredthsPerFrame)
      : moment_(start), step_(hundredthsPerFrame) {}

  float readClockSeconds() override { return secondsSinceMidnight(moment_); }
  std::string readDateText() override { return dateText(moment_); }
  std::string pollKey() override {
    long long hundredths =
        ((moment_.hour * 60LL + moment_.minute) * 60 + moment_.second) * 100 + moment_.hundredths;
    hundredths += step_;
    while (hundredths >= 8'640'000) {
      hundredths -= 8'640'000;
      nextDay(moment_);
    }
    moment_.hundredths = static_cast<int>(hundredths % 100);
    moment_.second = static_cast<int>(hundredths / 100 % 60);
    moment_.minute = static_cast<int>(hundredths / 6000 % 60);
    moment_.hour = static_cast<int>(hundredths / 360000);
    return {};
  }
  void playTone(float hertz, float ticks) override {
    tones.add(hertz);
    tones.add(ticks);
  }

  Digest tones;

 private:
  LocalMoment moment_;
  int step_;
};

// A clock that always reads the one value given.
class FixedIo final : public ChartIo {
 public:
  float readClockSeconds() override { return seconds; }
  std::string readDateText() override { return date; }
  std::string pollKey() override { return {}; }
  void playTone(float, float) override {}

  float seconds = 0;
  std::string date = "06-21-2026";
};

// The start moment whose edgeAngle is `edge`: a day spread over the year and
// across common, leap and century years, at the time of day that gives that
// edge, which the chart's own start-up finds.
LocalMoment startMoment(int edge) {
  static constexpr int years[] = {2023, 2024, 2026, 2000, 2100, 1999, 2028};
  LocalMoment m;
  m.year = years[edge % 7];
  int dayIndex = edge * 89 % 365;
  m.month = 1;
  while (dayIndex >= daysInMonth(m.month, m.year)) dayIndex -= daysInMonth(m.month++, m.year);
  m.day = dayIndex + 1;
  const int secondsIn = edge * 37 % 240;
  m.hundredths = edge * 13 % 100;
  for (int degree = 0; degree < 360; ++degree) {
    const int second = degree * 240 + secondsIn;
    m.hour = second / 3600;
    m.minute = second / 60 % 60;
    m.second = second % 60;
    FixedIo io;
    io.seconds = secondsSinceMidnight(m);
    io.date = dateText(m);
    ChartState s;
    computeStartAngles(s, io);
    if (s.edgeAngle == edge) return m;
  }
  std::fprintf(stderr, "no moment gives edgeAngle %d\n", edge);
  std::exit(1);
}

void runTurns(int first, int last, bool each) {
  for (int edge = first; edge <= last; ++edge) {
    const LocalMoment start = startMoment(edge);
    // Now and then a clock fast enough to pass midnight within the turn.
    const int step = edge % 60 == 0 ? 3000 : 1 + edge % 7;
    SteppingIo io(start, step);
    ChartState state;
    Screen screen;
    startChart(state, screen, io);
    Digest turn;
    for (int frame = 0; frame < framesPerTurn; ++frame) {
      runFrame(state, screen, io);
      Digest d;
      d.add(screen.picture().pixels.data(), screen.picture().pixels.size());
      addState(d, state);
      d.addWord(io.tones.value());
      const std::uint64_t h = d.value();
      turn.addWord(h);
      if (each) std::printf("edge %d frame %d: %016llx\n", edge, frame, (unsigned long long)h);
    }
    std::printf("edge %d from %s %02d:%02d:%02d.%02d, %d hundredths a frame: %016llx\n", edge,
                dateText(start).c_str(), start.hour, start.minute, start.second, start.hundredths,
                step, (unsigned long long)turn.value());
  }
}

// Every state a frame can start from at these edges, whatever moment the run
// started at: each pixelStep and cellOffset, with the sun at an angle that
// moves across the strip, one frame each, every screen call logged; then the
// sun marker at all of its 360 angles and every pixelPhase at each edge.
void sweepStates(int first, int last, bool each) {
  FixedIo io;
  io.seconds = 43200;
  ChartState state;
  Screen screen;
  startChart(state, screen, io);
  std::vector<ScreenCall> log;
  screen.logCallsTo(&log);
  for (int edge = first; edge <= last; ++edge) {
    Digest edgeDigest;
    for (int cellOffset = 0; cellOffset <= 9; ++cellOffset) {
      Digest d;
      for (int pixelStep = 0; pixelStep <= 79; ++pixelStep) {
        state.edgeAngle = static_cast<float>(edge);
        state.cellOffset = static_cast<float>(cellOffset);
        state.pixelStep = static_cast<float>(pixelStep);
        state.sunAngle = static_cast<float>((edge + pixelStep * 7 + cellOffset * 37) % 360 - 79);
        runFrame(state, screen, io);
        addCalls(d, log);
        d.add(screen.picture().pixels.data(), screen.picture().pixels.size());
        addState(d, state);
      }
      const std::uint64_t h = d.value();
      edgeDigest.addWord(h);
      if (each)
        std::printf("edge %d cellOffset %d: %016llx\n", edge, cellOffset, (unsigned long long)h);
    }
    for (int sun = -79; sun <= 280; ++sun)
      for (int phase = 0; phase <= 7; ++phase) {
        ChartState s = state;
        s.edgeAngle = static_cast<float>(edge);
        s.sunAngle = static_cast<float>(sun);
        s.pixelPhase = static_cast<float>(phase);
        const bool inView = sunInView(s);
        edgeDigest.addWord(inView ? 1 : 0, 1);
        if (inView) drawSunMarker(s, screen);
        addCalls(edgeDigest, log);
      }
    edgeDigest.add(screen.picture().pixels.data(), screen.picture().pixels.size());
    std::printf("edge %d: %016llx\n", edge, (unsigned long long)edgeDigest.value());
  }
}

void sweepClock(int firstHour, int lastHour, bool each) {
  FixedIo io;
  for (int hour = firstHour; hour <= lastHour; ++hour) {
    Digest hourDigest;
    for (int minute = 0; minute < 60; ++minute) {
      Digest d;
      for (int hundredths = 0; hundredths < 6000; ++hundredths) {
        LocalMoment m;
        m.hour = hour;
        m.minute = minute;
        m.second = hundredths / 100;
        m.hundredths = hundredths % 100;
        io.seconds = secondsSinceMidnight(m);
        const PanelTime shown = panelTime(io.seconds);
        ChartState s;
        computeStartAngles(s, io);
        for (const float value : {io.seconds, shown.hours, shown.minutes, shown.seconds,
                                  s.clockDegrees, s.edgeAngle, s.cellOffset})
          d.add(value);
      }
      const std::uint64_t h = d.value();
      hourDigest.addWord(h);
      if (each) std::printf("%02d:%02d: %016llx\n", hour, minute, (unsigned long long)h);
    }
    std::printf("hour %02d: %016llx\n", hour, (unsigned long long)hourDigest.value());
  }
}

void sweepDates(int firstYear, int lastYear) {
  FixedIo io;
  io.seconds = 43200;
  for (int year = firstYear; year <= lastYear; ++year) {
    Digest d;
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= daysInMonth(month, year); ++day) {
        LocalMoment m;
        m.year = year;
        m.month = month;
        m.day = day;
        io.date = dateText(m);
        ChartState s;
        computeStartAngles(s, io);
        addState(d, s);
      }
    std::printf("year %04d: %016llx\n", year, (unsigned long long)d.value());
  }
}

int usage() {
  std::fputs("usage: frame_proof frames|states|clock|dates FIRST LAST [each]\n", stderr);
  return 2;
}

}  // namespace
}  // namespace pelmorin

int main(int argc, char** argv) {
  using namespace pelmorin;
  if (argc < 4) return usage();
  const std::string mode = argv[1];
  const int first = std::atoi(argv[2]);
  const int last = std::atoi(argv[3]);
  const bool each = argc > 4 && std::string(argv[4]) == "each";
  if (mode == "frames" && first >= 1 && last <= 360) runTurns(first, last, each);
  else if (mode == "states" && first >= 1 && last <= 360) sweepStates(first, last, each);
  else if (mode == "clock" && first >= 0 && last <= 23) sweepClock(first, last, each);
  else if (mode == "dates" && first >= 1 && last <= 9999) sweepDates(first, last);
  else return usage();
  std::fflush(stdout);
  return 0;
}
