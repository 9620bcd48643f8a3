// The ChartIo of a run shown by a Presenter. The frame loop polls the
// keyboard once at the end of every frame, so that poll is where the finished
// picture is shown and the frame's pace waited out (by the presenter) before
// it hands back a key; the tone comes along.
#pragma once

#include <optional>

#include "platform/run_io.h"
#include "platform/screen.h"
#include "platform/tone.h"
#include "present/presenter.h"

namespace pelmorin {

class PresenterIo final : public RunIo {
 public:
  PresenterIo(const Screen& screen, WallClock& clock, Presenter& presenter, ToneGenerator& tone,
              std::optional<long long> frameLimit)
      : RunIo(clock, frameLimit), screen_(screen), presenter_(presenter), tone_(tone) {}

  void playTone(float hertz, float ticks) override { tone_.playTone(hertz, ticks); }

 private:
  std::string endFrame() override;

  const Screen& screen_;
  Presenter& presenter_;
  ToneGenerator& tone_;
};

}  // namespace pelmorin
