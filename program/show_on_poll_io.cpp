#include "program/show_on_poll_io.h"

#include "platform/key_codes.h"
#include "process/stop_signals.h"

namespace pelmorin {

// The chart reads the time and then the date; both come from one reading of
// the clock, so that the two never straddle a midnight.
float ShowOnPollIo::readClockSeconds() {
  timeRead_ = clock_.now();
  return secondsSinceMidnight(*timeRead_);
}

std::string ShowOnPollIo::readDateText() {
  const LocalMoment moment = timeRead_ ? *timeRead_ : clock_.now();
  timeRead_.reset();
  return dateText(moment);
}

std::string ShowOnPollIo::pollKey() {
  std::string key = presenter_.present(screen_.picture());
  ++framesShown_;
  // Every other way to end acts as Escape read in this frame.
  if (presenter_.endRequested() || recordedStopSignal() != 0 ||
      (frameLimit_ && framesShown_ >= *frameLimit_))
    return escapeKeyText;
  return key;
}

void ShowOnPollIo::playTone(float hertz, float ticks) { tone_.playTone(hertz, ticks); }

}  // namespace pelmorin
