#include "platform/run_io.h"

#include "platform/key_codes.h"

namespace pelmorin {

// The chart reads the time and then the date; both come from one reading of
// the clock, so that the two never straddle a midnight.
float RunIo::readClockSeconds() {
  timeRead_ = clock_.now();
  return secondsSinceMidnight(*timeRead_);
}

std::string RunIo::readDateText() {
  const LocalMoment moment = timeRead_ ? *timeRead_ : clock_.now();
  timeRead_.reset();
  return dateText(moment);
}

std::string RunIo::pollKey() {
  std::string key = endFrame();
  ++framesShown_;
  if (frameLimit_ && framesShown_ >= *frameLimit_) return escapeKeyText;
  return key;
}

}  // namespace pelmorin
