#include "program/presenter_io.h"

#include <gtest/gtest.h>

#include <deque>

#include "app/frame_loop.h"
#include "tests/support/picture_text.h"

namespace pelmorin {
namespace {

// A clock that moves on to its next moment at every reading.
class SteppingClock final : public WallClock {
 public:
  explicit SteppingClock(std::deque<LocalMoment> moments) : moments_(std::move(moments)) {}
  LocalMoment now() override {
    const LocalMoment moment = moments_.front();
    if (moments_.size() > 1) moments_.pop_front();
    return moment;
  }

 private:
  std::deque<LocalMoment> moments_;
};

class Unseen final : public Presenter {
 public:
  std::string present(const Picture&) override { return {}; }
};

// The time and the date of one frame come from one reading, even when the
// clock passes midnight between the two calls.
TEST(PresenterIo, TimeAndDateOfAFrameAreOneMoment) {
  const LocalMoment beforeMidnight{12, 31, 2026, 23, 59, 59, 99};
  const LocalMoment afterMidnight{1, 1, 2027, 0, 0, 0, 0};
  SteppingClock clock({beforeMidnight, afterMidnight, afterMidnight});
  Screen screen;
  Unseen presenter;
  const auto tone = openSilentTone();
  PresenterIo io(screen, clock, presenter, *tone, std::nullopt);
  EXPECT_EQ(io.readClockSeconds(), 86399.99f);
  EXPECT_EQ(io.readDateText(), "12-31-2026");
  // A date read on its own reads the clock afresh.
  EXPECT_EQ(io.readDateText(), "01-01-2027");
}

TEST(PresenterIo, TheStartAndThePanelNeverMixTwoDays) {
  const LocalMoment beforeMidnight{12, 31, 2026, 23, 59, 59, 99};
  const LocalMoment afterMidnight{1, 1, 2027, 0, 0, 0, 0};
  SteppingClock clock({beforeMidnight, afterMidnight, beforeMidnight, afterMidnight});
  Screen screen;
  Unseen presenter;
  const auto tone = openSilentTone();
  PresenterIo io(screen, clock, presenter, *tone, 1);
  ChartState state;
  startChart(state, screen, io);
  EXPECT_EQ(state.yearText, "2026") << "the start's date is that of its time";
  runFrame(state, screen, io);
  // The panel's first frame read midnight, and the date of midnight with it
  // (the clock's next reading would have been the old year's again).
  EXPECT_EQ(testing::rowText(screen.picture(), 2, 67, 6, 15), "00 hrs");
  EXPECT_EQ(testing::rowText(screen.picture(), 23, 58, 11, 15), "01 JAN 2027");
}

}  // namespace
}  // namespace pelmorin
