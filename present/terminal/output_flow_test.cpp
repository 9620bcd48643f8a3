#include "present/terminal/output_flow.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>

namespace pelmorin {
namespace {

using namespace std::chrono_literals;
using Clock = OutputFlow::Clock;

const Clock::time_point start{};

// Built with false, the flow records nothing in sent, and maySend agrees before it looks at any
// count.
TEST(OutputFlow, WithoutAnswersEveryFrameMayGo) {
  OutputFlow flow(false);
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(flow.maySend(1000, start));
    flow.sent(1000, start);
  }
  EXPECT_TRUE(flow.pacedByTime());
}

TEST(OutputFlow, OneFrameGoesFirstAndTheNextWaitsForWhatTheLinkCarried) {
  OutputFlow flow(true);
  EXPECT_TRUE(flow.maySend(500, start));
  flow.sent(500, start);
  // Nothing has been acknowledged, so the room is 0 bytes and one frame on its way blocks the
  // next.
  EXPECT_FALSE(flow.maySend(500, start)) << "nothing is known of the link yet";
  flow.acknowledge(start + 10ms);
  EXPECT_TRUE(flow.maySend(500, start + 10ms)) << "nothing on its way";
  flow.sent(500, start + 10ms);
  // The room is 500 bytes carried x (500 ms + 10 ms round trip) / 500 ms = 510, and 500 + 600 is
  // more.
  EXPECT_FALSE(flow.maySend(600, start + 11ms)) << "500 on the way, 500 and a bit carried";
  flow.acknowledge(start + 20ms);
  flow.sent(400, start + 20ms);
  // Two acknowledged frames make the room 1000 x 510 / 500 = 1020, which holds 400 + 400 but not
  // the third 400 asked for below.
  EXPECT_TRUE(flow.maySend(400, start + 21ms)) << "800 on the way of the 1000 carried lately";
  flow.sent(400, start + 21ms);
  EXPECT_FALSE(flow.maySend(400, start + 22ms));
}

// A link of some delay and rate, and frames offered at 60 a second: the
// share of them that went, and the most seconds a frame took to arrive.
struct LinkCase {
  const char* name;
  std::chrono::milliseconds delay;  // there and back
  double bytesPerSecond;            // 0: as fast as frames come
  double leastShareSent;
  double mostSecondsBehind;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class Link : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Link, KeepsThePaceItCanCarryAndStaysNearTheNow) {
  const LinkCase& c = GetParam();
  OutputFlow flow(true);
  // Only the shortest round trip is kept, so the frames' own can lower this one but not raise it.
  flow.noteRoundTrip(c.delay + 1ms);  // the start-up queries' round trip
  constexpr std::size_t frameBytes = 300;
  std::deque<std::pair<Clock::time_point, Clock::time_point>> arrivals;  // sent, answered
  Clock::time_point linkFree = start;
  int offered = 0;
  int sent = 0;
  double behind = 0;
  // Frames sent in the first five seconds are left out of both figures, so that the flow's start,
  // when it knows little of the link, does not weigh on them.
  const Clock::time_point warm = start + 5s;
  for (Clock::time_point now = start; now < start + 30s; now += 16667us) {
    // Answers that are due go in before the next frame is offered, each with its own time rather
    // than the time of this step.
    while (!arrivals.empty() && arrivals.front().second <= now) {
      flow.acknowledge(arrivals.front().second);
      if (arrivals.front().first >= warm)
        behind = std::max(
            behind, std::chrono::duration<double>(arrivals.front().second - arrivals.front().first)
                        .count());
      arrivals.pop_front();
    }
    if (now >= warm) ++offered;
    // A refused frame is dropped, not offered again later.
    if (!flow.maySend(frameBytes, now)) continue;
    flow.sent(frameBytes, now);
    if (now >= warm) ++sent;
    Clock::time_point arrives = now;
    if (c.bytesPerSecond > 0) {
      // A frame starts once the link has finished those before it: at 2,000 bytes a second each of
      // 300 bytes holds it for 150 ms. The delay is added afterwards and does not occupy the link.
      linkFree = std::max(linkFree, now) +
                 std::chrono::duration_cast<Clock::duration>(
                     std::chrono::duration<double>(frameBytes / c.bytesPerSecond));
      arrives = linkFree;
    }
    arrivals.emplace_back(now, arrives + c.delay);
  }
  EXPECT_GE(static_cast<double>(sent) / offered, c.leastShareSent);
  EXPECT_LE(behind, c.mostSecondsBehind);
  EXPECT_FALSE(flow.pacedByTime()) << "the terminal answered all along";
}

// With a rate of 0 only the delay counts: at 600 ms and 60 frames a second some 36 are on their
// way at once, well under mostFramesOnTheirWay.
INSTANTIATE_TEST_SUITE_P(
    Links, Link,
    // clang-format off
    ::testing::Values(
        LinkCase{"near", 1ms, 0, 0.99, 0.1},
        LinkCase{"ocean", 150ms, 0, 0.99, 0.2},
        LinkCase{"transatlanticSsh", 300ms, 0, 0.99, 0.35},
        LinkCase{"farAway", 600ms, 0, 0.99, 0.65},
        // 2,000 bytes a second carries a frame in 150 ms: most are dropped.
        LinkCase{"slow", 1ms, 2000, 0.05, 1.0},
        LinkCase{"slowAndFar", 300ms, 2000, 0.05, 1.3},
        // Room for half the frames.
        LinkCase{"halfTheRate", 100ms, 9000, 0.4, 1.0}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

// A terminal that stops answering: within two seconds frames go by time,
// and an answer brings the acknowledgements back.
TEST(OutputFlow, ATerminalThatStopsAnsweringIsPacedByTimeUntilItAnswers) {
  OutputFlow flow(true);
  flow.sent(300, start);
  flow.acknowledge(start + 20ms);
  flow.sent(300, start + 100ms);
  EXPECT_TRUE(flow.answersOwed());
  EXPECT_FALSE(flow.maySend(300, start + 1s));
  EXPECT_FALSE(flow.pacedByTime());
  EXPECT_TRUE(flow.maySend(300, start + 2200ms));
  EXPECT_TRUE(flow.pacedByTime());
  EXPECT_TRUE(flow.answersOwed()) << "the frames' answers may still come";
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(flow.maySend(300, start + 2200ms + i * 16ms));
    flow.sent(300, start + 2200ms + i * 16ms);
  }
  EXPECT_LE(flow.framesOnTheirWay(), OutputFlow::mostFramesOnTheirWay);
  flow.acknowledge(start + 20s);
  EXPECT_FALSE(flow.pacedByTime()) << "it answers again";
}

// A near link (20 ms there and back, 300 bytes a frame, frames offered at
// 60 a second) whose answers stop from 5 s to 12 s: dropped, or held and
// then let go all at once. Within a second of the first answer that comes
// back every frame goes again, and stays going.
struct StallCase {
  const char* name;
  bool held;  // the answers of the stall come at its end, else never
};

void PrintTo(const StallCase& c, std::ostream* out) { *out << c.name; }

class Stall : public ::testing::TestWithParam<StallCase> {};

TEST_P(Stall, TheFirstAnswerAfterItBringsBackThePaceWithinASecond) {
  OutputFlow flow(true);
  flow.noteRoundTrip(20ms);
  const Clock::time_point stallStart = start + 5s;
  const Clock::time_point stallEnd = start + 12s;
  std::deque<Clock::time_point> answers;  // when each frame's answer comes
  std::optional<Clock::time_point> firstAfter;
  int offeredAfter = 0;
  int sentAfter = 0;
  bool pacedByTimeInTheStall = false;
  for (Clock::time_point now = start; now < start + 20s; now += 16667us) {
    while (!answers.empty() && answers.front() <= now) {
      flow.acknowledge(answers.front());
      if (answers.front() >= stallEnd && !firstAfter) firstAfter = answers.front();
      answers.pop_front();
    }
    const bool mayGo = flow.maySend(300, now);
    if (now > stallStart + 3s && now < stallEnd) pacedByTimeInTheStall |= flow.pacedByTime();
    if (firstAfter && now >= *firstAfter + 1s) {
      ++offeredAfter;
      sentAfter += mayGo;
    }
    if (!mayGo) continue;
    flow.sent(300, now);
    Clock::time_point answered = now + 20ms;
    if (answered >= stallStart && answered < stallEnd) {
      if (!GetParam().held) continue;
      answered = stallEnd;
    }
    answers.push_back(answered);
  }
  EXPECT_TRUE(pacedByTimeInTheStall) << "frames went by time while it was silent";
  ASSERT_TRUE(firstAfter.has_value());
  EXPECT_EQ(sentAfter, offeredAfter) << "every frame from a second after the first answer on";
  EXPECT_GT(offeredAfter, 60 * 6);
  EXPECT_FALSE(flow.pacedByTime());
}

INSTANTIATE_TEST_SUITE_P(Answers, Stall,
                         ::testing::Values(StallCase{"dropped", false}, StallCase{"held", true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A link of 2,000 bytes a second whose first frame is a full repaint of
// 2.7 KB: it takes 1.35 s, what follows waits for it, and from the second
// frame on none arrives more than a second after it was sent.
TEST(OutputFlow, ASlowLinksFirstFrameIsWaitedForAndTheNextStayWithinASecond) {
  OutputFlow flow(true);
  flow.noteRoundTrip(2ms);
  std::deque<std::pair<Clock::time_point, Clock::time_point>> arrivals;  // sent, answered
  Clock::time_point linkFree = start;
  double worstAfterTheFirst = 0;
  int frames = 0;
  int mostSentBetweenAnswers = 0;
  int sentSinceAnswer = 0;
  for (Clock::time_point now = start; now < start + 30s; now += 16667us) {
    while (!arrivals.empty() && arrivals.front().second <= now) {
      flow.acknowledge(arrivals.front().second);
      sentSinceAnswer = 0;
      arrivals.pop_front();
    }
    const std::size_t bytes = frames == 0 ? 2700 : 300;
    if (!flow.maySend(bytes, now)) continue;
    flow.sent(bytes, now);
    linkFree = std::max(linkFree, now) + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(bytes / 2000.0));
    if (frames > 0)
      worstAfterTheFirst =
          std::max(worstAfterTheFirst, std::chrono::duration<double>(linkFree - now).count());
    arrivals.emplace_back(now, linkFree + 1ms);
    ++frames;
    if (frames > 1) mostSentBetweenAnswers = std::max(mostSentBetweenAnswers, ++sentSinceAnswer);
  }
  RecordProperty("worstSecondsBehindFromTheSecondFrame", std::to_string(worstAfterTheFirst));
  EXPECT_LE(worstAfterTheFirst, 1.0);
  // Half a second's worth at that rate, no pile of them.
  EXPECT_LE(mostSentBetweenAnswers, 4);
  EXPECT_GT(frames, 30 * 4) << "the link kept busy";
}

// What the end waits for the answers owed covers the round trips seen, up
// to two seconds.
TEST(OutputFlow, TheEndWaitsForAnswersAsLongAsTheLongestRoundTripAndTwoSecondsAtMost) {
  for (const auto roundTrip : {1ms, 150ms, 300ms, 600ms, 1200ms, 5000ms}) {
    SCOPED_TRACE(std::to_string(roundTrip.count()) + " ms");
    OutputFlow flow(true);
    flow.noteRoundTrip(1ms);
    flow.sent(300, start);
    flow.acknowledge(start + roundTrip);
    EXPECT_GE(flow.drainTime(), std::min<Clock::duration>(roundTrip + 250ms, 2s));
    EXPECT_LE(flow.drainTime(), 2s);
  }
}

// A link that carries the frames at once but brings their answers slowly
// (a byte at a time, each byte late): a full repaint first, then frames a
// tenth its size. Whenever the chart might end, the answers owed come
// within the end's wait for them, and frames that ask for none go between:
// from 5 s on, near the chart's pace where answers come at least six a
// second. Where one answer takes over half that wait, the second owed
// while the link shows its pace (and again once that pace is forgotten)
// comes at most 0.4 s after it.
TEST(OutputFlow, AnswersThatComeSlowlyAreNeverOwedBeyondTheEndsWait) {
  struct Case {
    std::chrono::milliseconds apart;
    std::chrono::milliseconds mostLate;
    double leastFramesPerSecond;
  };
  for (const Case c : {Case{20ms, 0ms, 48}, Case{160ms, 0ms, 50}, Case{600ms, 0ms, 20},
                       Case{900ms, 0ms, 15}, Case{1200ms, 400ms, 15}}) {
    SCOPED_TRACE(std::to_string(c.apart.count()) + " ms between answers");
    OutputFlow flow(true);
    flow.noteRoundTrip(c.apart);
    std::deque<Clock::time_point> answers;  // when each owed one comes
    int frames = 0;
    int framesFrom5s = 0;
    int answered = 0;
    Clock::duration worst{};
    for (Clock::time_point now = start; now < start + 20s; now += 16667us) {
      while (!answers.empty() && answers.front() <= now) {
        flow.acknowledge(answers.front());
        answers.pop_front();
        ++answered;
      }
      if (!answers.empty()) worst = std::max(worst, answers.back() - now - flow.drainTime());
      const std::size_t bytes = frames == 0 ? 2700 : 270;
      if (!flow.maySend(bytes, now)) continue;
      const bool asked = flow.wantsAnswer(now);
      flow.sent(bytes, now, asked);
      ++frames;
      if (now >= start + 5s) ++framesFrom5s;
      if (asked) answers.push_back(std::max(now, answers.empty() ? now : answers.back()) + c.apart);
    }
    EXPECT_LE(worst, c.mostLate) << "the last owed answer came after the end's wait";
    EXPECT_GE(answered, 20s / std::max<Clock::duration>(c.apart, 16667us) / 2)
        << "the answers kept coming";
    EXPECT_GE(framesFrom5s / 15.0, c.leastFramesPerSecond);
  }
}

TEST(OutputFlow, ResetForgetsWhatWasOnItsWay) {
  OutputFlow flow(true);
  flow.sent(100, start);
  EXPECT_FALSE(flow.maySend(100, start));
  flow.reset();
  EXPECT_EQ(flow.framesOnTheirWay(), 0u);
  EXPECT_TRUE(flow.maySend(100, start));
  // With no frame on its way the answer is ignored, so the byte count cannot drop below zero.
  flow.acknowledge(start);  // a late answer changes nothing
  EXPECT_EQ(flow.framesOnTheirWay(), 0u);
}

}  // namespace
}  // namespace pelmorin
