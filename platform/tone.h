// The tone generator: a square wave of a given pitch and length.
#pragma once

#include <memory>

namespace pelmorin {

class ToneGenerator {
 public:
  virtual ~ToneGenerator() = default;
  // Waits while an earlier tone still sounds, then starts this one lasting
  // ticks x 55 ms and returns at once.
  virtual void playTone(float hertz, float ticks) = 0;
  // Stops any tone at once.
  virtual void silence() {}
};

// The length of a tone of `ticks`, 55 ms each; 0 for a length that is no
// real positive number, which sounds nothing.
double toneSeconds(float ticks);

// Sounds nothing and never waits.
std::unique_ptr<ToneGenerator> openSilentTone();

}  // namespace pelmorin
