// A ChartIo whose clock, date and keys a test sets, and which remembers the
// tones asked of it and how often the keyboard was polled.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/chart_io.h"

namespace pelmorin::testing {

class ScriptedIo : public ChartIo {
 public:
  ScriptedIo(float seconds, std::string date) : clockSeconds(seconds), dateText(std::move(date)) {}

  float readClockSeconds() override {
    ++clockReads;
    return clockSeconds;
  }
  std::string readDateText() override {
    ++dateReads;
    return dateText;
  }
  std::string pollKey() override {
    ++polls;
    if (keys.empty()) return {};
    std::string key = keys.front();
    keys.pop_front();
    return key;
  }
  void playTone(float hertz, float ticks) override {
    ++toneCount;
    if (keepTones) tones.push_back({polls, hertz, ticks});
  }

  struct Tone {
    int pollsBefore;  // the frame it sounded in, counted from 0
    float hertz;
    float ticks;
  };

  float clockSeconds;
  std::string dateText;
  std::deque<std::string> keys;
  std::vector<Tone> tones;
  bool keepTones = true;  // off for long runs, where the list would grow
  long toneCount = 0;
  int polls = 0;
  int clockReads = 0;
  int dateReads = 0;
};

}  // namespace pelmorin::testing
