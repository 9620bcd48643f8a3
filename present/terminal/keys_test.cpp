/*
 * Drives KeyDecoder with byte strings and made-up times, and checks the keys and reports that come
 * out. Time is passed in with each call, so nothing here sleeps or needs a terminal. A test feeds
 * bytes, moves time on with expire() so that whatever is half read can settle, and then empties
 * the queues. Keys and terminal answers leave by separate queues, so a test that cares about both
 * has to empty both. Tables cover sequences, gaps after an Escape and answers in pieces; the other
 * tests each play one scenario, one of them with seeded random gaps.
 */
#include "present/terminal/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace pelmorin {
namespace {

using namespace std::chrono_literals;
using Clock = KeyDecoder::Clock;

// The clock's epoch. Only differences from it matter, so results don't depend on when or how fast
// the tests run.
const Clock::time_point start{};

std::string extended(unsigned char code) { return extendedKeyText(code); }
// The expected text of Alt with a key: no character, but a code of its own, wrapped the same way
// as an arrow's.
std::string alt(char key) { return extended(altKeyCode(key)); }

// Takes keys until hasKey() says no, oldest first. Reports stay in the decoder, so a test that
// expects some has to take them itself.
std::vector<std::string> drain(KeyDecoder& decoder) {
  std::vector<std::string> keys;
  while (decoder.hasKey()) keys.push_back(decoder.take());
  return keys;
}

// Feeds bytes in one read and then lets any waiting Escape settle.
std::vector<std::string> decode(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes, start);
  // One second is far beyond the 30 ms an Escape waits, so a lone "\x1b" comes out as Escape and
  // an unfinished "\x1b[" as Alt with the bracket.
  decoder.expire(start + 1s);
  return drain(decoder);
}

struct SequenceCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class KeySequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(KeySequence, DecodesToTheseKeys) { EXPECT_EQ(decode(GetParam().bytes), GetParam().keys); }

// Modifiers are dropped: "\x1b[1;2S" is plain F4, f1 + 3. A sequence cut short gives one unknown
// key, and the byte that broke it still counts: "\x1b[1;2\x03" gives unknown and then "\x03". A
// string cut short by another sequence gives no key at all, only the arrow that follows. The
// literal before "c" is split because "\x07c" would be read as a single hex escape.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeySequence,
    // clang-format off
    ::testing::Values(
        SequenceCase{"plain", "aZ \r", {"a", "Z", " ", "\r"}},
        SequenceCase{"loneEscape", "\x1b", {"\x1b"}},
        SequenceCase{"twoEscapes", "\x1b\x1b", {"\x1b", "\x1b"}},
        SequenceCase{"csiArrows", "\x1b[A\x1b[B\x1b[C\x1b[D",
                     {extended(keyCode::up), extended(keyCode::down),
                      extended(keyCode::right), extended(keyCode::left)}},
        SequenceCase{"ss3Arrow", "\x1bOA", {extended(keyCode::up)}},
        SequenceCase{"modifiedArrow", "\x1b[1;5C", {extended(keyCode::right)}},
        SequenceCase{"tildeKeys", "\x1b[5~\x1b[3~\x1b[15~\x1b[24~",
                     {extended(keyCode::pageUp), extended(keyCode::del),
                      extended(keyCode::f1 + 4),
                      extended(keyCode::f12)}},
        SequenceCase{"functionKeys", "\x1bOP\x1b[[A\x1b[1;2S",
                     {extended(keyCode::f1), extended(keyCode::f1),
                      extended(keyCode::f1 + 3)}},
        SequenceCase{"unknownSequence", "\x1b[200~", {extended(keyCode::unknown)}},
        SequenceCase{"altKey", "\x1bx", {alt('x')}},
        SequenceCase{"altBracketAlone", "\x1b[", {alt('[')}},
        SequenceCase{"altOAlone", "\x1bO", {alt('O')}},
        SequenceCase{"altWithoutACode", "\x1b!", {extended(keyCode::unknown)}},
        SequenceCase{"backspaceAsDelete", "\x7f", {"\b"}},
        SequenceCase{"mixed", "a\x1b[Bb\x1b", {"a", extended(keyCode::down), "b", "\x1b"}},
        SequenceCase{"brokenByControlByte", "\x1b[1;2\x03", {extended(keyCode::unknown), "\x03"}},
        SequenceCase{"brokenByEscape", "\x1b[1\x1b[A",
                     {extended(keyCode::unknown), extended(keyCode::up)}},
        SequenceCase{"altP", "\x1bP", {alt('P')}},
        SequenceCase{"altRightBracket", "\x1b]", {alt(']')}},
        // The terminal's answers to our queries are no keys.
        SequenceCase{"answersAmongKeys",
                     "a\x1b[?62;4c\x1b[0nb\x1b[6;20;9t\x1b[>1;10;0c\x1b[?2;0;640;480S"
                     "\x1b_Gi=31;OK\x1b\\\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b]4;1;rgb:00/00/aa\x07" "c",
                     {"a", "b", "c"}},
        SequenceCase{"stringEndedByAnotherSequence", "\x1bPxyz\x1b[A", {extended(keyCode::up)}}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

TEST(KeyDecoder, EscapeWaitsForTheNextByteBeforeCountingAsAKey) {
  KeyDecoder decoder;
  decoder.feed("\x1b", start);
  ASSERT_TRUE(decoder.deadline().has_value());
  EXPECT_EQ(*decoder.deadline(), start + KeyDecoder::escapeWait);
  // The wait ends exactly at its deadline: at 29 ms the Escape is still open, at 30 ms it is a
  // key.
  decoder.expire(start + 29ms);
  EXPECT_FALSE(decoder.hasKey());
  decoder.expire(start + 30ms);
  EXPECT_EQ(drain(decoder), std::vector<std::string>{"\x1b"});
  // With nothing half read there is no deadline, so a caller has no reason to wake up.
  EXPECT_FALSE(decoder.deadline().has_value());
}

// The sequence takes 70 ms in all, more than twice the wait, but no gap is longer than 25 ms. The
// wait therefore has to run from the latest byte, not from the Escape.
TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  decoder.feed("\x1b", start);
  decoder.expire(start + 20ms);
  decoder.feed("[", start + 20ms);
  decoder.expire(start + 45ms);  // 25 ms after its last byte: still waiting
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed("1;5", start + 45ms);
  decoder.feed("A", start + 70ms);
  EXPECT_EQ(drain(decoder), std::vector<std::string>{extended(keyCode::up)});
}

struct GapCase {
  // Time between the read that brings the Escape and the one that brings "[A".
  std::chrono::milliseconds gap;
  std::vector<std::string> keys;
};

void PrintTo(const GapCase& c, std::ostream* out) { *out << c.gap.count() << " ms"; }

class EscapeGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(EscapeGap, ByteAfterEscapeContinuesItOnlyWithinTheWait) {
  KeyDecoder decoder;
  decoder.feed("\x1b", start);
  // No expire() comes between the two reads, so feed() itself must settle an overdue Escape before
  // it looks at the new bytes. From 30 ms on, "[" and "A" are then ordinary keys.
  decoder.feed("[A", start + GetParam().gap);
  decoder.expire(start + GetParam().gap);
  EXPECT_EQ(drain(decoder), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Timing, EscapeGap,
    // clang-format off
    ::testing::Values(GapCase{0ms, {extended(keyCode::up)}},
                      GapCase{29ms, {extended(keyCode::up)}},
                      GapCase{30ms, {"\x1b", "[", "A"}},
                      GapCase{500ms, {"\x1b", "[", "A"}}),
    // clang-format on
    [](const auto& test) { return std::to_string(test.param.gap.count()) + "ms"; });

TEST(KeyDecoder, KeysComeOutOldestFirstThenNothing) {
  KeyDecoder decoder;
  decoder.feed("x", start);
  decoder.feed("\x1b[D", start + 1ms);
  decoder.feed("y", start + 2ms);
  EXPECT_EQ(decoder.take(), "x");
  EXPECT_EQ(decoder.take(), extended(keyCode::left));
  EXPECT_EQ(decoder.take(), "y");
  // With no key waiting, take() gives an empty string, which no real key is.
  EXPECT_EQ(decoder.take(), "");
  EXPECT_FALSE(decoder.hasKey());
}

TEST(KeyDecoder, AnswersComeOutAsReportsInOrder) {
  KeyDecoder decoder;
  // The x right after the first string's closing backslash is a key of its own, and it must not
  // disturb the order of the reports around it.
  decoder.feed("\x1b_Gi=31;OK\x1b\\x\x1b[?63;1;4c\x1bP1$r38:2:1:2:3m\x1b\\\x1b[0n", start);
  EXPECT_EQ(drain(decoder), std::vector<std::string>{"x"});
  std::vector<TerminalReport> reports;
  while (decoder.hasReport()) reports.push_back(decoder.takeReport());
  // The first member is the byte after the Escape. For '[' the body keeps its final letter, as in
  // "0n"; for '_' and 'P' the closing Escape and backslash are left out.
  const std::vector<TerminalReport> expected = {
      {'_', "Gi=31;OK"}, {'[', "?63;1;4c"}, {'P', "1$r38:2:1:2:3m"}, {'[', "0n"}};
  EXPECT_EQ(reports, expected);
}

TEST(KeyDecoder, IsIdleOnlyWithNothingHalfReadNorAReportWaiting) {
  KeyDecoder decoder;
  EXPECT_TRUE(decoder.idle());
  decoder.feed("\x1b[0", start);
  EXPECT_FALSE(decoder.idle());  // a sequence half read
  decoder.feed("n", start);
  EXPECT_FALSE(decoder.idle());  // its report not yet taken
  // The report itself doesn't matter here, only that taking it empties the queue.
  decoder.takeReport();
  EXPECT_TRUE(decoder.idle());
  decoder.feed("q", start);
  EXPECT_TRUE(decoder.idle());  // a key waiting for the chart is no part of what is read next
  decoder.feed("\x1b", start);
  EXPECT_FALSE(decoder.idle());  // an Escape that may begin a sequence
}

TEST(KeyDecoder, AnAnswerSplitAcrossSlowReadsStaysWhole) {
  KeyDecoder decoder;
  decoder.feed("\x1b_Gi=3", start);
  decoder.expire(start + 400ms);  // a string waits longer than a key sequence
  // The string's terminator is split as well: its Escape comes at 400 ms and the backslash at 800
  // ms. That Escape must not settle as a key, nor make the backslash an Alt key.
  decoder.feed("1;OK\x1b", start + 400ms);
  decoder.feed("\\", start + 800ms);
  EXPECT_FALSE(decoder.hasKey());
  ASSERT_TRUE(decoder.hasReport());
  EXPECT_EQ(decoder.takeReport(), (TerminalReport{'_', "Gi=31;OK"}));
}

// While an answer is due: bytes read at these times after the first, then
// time passes to `settled`; the keys and reports that come out.
struct DueCase {
  const char* name;
  std::vector<std::pair<std::chrono::milliseconds, std::string>> reads;
  // When the last expire() happens, counted from start like the reads' times.
  std::chrono::milliseconds settled;
  std::vector<std::string> keys;
  std::vector<TerminalReport> reports;
};

void PrintTo(const DueCase& c, std::ostream* out) { *out << c.name; }

class AnswerDue : public ::testing::TestWithParam<DueCase> {};

// The answer is due within a second.
TEST_P(AnswerDue, PiecesOfTheAnswerMakeItWholeAndEscapeStaysAKey) {
  const DueCase& c = GetParam();
  KeyDecoder decoder;
  decoder.expectAnswer(start + 1s);
  for (const auto& [at, bytes] : c.reads) {
    // Time moves on before the bytes are fed, so an Escape whose wait ended between two reads is
    // settled before the later bytes can join it.
    decoder.expire(start + at);
    decoder.feed(bytes, start + at);
  }
  decoder.expire(start + c.settled);
  EXPECT_EQ(drain(decoder), c.keys);
  std::vector<TerminalReport> reports;
  while (decoder.hasReport()) reports.push_back(decoder.takeReport());
  EXPECT_EQ(reports, c.reports);
}

const TerminalReport statusAnswer{'[', "0n"};

// While an answer is due, a lone Escape waits much longer than 30 ms, since it may be the answer's
// first byte. A gap of 700 ms inside an answer still joins (byteByByte), but 750 ms of quiet make
// a lone Escape the key. A second Escape shows that the first was typed, even in the middle of an
// answer: "\x1b[", "\x1b", "0", "n" gives the key and a whole "0n". A q that comes 200 ms after
// the Escape is a separate key, while "\x1bq" in one read is Alt with q.
INSTANTIATE_TEST_SUITE_P(
    Pieces, AnswerDue,
    // clang-format off
    ::testing::Values(
        DueCase{"escapeThenTheRest", {{0ms, "\x1b"}, {200ms, "[0n"}}, 300ms, {}, {statusAnswer}},
        DueCase{"byteByByte", {{0ms, "\x1b"}, {100ms, "["}, {200ms, "0"}, {900ms, "n"}}, 950ms,
                {}, {statusAnswer}},
        DueCase{"aStringInPieces", {{0ms, "\x1b"}, {300ms, "_Gi=31;OK"}, {600ms, "\x1b"}, {900ms, "\\"}},
                950ms, {}, {{'_', "Gi=31;OK"}}},
        // Still waiting: nothing yet.
        DueCase{"escapeWaitsWhileDue", {{0ms, "\x1b"}}, 500ms, {}, {}},
        DueCase{"escapeSettlesOnceNoLongerDue", {{0ms, "\x1b"}}, 1s, {"\x1b"}, {}},
        DueCase{"escapeBeforeTheWholeAnswer", {{0ms, "\x1b"}, {200ms, "\x1b[0n"}}, 300ms,
                {"\x1b"}, {statusAnswer}},
        DueCase{"escapeBeforeTheAnswersPieces", {{0ms, "\x1b"}, {200ms, "\x1b"}, {400ms, "[0n"}},
                500ms, {"\x1b"}, {statusAnswer}},
        DueCase{"escapeInTheMiddleOfTheAnswer", {{0ms, "\x1b["}, {100ms, "\x1b"}, {110ms, "0"}, {200ms, "n"}},
                300ms, {"\x1b"}, {statusAnswer}},
        DueCase{"escapeThenAKey", {{0ms, "\x1b"}, {200ms, "q"}}, 300ms, {"\x1b", "q"}, {}},
        // The link brought nothing for answerGap: what was on its way is given
        // up, and an Escape waiting is the key.
        DueCase{"escapeOnceTheLinkIsQuiet", {{0ms, "\x1b"}}, 750ms, {"\x1b"}, {}},
        DueCase{"answersPieceAfterTheLinkWasQuiet", {{0ms, "\x1b"}, {800ms, "[0n"}}, 900ms,
                {"\x1b", "[", "0", "n"}, {}},
        DueCase{"altKeyStillQuick", {{0ms, "\x1bq"}}, 100ms, {alt('q')}, {}}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

// A link that brings the answers a byte at a time, each byte up to 0.3 s
// after the one before (seeded), answers owed all along, and the Escape key
// pressed now and then between them: no answer is ever a key, every Escape
// pressed is one, and each is the key by answerGap after the link has gone
// quiet at the latest.
TEST(KeyDecoder, AnswersAByteAtATimeNeverMakeAKeyAndEscapeIsTakenOnceTheLinkIsQuiet) {
  // Both kinds of answer are here, those ended by a letter and those ended by Escape and
  // backslash, so gaps also fall inside the terminators.
  const std::vector<std::string> answers = {"\x1b[0n", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
                                            "\x1b[6;20;10t", "\x1b_Gi=31;OK\x1b\\",
                                            "\x1bP1$r0;38:2::1:2:3m\x1b\\"};
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> gap(0, 300);
    KeyDecoder decoder;
    // The answers never stop being due, so only a quiet link or later bytes can settle an Escape.
    decoder.expectAnswer(Clock::time_point::max());
    Clock::time_point now = start;
    int pressed = 0;
    int taken = 0;
    std::vector<TerminalReport> reports;
    const auto advance = [&](std::chrono::milliseconds by) {
      // Time passes as the presenter lets it: up to the decoder's deadline.
      const Clock::time_point until = now + by;
      // Settling one thing may leave another with a deadline of its own, so each is visited in
      // turn. The loop ends only because expire() clears or moves on the deadline it is given.
      while (const auto deadline = decoder.deadline()) {
        if (*deadline > until) break;
        // A deadline may already lie behind now, and time must not run backwards.
        now = std::max(now, *deadline);
        decoder.expire(now);
      }
      now = until;
      decoder.expire(now);
      for (; decoder.hasKey(); ++taken) EXPECT_EQ(decoder.take(), "\x1b");
      while (decoder.hasReport()) reports.push_back(decoder.takeReport());
    };
    for (int round = 0; round < 20; ++round) {
      for (const std::string& answer : answers) {
        for (const char byte : answer) {
          decoder.feed(std::string(1, byte), now);
          // At most 300 ms, shorter than answerGap, so a pause inside an answer never counts as a
          // quiet link.
          advance(std::chrono::milliseconds(gap(random)));
        }
        if (random() % 4 != 0) continue;
        // Escape pressed, then the link is quiet for a while or not.
        decoder.feed("\x1b", now);
        ++pressed;
        // Otherwise the next answer's Escape follows at the same instant, and the decoder must
        // tell the typed one from the one that begins the answer. The count is then checked at a
        // later quiet spell or at the end.
        if (random() % 2 == 0) {
          advance(KeyDecoder::answerGap);
          EXPECT_EQ(taken, pressed) << "the Escape key, answerGap after the link went quiet";
        }
      }
    }
    // The last Escape pressed may still be waiting, so one more quiet spell settles it before the
    // totals are compared.
    advance(KeyDecoder::answerGap);
    EXPECT_EQ(taken, pressed);
    EXPECT_EQ(reports.size(), 20 * answers.size()) << "every answer whole";
  }
}

TEST(KeyDecoder, AStringThatNeverEndsIsDroppedAndKeysFollow) {
  KeyDecoder decoder;
  decoder.feed("\x1bP" + std::string(5000, 'z'), start);
  decoder.expire(start + KeyDecoder::stringWait);
  // The overlong string must give neither a shortened report nor thousands of z keys.
  EXPECT_FALSE(decoder.hasReport());
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed("q", start + 1s);
  EXPECT_EQ(drain(decoder), std::vector<std::string>{"q"});
}

TEST(KeyDecoder, AFloodKeepsTheOldestKeysAndNeverDropsEscape) {
  KeyDecoder decoder;
  decoder.feed(std::string(1800, 'p'), start);  // a paste
  decoder.feed("\x1b", start + 1ms);
  decoder.expire(start + 1s);
  decoder.feed("\x1b", start + 2s);  // and another
  decoder.expire(start + 3s);
  const std::vector<std::string> keys = drain(decoder);
  // Stops the test here on a mismatch, because back() on an empty vector would be undefined.
  ASSERT_EQ(keys.size(), KeyDecoder::maxWaitingKeys);
  EXPECT_EQ(keys.back(), "\x1b");
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "\x1b"), 2);
  // The total stays at maxWaitingKeys, so the two Escapes hold places that would otherwise go to
  // p.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "p"), KeyDecoder::maxWaitingKeys - 2);
}

TEST(KeyDecoder, EscapeIsNextOnlyWhenItHeadsTheQueue) {
  KeyDecoder decoder;
  decoder.feed("a\x1b", start);
  decoder.expire(start + 1s);
  // An Escape behind another key doesn't count yet. Asking takes nothing from the queue, and with
  // the queue empty the answer is no.
  EXPECT_FALSE(decoder.escapeIsNext());
  EXPECT_EQ(decoder.take(), "a");
  EXPECT_TRUE(decoder.escapeIsNext());
  EXPECT_EQ(decoder.take(), "\x1b");
  EXPECT_FALSE(decoder.escapeIsNext());
}

}  // namespace
}  // namespace pelmorin
