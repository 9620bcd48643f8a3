#include "app/show_on_poll_io.h"

#include "present/stop_signals.h"

namespace pelmorin {

float ShowOnPollIo::readClockSeconds() { return secondsSinceMidnight(clock_.now()); }

std::string ShowOnPollIo::readDateText() { return dateText(clock_.now()); }

std::string ShowOnPollIo::pollKey() {
  std::string key = presenter_.present(screen_.picture());
  ++framesShown_;
  // Every other way to end acts as Escape read in this frame.
  if (presenter_.endRequested() || recordedStopSignal() != 0 ||
      (frameLimit_ && framesShown_ >= *frameLimit_))
    return "\x1b";
  return key;
}

void ShowOnPollIo::playTone(float hertz, float ticks) { tone_.playTone(hertz, ticks); }

}  // namespace pelmorin
