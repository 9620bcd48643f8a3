// What every real run's ChartIo does alike, wherever the chart is shown:
// the time and the date of a frame from one reading of the clock, and the
// frame limit read as Escape at the end of its last frame. A front-end adds
// how the picture is shown and where keys and tones come from.
#pragma once

#include <optional>
#include <string>

#include "platform/chart_io.h"
#include "platform/wall_clock.h"

namespace pelmorin {

class RunIo : public ChartIo {
 public:
  RunIo(WallClock& clock, std::optional<long long> frameLimit)
      : clock_(clock), frameLimit_(frameLimit) {}

  float readClockSeconds() final;
  std::string readDateText() final;
  std::string pollKey() final;

  long long framesShown() const { return framesShown_; }

 protected:
  // Ends the frame: shows the picture and takes the oldest waiting key, or
  // Escape when the chart was asked to end another way.
  virtual std::string endFrame() = 0;

 private:
  WallClock& clock_;
  std::optional<long long> frameLimit_;
  long long framesShown_ = 0;
  std::optional<LocalMoment> timeRead_;  // the reading the next date is taken from
};

}  // namespace pelmorin
