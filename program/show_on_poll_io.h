// The ChartIo of a real run. The frame loop polls the keyboard once at the end
// of every frame, so that poll is where the finished picture is shown (and
// the frame's pace waited out) before the presenter hands back a key. The
// clock, the tone and the optional frame limit come along.
#pragma once

#include <optional>

#include "platform/chart_io.h"
#include "platform/screen.h"
#include "platform/tone.h"
#include "platform/wall_clock.h"
#include "present/presenter.h"

namespace pelmorin {

class ShowOnPollIo final : public ChartIo {
 public:
  ShowOnPollIo(const Screen& screen, WallClock& clock, Presenter& presenter, ToneGenerator& tone,
               std::optional<long long> frameLimit)
      : screen_(screen),
        clock_(clock),
        presenter_(presenter),
        tone_(tone),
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
  std::optional<LocalMoment> timeRead_;  // the reading the next date is taken from
};

}  // namespace pelmorin
