// The image protocols, read back by a terminal of the tests' own: what the
// kitty and sixel encoders send must show the picture exactly, scaled.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "present/terminal/cell_encoder.h"
#include "present/terminal/image_layout.h"
#include "present/terminal/kitty.h"
#include "present/terminal/sixel.h"
#include "tests/support/chart_turn.h"
#include "tests/support/terminal_screen.h"

namespace pelmorin {
namespace {

using testing::TerminalScreen;

struct Terminal {
  int columns;
  int rows;
  PixelSize cell;
};

ImageLayout kittyLayout(const Terminal& t) {
  return layoutImage({t.columns, t.rows, t.cell, true, false, std::nullopt});
}
ImageLayout sixelLayout(const Terminal& t) {
  return layoutImage({t.columns, t.rows, t.cell, false, true, std::nullopt});
}

// Every shown pixel is the colour of the picture pixel it scales from, and
// every picture pixel is shown; the first difference, when there is one.
std::string differenceFrom(const Picture& picture, const TerminalScreen& screen,
                           const ImageLayout& layout, const Terminal& t) {
  const ScaleMap map = scaleMapFor(layout);
  const int left = layout.column * t.cell.width + layout.offsetX;
  const int top = layout.row * t.cell.height + layout.offsetY;
  for (int y = 0; y < layout.height; ++y)
    for (int x = 0; x < layout.width; ++x) {
      const int shown = screen.pixel(left + x, top + y);
      const int wanted = picture.at(map.columnOf[x], map.rowOf[y]);
      if (shown != wanted)
        return "shown pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
               std::to_string(shown) + ", the picture's (" + std::to_string(map.columnOf[x]) +
               ", " + std::to_string(map.rowOf[y]) + ") " + std::to_string(wanted);
    }
  return {};
}

enum class Protocol { kitty, sixel };

void PrintTo(Protocol p, std::ostream* out) { *out << (p == Protocol::kitty ? "kitty" : "sixel"); }

// Encodes frames with one protocol into the tests' terminal.
class ImageTerminal {
 public:
  ImageTerminal(Protocol protocol, Terminal terminal)
      : protocol_(protocol),
        terminal_(terminal),
        screen_(terminal.columns, terminal.rows, terminal.cell.width, terminal.cell.height) {
    layout_ = protocol == Protocol::kitty ? kittyLayout(terminal) : sixelLayout(terminal);
    if (protocol == Protocol::kitty) kitty_.setLayout(layout_);
    else sixel_.setLayout(layout_, terminal.cell.height);
  }

  // The bytes of the frame; it is shown on the tests' terminal as well.
  std::string show(const Picture& picture, const StopAsked& stop = {}) {
    std::string body;
    const bool whole = protocol_ == Protocol::kitty ? kitty_.encode(picture, body, stop)
                                                    : sixel_.encode(picture, body, stop);
    EXPECT_EQ(whole, !stop || !stop());
    if (!body.empty()) screen_.feed(synchronizedFrame(body, ""));
    return body;
  }

  std::string difference(const Picture& picture) const {
    return differenceFrom(picture, screen_, layout_, terminal_);
  }

  const TerminalScreen& screen() const { return screen_; }
  const ImageLayout& layout() const { return layout_; }

 private:
  Protocol protocol_;
  Terminal terminal_;
  TerminalScreen screen_;
  ImageLayout layout_;
  KittyEncoder kitty_;
  SixelEncoder sixel_;
};

class ImageProtocol : public ::testing::TestWithParam<Protocol> {};

// Cells of 9 x 19 make both scales uneven: each picture pixel becomes one or
// two shown columns, and two or three shown rows.
TEST_P(ImageProtocol, EveryPictureOfATurnDecodesToItsPixelsExactly) {
  const Terminal terminal{72, 26, {9, 19}};
  ImageTerminal image(GetParam(), terminal);
  ASSERT_GE(image.layout().width, screenWidth);
  ASSERT_GE(image.layout().height, screenHeight);
  int frame = 0;
  for (const Picture& picture : testing::turnPictures()) {
    image.show(picture);
    const std::string difference = image.difference(picture);
    ASSERT_EQ(difference, "") << "frame " << frame;
    ++frame;
  }
  EXPECT_EQ(image.screen().faults(), "");
  EXPECT_EQ(image.screen().framesEnded(), testing::framesPerTurn);
}

TEST_P(ImageProtocol, AnUnchangedPictureSendsNothing) {
  ImageTerminal image(GetParam(), {80, 30, {10, 20}});
  Picture picture;
  picture.at(5, 5) = 9;
  EXPECT_NE(image.show(picture), "");
  EXPECT_EQ(image.show(picture), "");
  picture.at(6, 5) = 12;
  EXPECT_NE(image.show(picture), "");
  EXPECT_EQ(image.difference(picture), "");
}

// Asked to stop between rows, an encoder leaves its bytes as they were, and
// the next picture is drawn in full.
TEST_P(ImageProtocol, AStopBetweenRowsLeavesNothingHalfDrawn) {
  ImageTerminal image(GetParam(), {80, 30, {10, 20}});
  Picture picture;
  for (int x = 0; x < screenWidth; ++x) picture.at(x, 50) = 10;
  image.show(picture);
  picture.at(100, 100) = 12;
  int rowsLeft = 3;
  EXPECT_EQ(image.show(picture, [&] { return --rowsLeft < 0; }), "");
  EXPECT_LT(rowsLeft, 0) << "asked between rows";
  const std::string whole = image.show(picture);
  EXPECT_NE(whole.find(clearScreenSequence), std::string::npos) << "drawn in full";
  EXPECT_EQ(image.difference(picture), "");
}

// Smaller than the picture, a shown pixel takes a lit pixel under it before
// black, so that lines one pixel wide stay.
TEST_P(ImageProtocol, ThinLinesStayInAnImageSmallerThanThePicture) {
  const Terminal terminal{40, 12, {10, 20}};
  ImageTerminal image(GetParam(), terminal);
  ASSERT_LT(image.layout().width, screenWidth);
  Picture picture;
  for (int y = 0; y < screenHeight; ++y) picture.at(321, y) = 14;
  for (int x = 0; x < screenWidth; ++x) picture.at(x, 99) = 13;
  image.show(picture);
  const ImageLayout& layout = image.layout();
  const ScaleMap map = scaleMapFor(layout);
  const int left = layout.column * terminal.cell.width + layout.offsetX;
  const int top = layout.row * terminal.cell.height + layout.offsetY;
  std::set<int> columnsWithYellow;
  std::set<int> rowsWithMagenta;
  for (int y = 0; y < layout.height; ++y)
    for (int x = 0; x < layout.width; ++x) {
      const int shown = image.screen().pixel(left + x, top + y);
      if (shown == 14) columnsWithYellow.insert(x);
      if (shown == 13) rowsWithMagenta.insert(y);
      bool under = false;  // the colour of a picture pixel under it
      for (int py = map.firstRow[y]; py < map.endRow[y]; ++py)
        for (int px = map.firstColumn[x]; px < map.endColumn[x]; ++px)
          under = under || picture.at(px, py) == shown;
      ASSERT_TRUE(under) << x << ", " << y;
    }
  EXPECT_EQ(columnsWithYellow.size(), 1u);
  EXPECT_FALSE(rowsWithMagenta.empty());
}

INSTANTIATE_TEST_SUITE_P(Protocols, ImageProtocol,
                         ::testing::Values(Protocol::kitty, Protocol::sixel), [](const auto& test) {
                           return std::string(test.param == Protocol::kitty ? "kitty" : "sixel");
                         });

TEST(Kitty, ReplacesTheOneImageInPlaceAtThePixelThatCentresIt) {
  const Terminal terminal{100, 40, {9, 20}};
  ImageTerminal image(Protocol::kitty, terminal);
  const ImageLayout& layout = image.layout();
  // 900 x 800 pixels: 900 x 675 at 4:3, 62 pixels from the top.
  EXPECT_EQ(layout.width, 900);
  EXPECT_EQ(layout.height, 675);
  EXPECT_EQ(layout.row * 20 + layout.offsetY, 62);
  EXPECT_EQ(layout.column * 9 + layout.offsetX, 0);

  Picture picture;
  const std::string first = image.show(picture);
  EXPECT_EQ(first.rfind(std::string(kittyDeleteImages) + std::string(clearScreenSequence), 0), 0u)
      << "a full redraw starts from a clear screen";
  picture.at(100, 100) = 14;
  const std::string next = image.show(picture);
  EXPECT_EQ(next.find("\x1b[2J"), std::string::npos) << "the next replaces the image only";
  EXPECT_NE(next.find("a=T,f=100,i=1,p=1,q=2,C=1,Y=2,"), std::string::npos) << next.substr(0, 80);
  for (std::size_t at = next.find("\x1b_G"); at != std::string::npos;
       at = next.find("\x1b_G", at + 1))
    EXPECT_LE(next.find("\x1b\\", at) - at, 4096u + 64u) << "chunks of at most 4096 bytes";
  EXPECT_EQ(image.screen().imagesPlaced(), 2);
  EXPECT_EQ(image.difference(picture), "");
}

// Base64 as the standard's own examples spell it, padding and all: a
// terminal may refuse data whose length is no multiple of four.
TEST(Kitty, SpellsBase64AsTheStandardDoes) {
  for (const auto& [text, encoded] : {std::pair{"", ""},
                                      {"f", "Zg=="},
                                      {"fo", "Zm8="},
                                      {"foo", "Zm9v"},
                                      {"foob", "Zm9vYg=="},
                                      {"fooba", "Zm9vYmE="},
                                      {"foobar", "Zm9vYmFy"}}) {
    std::string out = "x";
    appendBase64(reinterpret_cast<const std::uint8_t*>(text), std::strlen(text), out);
    EXPECT_EQ(out, std::string("x") + encoded) << text;
  }
  const std::uint8_t high[] = {0xfb, 0xff, 0xbf};
  std::string out;
  appendBase64(high, sizeof high, out);
  EXPECT_EQ(out, "+/+/");
}

// The data cut into chunks of 4,096 bytes at most: the keys on the first
// alone, every chunk but the last m=1 and the last m=0, whatever the size,
// and the chunks together the data itself. Read as a terminal reads them:
// one command after another up to a chunk without m=1.
TEST(Kitty, CutsTheDataIntoChunksTheLastOneEndingTheImage) {
  for (const std::size_t size : {1u, 4095u, 4096u, 4097u, 8192u, 3u * 4096u + 100u}) {
    std::string data;
    for (std::size_t i = 0; i < size; ++i)
      data += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmno"[i * 7 % 41];
    std::string out;
    appendKittyChunks("a=T,f=100", data, out);

    std::string payload;
    std::vector<std::string> marks;
    std::size_t at = 0;
    bool more = true;
    for (int chunk = 0; more && at < out.size(); ++chunk) {
      ASSERT_EQ(out.compare(at, 3, "\x1b_G"), 0) << size << " bytes, chunk " << chunk;
      const std::size_t end = out.find("\x1b\\", at);
      ASSERT_NE(end, std::string::npos) << size << " bytes, chunk " << chunk << " unended";
      const std::string body = out.substr(at + 3, end - at - 3);
      const std::size_t semicolon = body.find(';');
      ASSERT_NE(semicolon, std::string::npos);
      const std::string keys = body.substr(0, semicolon);
      const std::string first = chunk == 0 ? "a=T,f=100," : "";
      ASSERT_TRUE(keys == first + "m=0" || keys == first + "m=1")
          << size << " bytes, chunk " << chunk << ": " << keys;
      more = keys.ends_with("m=1");
      marks.push_back(keys.substr(first.size()));
      EXPECT_LE(body.size() - semicolon - 1, 4096u) << size << " bytes, chunk " << chunk;
      payload += body.substr(semicolon + 1);
      at = end + 2;
    }
    const std::size_t chunks = (size + 4095) / 4096;
    std::vector<std::string> wanted(chunks - 1, "m=1");
    wanted.push_back("m=0");
    EXPECT_EQ(marks, wanted) << size << " bytes";
    EXPECT_EQ(at, out.size()) << size << " bytes: nothing after the last chunk";
    EXPECT_EQ(payload, data) << size << " bytes";
  }
}

// Only the terminal rows whose pixels changed are sent, each drawn from
// its own row, whole.
TEST(Sixel, SendsOnlyTheCellRowsThatChanged) {
  const Terminal terminal{80, 30, {10, 20}};
  ImageTerminal image(Protocol::sixel, terminal);
  const ImageLayout& layout = image.layout();
  // 800 x 580 (the last row stays free): 773 x 580, one cell in.
  EXPECT_EQ(layout.width, 773);
  EXPECT_EQ(layout.height, 580);
  EXPECT_EQ(layout.column, 1);
  EXPECT_EQ(layout.offsetX, 0);
  EXPECT_EQ(layout.offsetY, 0);
  Picture picture;
  image.show(picture);
  picture.at(320, 100) = 13;  // shown rows 290 to 292, in the image's 15th row
  const std::string update = image.show(picture);
  EXPECT_EQ(update.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(std::count(update.begin(), update.end(), 'q'), 1) << "one image";
  EXPECT_NE(update.find("\x1b[" + std::to_string(layout.row + 15) + ";2H\x1bP0;1;0q\"1;1;773;20#"),
            std::string::npos)
      << update.substr(0, 60);
  EXPECT_EQ(image.difference(picture), "");
  EXPECT_EQ(image.screen().faults(), "");
}

TEST(Sixel, AColourIsSelectedApartFromItsDefinition) {
  ImageTerminal image(Protocol::sixel, {80, 30, {10, 20}});
  Picture picture;
  picture.at(0, 0) = 15;
  const std::string frame = image.show(picture);
  // xterm takes "#15;2;100;100;100" as a definition only.
  EXPECT_NE(frame.find("#15;2;100;100;100#15"), std::string::npos);
  EXPECT_NE(frame.find("#0;2;0;0;0#0"), std::string::npos);
}

struct LayoutCase {
  const char* name;
  ImageArea area;
  ImageLayout expected;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, FitsTheShapeAndCentresIt) {
  EXPECT_EQ(layoutImage(GetParam().area), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, Layout,
    // clang-format off
    ::testing::Values(
        // 1000 x 1000: 1000 x 750, 125 pixels down (six cells of 20 and 5 more).
        LayoutCase{"tallByThePixel", {100, 50, {10, 20}, true, false, {}}, {0, 6, 0, 5, 1000, 750}},
        // 1600 x 600: 800 x 600, 400 pixels in.
        LayoutCase{"wideByThePixel", {160, 30, {10, 20}, true, false, {}}, {40, 0, 0, 0, 800, 600}},
        // 80 x 24 cells of 8 x 17: 640 x 391 keeps every column rather than 521 x 391.
        LayoutCase{"xtermDefault", {80, 24, {8, 17}, false, true, {}}, {0, 0, 0, 0, 640, 391}},
        // 80 x 24 cells of 9 x 20 on a terminal of the kitty protocol: 640 x 480 fits.
        LayoutCase{"eightyByTwentyFour", {80, 24, {9, 20}, true, false, {}}, {4, 0, 4, 0, 640, 480}},
        // Smaller than the picture: the whole area, columns and rows dropped.
        LayoutCase{"tiny", {40, 10, {8, 16}, true, false, {}}, {0, 0, 0, 0, 320, 160}},
        // Centred on a cell's corner: 1200 x 900 in 1600 x 900 starts 200 pixels in.
        LayoutCase{"byTheCell", {160, 46, {10, 20}, false, true, {}}, {20, 0, 0, 0, 1200, 900}},
        // The terminal's largest image bounds it.
        LayoutCase{"limited", {160, 46, {10, 20}, false, true, PixelSize{1000, 600}},
                   {40, 8, 0, 0, 800, 600}},
        // 76800 x 25600 pixels of terminal: no image beyond 4096 either way.
        LayoutCase{"boundedWhateverTheTerminal", {300, 100, {256, 256}, true, false, {}},
                   {142, 44, 0, 0, 4096, 3072}}),
    // clang-format on
    [](const auto& test) { return std::string(test.param.name); });

TEST(Layout, NearestScalingShowsEveryPicturePixelWhenThereIsRoom) {
  for (const int shown : {640, 641, 900, 1279, 1280, 1921}) {
    std::set<int> columns;
    for (int x = 0; x < shown; ++x) columns.insert(picturePixelOf(x, shown, screenWidth));
    EXPECT_EQ(columns.size(), static_cast<std::size_t>(screenWidth)) << shown;
    EXPECT_EQ(*columns.rbegin(), screenWidth - 1);
  }
}

}  // namespace
}  // namespace pelmorin
