// How many frames may be on their way to the terminal. A frame may end with
// a query the terminal answers only once it has taken every byte before it,
// so an answer acknowledges the oldest such frame still on its way, and the
// frames before it, and tells how long the round trip took. Most frames
// ask; one does not when the answers owed would take longer to come than
// the end waits for them, at the pace the link brought them lately.
// A new frame goes out while the bytes on their way are no more than the
// link carries in half a second plus its shortest round trip, at the rate
// it carried lately: on a slow link that keeps the newest frame less than
// about a second from the screen, frames that find the link busy being
// dropped; on a distant one with room enough every frame goes, a round
// trip's worth of them on their way at once. A terminal that stops
// answering gets frames paced by time, as one that never answered, until
// it answers again: the frames sent meanwhile may never be answered (a link
// that dropped their answers), so the first answer after the silence
// forgets them and the frames go at the measured pace at once, an answer
// that comes too soon to be a newer frame's being taken for one of theirs.
// The rate is what the link carried over the time it took, so that a first
// frame larger than a window's worth (a full repaint on a slow link) is not
// taken as carried in the window. Pure: it is told what was sent and
// acknowledged, and when.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

namespace pelmorin {

class OutputFlow {
 public:
  using Clock = std::chrono::steady_clock;

  // What the link is allowed to hold beyond a round trip's worth.
  static constexpr std::chrono::milliseconds window{500};
  // How long frames may go unanswered before the terminal is taken to have
  // stopped answering.
  static constexpr std::chrono::seconds silenceAllowed{2};
  static constexpr std::size_t mostFramesOnTheirWay = 256;
  // The longest the answers still due at the end are waited for.
  static constexpr std::chrono::seconds longestDrain{2};
  // Beyond the answers' own time at the end, for the last one's pieces.
  static constexpr std::chrono::milliseconds drainMargin{250};
  // How long a slow answer's spacing bounds the answers asked for: once
  // it is forgotten, the link may show again that it keeps up.
  static constexpr std::chrono::seconds spacingKept{10};

  // acknowledged: the terminal answers the frames' query; without it only
  // the terminal's own buffer holds frames back.
  explicit OutputFlow(bool acknowledged) : acknowledged_(acknowledged) {}

  // A round trip measured apart from the frames (the start-up queries).
  void noteRoundTrip(Clock::duration roundTrip);

  // Whether a frame of about `bytes` may go out now.
  bool maySend(std::size_t bytes, Clock::time_point now);
  // Whether the frame about to go asks for its answer: while the answers
  // owed would come within the end's wait, or while the terminal is silent
  // one a second, so that a link that brings answers slowly is not left
  // with a pile of them to bring.
  bool wantsAnswer(Clock::time_point now) const;
  // `asked`: the frame ends with the query, and its answer is owed.
  void sent(std::size_t bytes, Clock::time_point now, bool asked = true);
  void acknowledge(Clock::time_point now);
  // Forgets the frames on their way (their answers may never come, and
  // are owed until a newer frame's comes).
  void reset();

  std::size_t framesOnTheirWay() const { return onTheirWay_.size(); }
  // Some frame's answer may still come: its Escape is no key. So while the
  // terminal is silent too, and for the frames sent before a silence until
  // a newer frame's answer shows that theirs are done.
  bool answersOwed() const { return !onTheirWay_.empty() || lateAnswers_ > 0; }
  // How long the answers owed at the end may take: half as long again as
  // the longest round trip seen and a quarter of a second, or as long as
  // the ones owed take at the spacing of answers seen lately and a quarter
  // of a second if that is longer; at least half a second and at most
  // longestDrain.
  Clock::duration drainTime() const;
  // The terminal stopped answering: frames go by time alone.
  bool pacedByTime() const { return !acknowledged_ || silent_; }
  // It answered once and has stopped.
  bool silent() const { return silent_; }

 private:
  // A frame that asked for its answer, with the ones sent before it that
  // did not: the answer tells that all of them were taken.
  struct Frame {
    Clock::time_point sent;
    Clock::time_point firstSent;
    std::size_t bytes;
  };
  struct Carried {
    Clock::time_point answered;
    std::size_t bytes;
    Clock::time_point busySince;  // its sending, or the answer before it if later
  };
  void forgetBefore(Clock::time_point now);
  // How long the link takes to bring an answer at most, from the answers
  // owed at once lately; or `slower`, from those of them that came much
  // further apart than they were asked for. Nothing when none tell.
  std::optional<Clock::duration> spacingSeen(bool slower = false) const;
  Clock::duration shortestRoundTrip() const {
    return shortestRoundTrip_.value_or(Clock::duration::zero());
  }

  bool acknowledged_;
  bool silent_ = false;
  std::deque<Frame> onTheirWay_;
  std::size_t bytesOnTheirWay_ = 0;  // the unasked frames' too
  std::size_t unaskedBytes_ = 0;     // sent since the last frame that asked
  Clock::time_point unaskedSince_{};
  std::deque<Carried> carried_;  // acknowledged lately
  std::size_t bytesCarried_ = 0;
  std::optional<Clock::duration> shortestRoundTrip_;
  Clock::duration longestRoundTrip_{};
  Clock::time_point lastAnswer_{};  // or the first frame sent since
  Clock::time_point lastAcknowledged_{};
  Clock::time_point lastAcknowledgedSent_{};  // the frame that answer was for
  std::size_t lateAnswers_ = 0;               // of frames sent before the last silence
  Clock::time_point lastAsked_{};
  // The time between two answers owed at once: at most how long the link
  // takes to bring one; just that when they came much further apart than
  // they were asked for (`slower`).
  struct Spacing {
    Clock::time_point seen;
    Clock::duration gap;
    bool slower;
  };
  std::deque<Spacing> spacings_;
};

}  // namespace pelmorin
