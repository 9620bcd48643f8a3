/*
 * Drives the probe's pure functions with hand-written environments and reports, so no terminal is
 * needed. Small builders make an environment or a set of options, and answered() folds raw reports
 * into the answers that chooseFor() weighs together with them. A table of cases then fixes the
 * graphics, characters and colours expected for each combination, while separate tests cover the
 * queries sent, the frame acknowledgement, font names, tmux features and pixel sizes. The
 * environments are built by nesting: each wrapper takes one by value, changes a few fields and
 * returns it.
 */
#include "present/terminal/probe.h"
#include "present/terminal/tmux_features.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pelmorin {
namespace {

// A UTF-8 environment with everything else left at its default, so a case shows just the hints it
// adds on top.
TerminalEnvironment utf8(std::string term) {
  TerminalEnvironment e;
  e.term = std::move(term);
  e.codeset = "UTF-8";
  return e;
}

// Passes the reports through noteAnswer() in the order given, starting from empty answers.
// Whatever no report mentions therefore keeps its default: false, or no value.
TerminalAnswers answered(std::initializer_list<TerminalReport> reports) {
  TerminalAnswers answers;
  for (const TerminalReport& report : reports) noteAnswer(answers, report);
  return answers;
}

TEST(TerminalAnswers, AreReadFromTheTerminalsOwnReplies) {
  // The 4 that means sixel stands among the attributes after the class, 63. The size reply gives
  // width before height, and the colour reply has a leading 0 and an empty field between the 2 and
  // the red value; both must be skipped to see the colour 1, 2, 3.
  const TerminalAnswers xterm = answered({{'[', "?63;1;2;4;6;9;15;16;22;28c"},
                                          {'[', "0n"},
                                          {'[', "?2;0;640;408S"},
                                          {'P', "1$r0;38:2::1:2:3m"}});
  EXPECT_TRUE(xterm.deviceAttributes);
  EXPECT_TRUE(xterm.sixel);
  EXPECT_TRUE(xterm.status);
  EXPECT_FALSE(xterm.kittyGraphics);
  EXPECT_EQ(xterm.sixelLimit, (PixelSize{640, 408}));
  EXPECT_EQ(xterm.reportedDepth, ColourDepth::trueColour);

  // The colour comes here without the leading 0 and the empty field, so both spellings have to be
  // read as true colour.
  const TerminalAnswers kitty =
      answered({{'_', "Gi=31;OK"}, {'[', "6;20;9t"}, {'P', "1$r38:2:1:2:3m"}, {'[', "?62;c"}});
  EXPECT_TRUE(kitty.kittyGraphics);
  // "?62;c" has an empty attribute after its class, which must not be taken for a 4.
  EXPECT_FALSE(kitty.sixel);
  // The cell reply gives height before width, the other way round from the sixel limit: "6;20;9t"
  // is 9 wide and 20 high.
  EXPECT_EQ(kitty.cell, (PixelSize{9, 20}));
  EXPECT_EQ(kitty.reportedDepth, ColourDepth::trueColour);

  // mlterm shows a colour set by its numbers from the 256-colour palette.
  EXPECT_EQ(answered({{'P', "1$r38;5;16m"}}).reportedDepth, ColourDepth::palette256);
  // A class of 4 is no sixel; the graphics query failing is no support.
  EXPECT_FALSE(answered({{'[', "?4;6c"}}).sixel);
  EXPECT_FALSE(answered({{'_', "Gi=31;ENOTSUPPORTED:no"}}).kittyGraphics);
  // A refused request leaves the depth unset, which is not the same as a low depth: the choice can
  // then still go by the environment.
  EXPECT_FALSE(answered({{'P', "0$r"}}).reportedDepth.has_value());
}

// One row of the table: a name, three inputs, then the three results expected. Rows are filled by
// position, so the order of the fields matters. The name becomes part of the test's name, and
// GoogleTest wants those unique and made of letters, digits and underscores.
struct ChoiceCase {
  const char* name;
  TerminalEnvironment environment;
  TerminalAnswers answers;
  PresenterOptions options;
  Graphics graphics;
  Charset charset;
  ColourDepth depth;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChoiceCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

// Compares the three drawing fields; the acknowledgement has its own test further down.
TEST_P(Choice, IsTheBestTheTerminalShows) {
  const ChoiceCase& c = GetParam();
  const TerminalChoice choice = chooseFor(c.environment, c.answers, c.options);
  EXPECT_EQ(choice.graphics, c.graphics);
  EXPECT_EQ(choice.charset, c.charset);
  EXPECT_EQ(choice.depth, c.depth);
}

// Options that force one kind of graphics and leave the rest to the choice, as "{}" does for
// everything.
PresenterOptions graphics(Graphics g) {
  PresenterOptions o;
  o.graphics = g;
  return o;
}

PresenterOptions charset(Charset c) {
  PresenterOptions o;
  o.charset = c;
  return o;
}

TerminalEnvironment withCodeset(TerminalEnvironment e, std::string codeset) {
  e.codeset = std::move(codeset);
  return e;
}

// What kitty leaves in the environment, with COLORTERM as given.
TerminalEnvironment withHints(TerminalEnvironment e, std::string colorterm) {
  e.kittyWindow = true;
  e.colorterm = std::move(colorterm);
  return e;
}

TerminalEnvironment inScreen(TerminalEnvironment e) {
  e.screen = true;
  return e;
}

// Only true lifts the depth to true colour; the table expects the 256-colour palette for both
// false and an unset value, even where COLORTERM was passed down from outside.
TerminalEnvironment inTmux(TerminalEnvironment e, std::optional<bool> trueColour) {
  e.tmux = true;
  e.tmuxTrueColour = trueColour;
  return e;
}

// The locale is UTF-8 here, so the font alone decides between blocks and ASCII. An unset value
// counts like false.
TerminalEnvironment console(std::optional<bool> blocks) {
  TerminalEnvironment e = utf8("linux");
  e.consoleFontHasBlocks = blocks;
  return e;
}

const TerminalAnswers sixelAnswers = answered({{'[', "?63;4c"}});
// Lists sixel as well as kitty graphics, so the cases that use it show which one is preferred and
// not merely which one is present.
const TerminalAnswers kittyAnswers = answered({{'_', "Gi=31;OK"}, {'[', "?62;4c"}});
const TerminalAnswers plainAnswers = answered({{'[', "?62;22c"}});

// Graphics, characters and depth are settled separately: cLocale keeps kitty images although its
// text falls back to ASCII. A setting made by hand beats what was detected, so sixelByHand gets
// sixel without the terminal listing it, and sextantsByHand gets sextants in the C locale. Under
// tmux a TERM of "screen" still means 256 colours, while under screen the same TERM means 16.
INSTANTIATE_TEST_SUITE_P(
    Terminals, Choice,
    // clang-format off
    ::testing::Values(
        ChoiceCase{"xtermWithSixel", utf8("xterm"), sixelAnswers, {},
                   Graphics::sixel, Charset::blocks, ColourDepth::ansi16},
        ChoiceCase{"kittyBeforeSixel", utf8("xterm-kitty"), kittyAnswers, {},
                   Graphics::kitty, Charset::quadrants, ColourDepth::trueColour},
        ChoiceCase{"plainXterm256", utf8("xterm-256color"), plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::palette256},
        ChoiceCase{"trueColourByAnswer", utf8("rxvt-unicode-256color"),
                   answered({{'P', "1$r0;38:2::1:2:3m"}}), {},
                   Graphics::cells, Charset::blocks, ColourDepth::trueColour},
        ChoiceCase{"trueColourByTerm", utf8("xterm-direct"), plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::trueColour},
        ChoiceCase{"eightBitLocale", withCodeset(utf8("xterm"), "ISO-8859-1"), plainAnswers, {},
                   Graphics::cells, Charset::ascii, ColourDepth::ansi16},
        ChoiceCase{"cLocale", withCodeset(utf8("xterm-kitty"), "ANSI_X3.4-1968"), kittyAnswers, {},
                   Graphics::kitty, Charset::ascii, ColourDepth::trueColour},
        ChoiceCase{"consoleWithBlocks", console(true), plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::ansi16},
        ChoiceCase{"consoleLatinFont", console(false), plainAnswers, {},
                   Graphics::cells, Charset::ascii, ColourDepth::ansi16},
        ChoiceCase{"consoleUnknownFont", console(std::nullopt), plainAnswers, {},
                   Graphics::cells, Charset::ascii, ColourDepth::ansi16},
        ChoiceCase{"cellsByHand", utf8("xterm-kitty"), kittyAnswers,
                   graphics(Graphics::cells),
                   Graphics::cells, Charset::quadrants, ColourDepth::trueColour},
        ChoiceCase{"sixelByHand", utf8("xterm"), plainAnswers, graphics(Graphics::sixel),
                   Graphics::sixel, Charset::blocks, ColourDepth::ansi16},
        ChoiceCase{"sextantsByHand", withCodeset(utf8("xterm"), "C"), plainAnswers,
                   charset(Charset::sextants),
                   Graphics::cells, Charset::sextants, ColourDepth::ansi16},
        ChoiceCase{"noAnswerAtAll", utf8("xterm"), {}, {},
                   Graphics::cells, Charset::blocks, ColourDepth::ansi16},
        // Old terminals and those of one colour: the ASCII picture, in no
        // colour or in 8, whatever COLORTERM says.
        ChoiceCase{"vt100", withHints(utf8("vt100"), "truecolor"), {}, {},
                   Graphics::cells, Charset::ascii, ColourDepth::none},
        ChoiceCase{"vt220", utf8("vt220"), plainAnswers, {},
                   Graphics::cells, Charset::ascii, ColourDepth::none},
        ChoiceCase{"xtermMono", utf8("xterm-mono"), plainAnswers, {},
                   Graphics::cells, Charset::ascii, ColourDepth::none},
        ChoiceCase{"ansi", utf8("ansi"), plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::ansi8},
        ChoiceCase{"xtermColor", utf8("xterm-color"), plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::ansi8},
        // The outer terminal's hints passed down are not the multiplexer's.
        ChoiceCase{"screenInsideKitty", inScreen(withHints(utf8("screen"), "truecolor")),
                   plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::ansi16},
        ChoiceCase{"screen256", inScreen(utf8("screen-256color")), plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::palette256},
        ChoiceCase{"screenByTermOnly", utf8("screen.xterm-256color"), plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::palette256},
        ChoiceCase{"tmuxInsideKitty", inTmux(withHints(utf8("tmux-256color"), "truecolor"), std::nullopt),
                   plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::palette256},
        ChoiceCase{"tmuxWithScreensTerm", inTmux(utf8("screen"), false), plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::palette256},
        ChoiceCase{"tmuxWithRgb", inTmux(utf8("tmux-256color"), true), plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::trueColour},
        ChoiceCase{"linuxWithKittysHint", withHints(console(true), ""), plainAnswers, {},
                   Graphics::cells, Charset::blocks, ColourDepth::ansi16},
        ChoiceCase{"kittyWithXtermsTerm", withHints(utf8("xterm-256color"), ""), plainAnswers, {},
                   Graphics::cells, Charset::quadrants, ColourDepth::trueColour}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

// The status report is preferred when both queries were answered, and the device attributes serve
// when they are all there is.
TEST(Choice, FramesAreAcknowledgedByWhatTheTerminalAnswered) {
  const TerminalEnvironment e = utf8("xterm");
  const TerminalChoice status = chooseFor(e, answered({{'[', "0n"}, {'[', "?62c"}}), {});
  EXPECT_EQ(status.acknowledgement, "\x1b[5n");
  EXPECT_TRUE(acknowledges(status, {'[', "0n"}));
  // Only the answer to the query chosen counts, or some other reply could pass for the arrival of
  // a frame.
  EXPECT_FALSE(acknowledges(status, {'[', "?62c"}));
  const TerminalChoice attributes = chooseFor(e, answered({{'[', "?62c"}}), {});
  EXPECT_EQ(attributes.acknowledgement, "\x1b[c");
  // The attributes differ from those first seen, yet they acknowledge: the kind of report is
  // compared, not its content.
  EXPECT_TRUE(acknowledges(attributes, {'[', "?62;4c"}));
  EXPECT_FALSE(acknowledges(attributes, {'[', "0n"}));
  const TerminalChoice none = chooseFor(e, {}, {});
  EXPECT_EQ(none.acknowledgement, "");
  EXPECT_FALSE(acknowledges(none, {'[', "0n"}));
  // The bytes of a fixed answer, read, are the report that acknowledges;
  // answers that differ by terminal have none.
  KeyDecoder decoder;
  decoder.feed(acknowledgementBytes(status), {});
  ASSERT_TRUE(decoder.hasReport());
  EXPECT_TRUE(acknowledges(status, decoder.takeReport()));
  // The fixed bytes must hold exactly one report, with nothing left over that could acknowledge a
  // second frame.
  EXPECT_FALSE(decoder.hasReport());
  EXPECT_EQ(acknowledgementBytes(attributes), "");
  EXPECT_EQ(acknowledgementBytes(none), "");
}

TEST(Queries, EndWithTheDeviceAttributesAndSpareTheConsole) {
  const std::string xterm = firstQueries(utf8("xterm"), {});
  // The answer to the last query ends the round, so the status report has to be asked for before
  // it.
  EXPECT_TRUE(xterm.ends_with("\x1b[5n\x1b[c"));
  // Asks about a single pixel: one by one at 24 bits is three bytes, which are the four base64
  // characters. The number 31 comes back in the answer, "Gi=31;OK".
  EXPECT_NE(xterm.find("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"), std::string::npos);
  EXPECT_NE(xterm.find("\x1b[16t"), std::string::npos);
  EXPECT_NE(xterm.find("\x1bP$qm\x1b\\"), std::string::npos);

  // The Linux console prints strings it does not know.
  EXPECT_EQ(firstQueries(console(true), {}), "\x1b[5n\x1b[c");
  // COLORTERM already says it; characters only need no sizes.
  TerminalEnvironment trueColour = utf8("xterm");
  trueColour.colorterm = "truecolor";
  const std::string cells = firstQueries(trueColour, graphics(Graphics::cells));
  EXPECT_EQ(cells, "\x1b[5n\x1b[c");

  // Old terminals show strings they do not know; multiplexers take them
  // for titles.
  for (const TerminalEnvironment& plain :
       {utf8("vt100"), utf8("vt220"), utf8("ansi"), inScreen(utf8("screen")),
        inTmux(utf8("tmux-256color"), true), utf8("screen-256color")})
    EXPECT_EQ(firstQueries(plain, {}), "\x1b[5n\x1b[c") << plain.term;

  EXPECT_TRUE(wantsSixelQueries(sixelAnswers, {}));
  // These answers list sixel too, but kitty graphics win, so the largest sixel image is of no
  // interest.
  EXPECT_FALSE(wantsSixelQueries(kittyAnswers, {}));
  EXPECT_FALSE(wantsSixelQueries(plainAnswers, {}));
  EXPECT_TRUE(wantsSixelQueries(plainAnswers, graphics(Graphics::sixel)));
}

TEST(Environment, TellsTheCharacterSetsAndTheTerminalsApart) {
  EXPECT_TRUE(isUtf8("UTF-8"));
  EXPECT_TRUE(isUtf8("utf8"));
  // The name glibc gives to the character set of the C locale, plain ASCII.
  EXPECT_FALSE(isUtf8("ANSI_X3.4-1968"));
  EXPECT_FALSE(isUtf8("ISO-8859-1"));
  EXPECT_FALSE(isUtf8(""));
  EXPECT_TRUE(cannotPlaceCursor(utf8("dumb")));
  EXPECT_FALSE(cannotPlaceCursor(utf8("xterm")));
  // The upper, lower, left and right halves and the full block; other characters in the font do no
  // harm.
  EXPECT_TRUE(holdsHalfBlocks({U'\u2580', U'\u2584', U'\u2588', U'\u258C', U'\u2590', U'A'}));
  // Lat15 and its kind: only the full block and the shades.
  EXPECT_FALSE(holdsHalfBlocks({U'\u2588', U'\u2591', U'\u2592', U'A'}));
}

TEST(FontNames, EightBitWhereXtermNamesACoreFontOfAnotherCharacterSet) {
  // A cell size needs digits on both sides of the x and may carry a suffix such as "bold". Long
  // names are told by the character set at their end, in either case of letters.
  for (const char* name : {"10x20", "9x15bold", "fixed", "6x13",
                           "-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso8859-1",
                           "-adobe-courier-medium-r-normal--14-100-100-100-m-90-ISO8859-15"})
    EXPECT_TRUE(isEightBitFontName(name)) << name;
  for (const char* name : {"-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1",
                           "Monospace", "DejaVu Sans Mono:size=11", "xft:Mono", "10x", "x20"})
    EXPECT_FALSE(isEightBitFontName(name)) << name;
}

// xterm with -fn 10x20 shows every block as an empty box.
TEST(FontNames, AnEightBitFontGetsTheAsciiPictureWhereBlocksWouldBeChosen) {
  TerminalEnvironment xterm = utf8("xterm");
  xterm.xterm = true;
  EXPECT_NE(firstQueries(xterm, {}).find("\x1b]50;?\x07"), std::string::npos);
  // With the characters set by hand the font could change nothing, so it is not asked for.
  EXPECT_EQ(firstQueries(xterm, charset(Charset::blocks)).find("\x1b]50"), std::string::npos);
  // Other terminals also call themselves xterm in TERM, so the separate flag decides and not the
  // name.
  EXPECT_EQ(firstQueries(utf8("xterm"), {}).find("\x1b]50"), std::string::npos) << "not xterm";
  EXPECT_EQ(chooseFor(xterm, answered({{']', "50;10x20"}}), {}).charset, Charset::ascii);
  EXPECT_EQ(chooseFor(xterm, answered({{']', "50;Monospace"}}), {}).charset, Charset::blocks);
  EXPECT_EQ(chooseFor(xterm, {}, {}).charset, Charset::blocks) << "it did not say";
  EXPECT_EQ(chooseFor(xterm, answered({{']', "50;10x20"}}), charset(Charset::blocks)).charset,
            Charset::blocks);
}

TEST(TmuxFeatures, TrueColourWhereTheyNameIt) {
  // Names are compared whole between commas, and the newline at the end is allowed for; "RGBX"
  // does not count as "RGB".
  EXPECT_TRUE(featuresHaveTrueColour("256,RGB,title,bpaste\n"));
  EXPECT_TRUE(featuresHaveTrueColour("Tc"));
  EXPECT_FALSE(featuresHaveTrueColour("256,title,ccolour\n"));
  EXPECT_FALSE(featuresHaveTrueColour("RGBX,xRGB"));
  EXPECT_FALSE(featuresHaveTrueColour(""));
}

TEST(CellPixels, ComeFromTheWindowSizeElseTheTerminalsAnswer) {
  TerminalAnswers answers;
  // Whole division drops the border: 644 / 80 is 8 and 412 / 24 is 17, each with 4 pixels left
  // over.
  EXPECT_EQ(cellPixels(80, 24, {644, 412}, answers), (PixelSize{8, 17}));  // xterm's border
  EXPECT_FALSE(cellPixels(80, 24, {0, 0}, answers).has_value());
  answers.cell = PixelSize{9, 20};
  EXPECT_EQ(cellPixels(80, 24, {0, 0}, answers), (PixelSize{9, 20}));
  // A window size that no screen has is no word on the cells.
  EXPECT_EQ(cellPixels(80, 24, {65535, 65535}, answers), (PixelSize{9, 20}));
  // 256 is still within the bound, and the window size wins over the answer of 9 by 20.
  EXPECT_EQ(cellPixels(1, 1, {256, 256}, answers), (PixelSize{256, 256}));
}

// Beyond the bounds an answer is no answer: no cell is larger than 256
// pixels, no image larger than 4096.
TEST(TerminalAnswers, BeyondTheBoundsAreNoAnswer) {
  EXPECT_EQ(answered({{'[', "6;256;256t"}}).cell, (PixelSize{256, 256}));
  EXPECT_EQ(answered({{'[', "6;1;1t"}}).cell, (PixelSize{1, 1}));
  // Each breaks a bound in one or both directions, zero included. The last has a number too long
  // for any built-in integer type in common use, which must be refused and not wrap round to a
  // small size.
  for (const char* size : {"6;99999;99999t", "6;20;257t", "6;257;10t", "6;0;9t", "6;20;0t",
                           "6;99999999999999999999;9t"})
    EXPECT_FALSE(answered({{'[', size}}).cell.has_value()) << size;
  EXPECT_EQ(answered({{'[', "?2;0;4096;4096S"}}).sixelLimit, (PixelSize{4096, 4096}));
  // One side too large discards the whole size; it is not cut down to 4096.
  EXPECT_FALSE(answered({{'[', "?2;0;4097;100S"}}).sixelLimit.has_value());
  EXPECT_FALSE(answered({{'[', "?2;0;100;99999S"}}).sixelLimit.has_value());
}

}  // namespace
}  // namespace pelmorin
