#include "present/terminal/output_flow.h"

#include <algorithm>

namespace pelmorin {

void OutputFlow::noteRoundTrip(Clock::duration roundTrip) {
  shortestRoundTrip_ = std::min(shortestRoundTrip_.value_or(roundTrip), roundTrip);
  longestRoundTrip_ = std::max(longestRoundTrip_, roundTrip);
}

bool OutputFlow::maySend(std::size_t bytes, Clock::time_point now) {
  if (!acknowledged_) return true;
  forgetBefore(now);
  if (!silent_ && !onTheirWay_.empty() && now - lastAnswer_ > silenceAllowed) silent_ = true;
  if (silent_ || onTheirWay_.empty()) return true;
  if (onTheirWay_.size() >= mostFramesOnTheirWay) return false;
  // What the link carried in the window, at that rate for the window and a
  // round trip.
  const auto roundTrip = shortestRoundTrip();
  const auto span = window + roundTrip;
  // What was carried lately took the window, or longer: since the link
  // began carrying the oldest of it, less the round trip's own delay.
  const Clock::duration carrying =
      carried_.empty()
          ? Clock::duration(window)
          : std::max<Clock::duration>(window, now - carried_.front().busySince - roundTrip);
  const double share =
      std::chrono::duration<double>(span) / std::chrono::duration<double>(carrying);
  return static_cast<double>(bytesOnTheirWay_ + bytes) <=
         static_cast<double>(bytesCarried_) * share;
}

bool OutputFlow::wantsAnswer(Clock::time_point now) const {
  if (!acknowledged_) return false;
  if (silent_) return now - lastAsked_ >= std::chrono::seconds(1);
  if (onTheirWay_.empty()) return true;
  if (onTheirWay_.size() >= mostFramesOnTheirWay) return false;
  // The answers owed must come within the end's wait at the pace the link
  // brought them lately: it may bring them more slowly than it carries
  // frames (a byte at a time, each late). Until it has shown that pace, a
  // second answer may be owed however long the first took: without it a
  // distant link would never show that it brings answers as fast as asked.
  // Nor is one asked for sooner after the last than the link brings them:
  // it would only wait behind it, and the bytes an answer tells of would be
  // a frame's, not what the link carried meanwhile.
  const auto spacing = spacingSeen();
  const auto slower = spacingSeen(true);
  if (slower && now - lastAsked_ < *slower) return false;
  const double owedAfter = static_cast<double>(onTheirWay_.size() + 1);
  return owedAfter <= (spacing ? 1 : 2) ||
         owedAfter * std::chrono::duration<double>(spacing.value_or(shortestRoundTrip())) <=
             std::chrono::duration<double>(longestDrain - drainMargin);
}

void OutputFlow::sent(std::size_t bytes, Clock::time_point now, bool asked) {
  if (!acknowledged_) return;
  if (!asked) {
    // Paced by time, nothing will tell when it was taken; else the next
    // frame's answer does.
    if (silent_ || onTheirWay_.empty()) return;
    if (unaskedBytes_ == 0) unaskedSince_ = now;
    unaskedBytes_ += bytes;
    bytesOnTheirWay_ += bytes;
    return;
  }
  lastAsked_ = now;
  if (onTheirWay_.empty() && !silent_) lastAnswer_ = now;
  if (onTheirWay_.size() == mostFramesOnTheirWay) {  // only while silent
    bytesOnTheirWay_ -= onTheirWay_.front().bytes;
    onTheirWay_.pop_front();
  }
  onTheirWay_.push_back({now, unaskedBytes_ > 0 ? unaskedSince_ : now, bytes + unaskedBytes_});
  bytesOnTheirWay_ += bytes;
  unaskedBytes_ = 0;
}

void OutputFlow::acknowledge(Clock::time_point now) {
  if (onTheirWay_.empty() && lateAnswers_ == 0) return;  // a late answer to a start-up query
  if (silent_) {
    // It ends a silence: which frame it answers is not known, nor whether
    // the others' answers will ever come, and their round trips say nothing
    // of the link's.
    lateAnswers_ += onTheirWay_.size() - 1;
    onTheirWay_.clear();
    bytesOnTheirWay_ = 0;
    unaskedBytes_ = 0;
    silent_ = false;
    lastAnswer_ = now;
    return;
  }
  lastAnswer_ = now;
  // The link keeps order: an answer that comes before the oldest frame can
  // have been answered is one of the earlier frames', and one that can be
  // the oldest frame's shows that theirs are done.
  if (lateAnswers_ > 0) {
    const auto soonest = shortestRoundTrip() / 2;
    if (onTheirWay_.empty() || now - onTheirWay_.front().sent < soonest) {
      --lateAnswers_;
      return;
    }
    lateAnswers_ = 0;
  }
  const Frame frame = onTheirWay_.front();
  onTheirWay_.pop_front();
  // Two answers owed at once show how long the link takes to bring one, at
  // most; ones that came much further apart than they were asked for show
  // that the link is slower than they were asked for.
  if (frame.sent < lastAcknowledged_) {
    const Clock::duration apart = now - lastAcknowledged_;
    const Clock::duration asked = frame.sent - lastAcknowledgedSent_;
    spacings_.push_back({now, apart, apart > asked * 2 + std::chrono::milliseconds(5)});
  }
  lastAcknowledgedSent_ = frame.sent;
  bytesOnTheirWay_ -= frame.bytes;
  carried_.push_back({now, frame.bytes, std::max(frame.firstSent, lastAcknowledged_)});
  bytesCarried_ += frame.bytes;
  lastAcknowledged_ = now;
  noteRoundTrip(now - frame.sent);
  forgetBefore(now);
}

void OutputFlow::reset() {
  lateAnswers_ += onTheirWay_.size();
  onTheirWay_.clear();
  bytesOnTheirWay_ = 0;
  unaskedBytes_ = 0;
}

OutputFlow::Clock::duration OutputFlow::drainTime() const {
  Clock::duration wanted = longestRoundTrip_ * 3 / 2 + drainMargin;
  const Clock::duration spacing = spacingSeen().value_or(shortestRoundTrip());
  wanted = std::max(wanted, spacing * static_cast<long>(onTheirWay_.size()) + drainMargin);
  return std::clamp<Clock::duration>(wanted, std::chrono::milliseconds(500), longestDrain);
}

std::optional<OutputFlow::Clock::duration> OutputFlow::spacingSeen(bool slower) const {
  // Answers that came much further apart than asked came at the link's
  // pace; the others came at least as fast as it, the nearest ones telling
  // the most.
  std::optional<Clock::duration> widestSlower;
  std::optional<Clock::duration> nearestKept;
  for (const Spacing& s : spacings_) {
    if (s.slower) widestSlower = std::max(widestSlower.value_or(s.gap), s.gap);
    else nearestKept = std::min(nearestKept.value_or(s.gap), s.gap);
  }
  if (slower || !nearestKept) return widestSlower;
  return std::max(*nearestKept, widestSlower.value_or(*nearestKept));
}

void OutputFlow::forgetBefore(Clock::time_point now) {
  while (!spacings_.empty() && now - spacings_.front().seen > spacingKept) spacings_.pop_front();
  // The newest stays, however old: answers asked for far apart still tell
  // the rate the link carries between them.
  while (carried_.size() > 1 && now - carried_.front().answered > window) {
    bytesCarried_ -= carried_.front().bytes;
    carried_.pop_front();
  }
}

}  // namespace pelmorin
