/*
 * Checks the bytes that take a terminal from one grid to the next, mostly by exact comparison, and
 * then the free functions that frame, encode and centre text. The fixture draws a blank grid
 * before each of its tests, so a test edits cells through at() and next() returns only the
 * difference. Grid, terminal contents and pen all carry over between next() calls, so the order of
 * edits and calls decides the expected bytes.
 */
#include "present/terminal/cell_encoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>

namespace pelmorin {
namespace {

// Held as std::string because operator+ does not join a string_view to a literal in the
// expectations below.
const std::string begin(beginSynchronizedOutput);
const std::string end(endSynchronizedOutput);
const std::string cleared(clearScreenSequence);

// The search resumes one byte after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count(const std::string& text, const std::string& part) {
  int found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// Counts only sequences whose digits and semicolons end in H, so colour changes, the screen clear
// and the "?" modes are passed over.
int cursorMoves(const std::string& bytes) {
  int moves = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    // isdigit is undefined for negative values, hence the cast; the size test covers a sequence
    // cut off at the end.
    while (i < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';'))
      ++i;
    if (i < bytes.size() && bytes[i] == 'H') ++moves;
  }
  return moves;
}

TerminalCell text(char code, int colour) {
  return {static_cast<char32_t>(code), static_cast<std::uint8_t>(colour), 0, true};
}
TerminalCell block(char32_t symbol, int foreground, int background) {
  return {symbol, static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background),
          false};
}

// An encoder that has already drawn one blank frame.
class Encoder : public ::testing::Test {
 protected:
  // Replaces the encoder but keeps cells_, so a test that wants other options calls this before it
  // edits any cell. A failed ASSERT here leaves only this function, not the test.
  void start(EncoderOptions options = {}) {
    encoder_.emplace(options);
    std::string first;
    encoder_->encode(cells_, first);
    ASSERT_FALSE(first.empty());
  }
  void SetUp() override { start(); }

  std::string next() {
    std::string out;
    encoder_->encode(cells_, out);
    return out;
  }
  // Row-major and unchecked: a column of textColumns or more lands in a later row.
  TerminalCell& at(int column, int row) { return cells_[row * textColumns + column]; }

  std::optional<CellEncoder> encoder_;
  CellGrid cells_{};
};

TEST_F(Encoder, FirstFrameClearsAndWritesEveryCellRowByRow) {
  CellEncoder fresh({});
  // The last cell of the grid, so ending in "Z" also shows that nothing follows the final cell.
  at(79, 24) = text('Z', 15);
  std::string out;
  fresh.encode(cells_, out);
  EXPECT_EQ(out.rfind(cleared, 0), 0u);
  EXPECT_TRUE(out.ends_with("Z"));
  EXPECT_EQ(cursorMoves(out), textRows);  // no auto-wrap: each row starts with a move
  EXPECT_EQ(count(out, " "), textColumns * textRows - 1);
}

TEST_F(Encoder, UnchangedFrameWritesNothing) {
  EXPECT_EQ(next(), "");
  at(3, 3) = text('A', 2);
  ASSERT_NE(next(), "");
  EXPECT_EQ(next(), "");
}

TEST_F(Encoder, OneChangedCellIsOneMoveAndTheCell) {
  at(10, 4) = text('X', 14);
  // Cell (10, 4) is 0-based, while the terminal counts from 1 and takes the row first: 5;11. No
  // background is sent because the blank frame already left it at 0.
  EXPECT_EQ(next(), "\x1b[5;11H\x1b[93mX");
}

// The caller names the rows that changed; the others are not even compared,
// and a row named later is sent then.
TEST_F(Encoder, OnlyTheRowsNamedAsChangedAreSent) {
  at(10, 4) = text('X', 14);
  std::string out;
  encoder_->encode(cells_, out, TextRowSet{1} << 5);
  EXPECT_EQ(out, "");
  // Row 4 must still count as unsent after the call above, or its X would never reach the
  // terminal.
  encoder_->encode(cells_, out, TextRowSet{1} << 4 | TextRowSet{1} << 5);
  EXPECT_EQ(out, "\x1b[5;11H\x1b[93mX");
  encoder_->invalidate();
  out.clear();
  encoder_->encode(cells_, out, 0);
  EXPECT_EQ(count(out, "X"), 1) << "a redraw sends every row";
}

TEST_F(Encoder, AdjacentChangedCellsShareOneMove) {
  at(10, 4) = text('a', 14);
  at(11, 4) = text('b', 14);
  at(12, 4) = text('c', 14);
  at(14, 4) = text('d', 14);
  at(0, 5) = text('e', 14);
  // The unchanged cell in column 13 breaks the run, so d needs its own move to 15. The pen
  // outlives moves, so 93 is sent once.
  EXPECT_EQ(next(), "\x1b[5;11H\x1b[93mabc\x1b[5;15Hd\x1b[6;1He");
}

TEST_F(Encoder, ColoursAreSetOnlyWhenTheyChange) {
  at(0, 0) = block(U'\u2580', 4, 1);
  at(5, 0) = block(U'\u2584', 4, 1);
  at(6, 0) = block(U'\u2584', 4, 9);
  at(7, 0) = text('q', 4);
  at(8, 0) = TerminalCell{};     // changes nothing: it was blank
  at(9, 0) = block(U' ', 2, 2);  // a blank needs no foreground
  // Each cell sends only what differs: the second needs just a move, the third just background
  // 104, and q just background 40, since foreground 4 still holds.
  EXPECT_EQ(next(), std::string("\x1b[1;1H\x1b[31;44m\xe2\x96\x80") + "\x1b[1;6H\xe2\x96\x84" +
                        "\x1b[104m\xe2\x96\x84" + "\x1b[40mq" + "\x1b[1;10H\x1b[42m ");
}

TEST_F(Encoder, TrueColourSetsThePaletteValues) {
  start({ColourDepth::trueColour, true});
  at(2, 1) = block(U'\u258C', 6, 1);
  at(3, 1) = text('k', 6);
  // Black is sent as 0;0;0, not as the terminal's default background.
  EXPECT_EQ(next(), std::string("\x1b[2;3H\x1b[38;2;170;85;0;48;2;0;0;170m\xe2\x96\x8C") +
                        "\x1b[48;2;0;0;0mk");
}

TEST_F(Encoder, NoColourLeavesTextInTheDefaultPenButBlocksColoured) {
  CellEncoder plain({ColourDepth::ansi16, false});
  std::string first;
  plain.encode(cells_, first);
  ASSERT_EQ(first.rfind(cleared, 0), 0u);
  // The search starts after the clear sequence because that itself contains an m.
  EXPECT_EQ(first.find('m', cleared.size()), std::string::npos) << "blanks need no colour";

  at(0, 2) = text('t', 12);
  at(1, 2) = block(U'\u2590', 12, 0);
  at(2, 2) = text('u', 12);
  std::string out;
  plain.encode(cells_, out);
  // The block sets both colours, even black as 40, and the following text must return to the
  // default pen with 39;49.
  EXPECT_EQ(out, "\x1b[3;1Ht\x1b[91;40m\xe2\x96\x90\x1b[39;49mu");
}

// A terminal without colours gets reverse video for a lit background and
// nothing else: text and lines in its one colour.
TEST_F(Encoder, WithoutColoursOnlyReverseVideoShowsALitBackground) {
  start({ColourDepth::none, true});
  at(0, 2) = text('t', 12);
  at(1, 2) = block(U' ', 3, 3);  // lit all over
  // Built directly because text() fixes the background at 0; the lit background keeps reverse
  // video on from the cell before.
  at(2, 2) = TerminalCell{'x', 0, 9, true};
  at(3, 2) = block(U'#', 12, 0);
  EXPECT_EQ(next(), "\x1b[3;1Ht\x1b[7m x\x1b[0m#");
}

TEST_F(Encoder, OriginShiftsEveryMoveAndRedrawsAll) {
  encoder_->setOrigin(10, 2);
  const std::string redraw = next();
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  // Origin column 10 and row 2 put the top-left cell at 3;11 in the terminal's 1-based order.
  EXPECT_NE(redraw.find("\x1b[3;11H"), std::string::npos);
  at(0, 0) = text('o', 7);
  EXPECT_EQ(next(), "\x1b[3;11H\x1b[37mo");
}

TEST_F(Encoder, InvalidatedEncoderDrawsEverythingAgain) {
  encoder_->invalidate();
  const std::string redraw = next();
  EXPECT_EQ(cursorMoves(redraw), textRows);
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
}

TEST(Utf8, EncodesBlockSymbolsAndSextants) {
  std::string out;
  appendUtf8(U'A', out);
  appendUtf8(U'\u2580', out);
  appendUtf8(U'\U0001FB00', out);
  appendUtf8(U'\u00e9', out);
  // One, three, four and two bytes in turn, each appended to what is already there.
  EXPECT_EQ(out, "A\xe2\x96\x80\xf0\x9f\xac\x80\xc3\xa9");
}

TEST(SynchronizedFrame, WrapsTheUpdateOnceAndAsksForItsAcknowledgement) {
  EXPECT_EQ(synchronizedFrame("body", "\x1b[5n"), begin + "body" + end + "\x1b[5n");
  // An empty body still gets both marks.
  EXPECT_EQ(synchronizedFrame("", ""), begin + end);
}

TEST(TooSmallScreen, SaysHowToMakeTheTerminalLargerOnAsFewLinesAsFit) {
  // At 80 columns the whole message does not fit on one line, so it splits. Three lines in 24 rows
  // start at (24 - 3) / 2 = 10, which is row 11; the first is 55 wide, so (80 - 55) / 2 = 12 gives
  // column 13.
  EXPECT_EQ(tooSmallScreen(80, 24),
            begin + cleared + "\x1b[11;13Hpelmorin chart needs 80 x 25; this terminal is 80 x 24;" +
                "\x1b[12;12Hmake it larger (resize -s 25 80, or its own size setting)" +
                "\x1b[13;21H(blocks shown as boxes? --charset=ascii)" + end);
  EXPECT_EQ(tooSmallScreen(120, 20),
            begin + cleared +
                "\x1b[10;4Hpelmorin chart needs 80 x 25; this terminal is 120 x 20; " +
                "make it larger (resize -s 25 80, or its own size setting)" +
                "\x1b[11;41H(blocks shown as boxes? --charset=ascii)" + end);
}

TEST(TooSmallScreen, SplitsAndCutsTheMessageInANarrowTerminal) {
  // Even the split sentence is too wide here, so it breaks once more; lines still over 30
  // characters start in column 1 and are cut at the edge.
  EXPECT_EQ(tooSmallScreen(30, 10), begin + cleared +
                                        "\x1b[4;1Hpelmorin chart needs 80 x 25;"
                                        "\x1b[5;3Hthis terminal is 30 x 10;"
                                        "\x1b[6;1Hmake it larger (resize -s 25 8"
                                        "\x1b[7;1H(blocks shown as boxes? --char" +
                                        end);
  // With a single row only the first line is kept, cut to 12 characters.
  const std::string tiny = tooSmallScreen(12, 1);
  EXPECT_NE(tiny.find("\x1b[1;1Hpelmorin cha"), std::string::npos);
  EXPECT_EQ(tiny.find("this"), std::string::npos);
}

}  // namespace
}  // namespace pelmorin
