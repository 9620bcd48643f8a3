// Everything the chart reads from or sends to the world outside its picture:
// the wall clock and date, the keyboard, and the tone. The frame loop sees
// only this; where each comes from is chosen at start-up.
#pragma once

#include <string>

namespace pelmorin {

class ChartIo {
 public:
  virtual ~ChartIo() = default;

  // Seconds since local midnight, with hundredths; always below 86,400.
  virtual float readClockSeconds() = 0;
  // "MM-DD-YYYY".
  virtual std::string readDateText() = 0;
  // Shows the picture, then takes the oldest waiting key: "" when none,
  // "\x1b" for Escape, one character for keys that have a code, and "\0" plus
  // one more byte for keys that have none. Never waits for a key.
  virtual std::string pollKey() = 0;
  // Waits while an earlier tone still sounds, then starts this one and returns.
  virtual void playTone(float hertz, float ticks) = 0;
};

}  // namespace pelmorin
