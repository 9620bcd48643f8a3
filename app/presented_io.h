// The ChartIo of a real run: a wall clock, a presenter that shows the picture
// and hands back keys, a tone generator, and the optional frame limit.
#pragma once

#include <optional>

#include "platform/chart_io.h"
#include "platform/presenter.h"
#include "platform/screen.h"
#include "platform/tone.h"
#include "platform/wall_clock.h"

namespace pelmorin {

class PresentedIo final : public ChartIo {
 public:
  PresentedIo(const Screen& screen, WallClock& clock, Presenter& presenter,
              ToneGenerator& tone, std::optional<long long> frameLimit)
      : screen_(screen), clock_(clock), presenter_(presenter), tone_(tone),
        frameLimit_(frameLimit) {}

  float readClockSeconds() override;
  std::string readDateText() override;
  std::string pollKey() override;
  void playTone(float hertz, float ticks) override;

  long long framesShown() const { return framesShown_; }

 private:
  const Screen& screen_;
  WallClock& clock_;
  Presenter& presenter_;
  ToneGenerator& tone_;
  std::optional<long long> frameLimit_;
  long long framesShown_ = 0;
};

}  // namespace pelmorin
