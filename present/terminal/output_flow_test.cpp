#include "present/terminal/output_flow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace pelmorin {
namespace {

using namespace std::chrono_literals;
using Clock = OutputFlow::Clock;
const Clock::time_point start{};

TEST(OutputFlow, WithoutAnswersEveryFrameMayGo) {
  OutputFlow flow(false);
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(flow.maySend(1000, start));
    flow.sent(1000);
  }
}

TEST(OutputFlow, OneFrameGoesFirstAndTheNextWaitsForWhatTheLinkCarried) {
  OutputFlow flow(true);
  EXPECT_TRUE(flow.maySend(500, start));
  flow.sent(500);
  EXPECT_FALSE(flow.maySend(500, start)) << "nothing is known of the link yet";
  flow.acknowledge(start + 10ms);
  EXPECT_TRUE(flow.maySend(500, start + 10ms)) << "nothing on its way";
  flow.sent(500);
  EXPECT_FALSE(flow.maySend(500, start + 11ms)) << "500 on the way, 500 carried: no room";
  flow.acknowledge(start + 20ms);
  flow.sent(400);
  EXPECT_TRUE(flow.maySend(400, start + 21ms)) << "800 on the way of the 1000 carried lately";
  flow.sent(400);
  EXPECT_FALSE(flow.maySend(400, start + 22ms));
}

// On a slow link what was carried half a second ago no longer counts, so
// the bytes on their way stay within what half a second carries.
TEST(OutputFlow, ASlowLinkKeepsLittleOnItsWay) {
  OutputFlow flow(true);
  Clock::time_point now = start;
  std::size_t mostOnTheWay = 0;
  std::size_t onTheWay = 0;
  // 2,000 bytes a second, frames of 300 bytes offered every 16 ms.
  Clock::time_point linkFree = start;
  std::deque<Clock::time_point> arrivals;
  for (int step = 0; step < 2000; ++step, now += 16ms) {
    while (!arrivals.empty() && arrivals.front() <= now) {
      flow.acknowledge(arrivals.front());
      arrivals.pop_front();
      onTheWay -= 300;
    }
    if (!flow.maySend(300, now)) continue;
    flow.sent(300);
    onTheWay += 300;
    linkFree = std::max(linkFree, now) + 150ms;
    arrivals.push_back(linkFree);
    mostOnTheWay = std::max(mostOnTheWay, onTheWay);
  }
  EXPECT_LE(mostOnTheWay, 1200u) << "at most about half a second's bytes and one frame";
}

TEST(OutputFlow, ResetForgetsWhatWasOnItsWay) {
  OutputFlow flow(true);
  flow.sent(100);
  EXPECT_FALSE(flow.maySend(100, start));
  flow.reset();
  EXPECT_EQ(flow.framesOnTheirWay(), 0u);
  EXPECT_TRUE(flow.maySend(100, start));
  flow.acknowledge(start);  // a late answer changes nothing
  EXPECT_EQ(flow.framesOnTheirWay(), 0u);
}

}  // namespace
}  // namespace pelmorin
