// Test support: a small terminal that takes what the terminal presenter
// writes and keeps what a real one would show: text cells with their colours
// (colour numbers of our palette), and the pixels of kitty graphics and
// sixel images. Whatever it cannot take, or that a terminal would take
// badly (a byte outside the character set in use, an image that would
// scroll the screen, a colour outside the palette), is noted in `faults`.
// Header only, for tests; it needs libpng, which the presenters link.
#pragma once

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/picture.h"
#include "tests/support/control_sequence.h"

namespace pelmorin::testing {

// A pen set to a colour that is none of the palette's.
inline constexpr int foreignColour = -3;

// One character position as print() or clear() leaves it. Besides a palette number or -1, either
// colour can hold foreignColour, when the pen was set by RGB to a value the palette lacks.
struct ScreenCell {
  char32_t symbol = U' ';
  int foreground = -1;  // a colour number, or -1 for the terminal's default
  int background = -1;
  bool reverse = false;  // in reverse video
  // Compares all four fields, so a reversed cell is not equal to one with its two colours swapped,
  // though both would look alike.
  bool operator==(const ScreenCell&) const = default;
};

namespace detail {

// Ours run blue-green-red, ANSI red-green-blue: the same swap both ways.
inline int fromAnsi(int ansi) {
  // Swaps bit 0 and bit 2 and keeps bit 1 and the bright bit: ANSI 1 gives 4, 3 gives 6, 9 gives
  // 12. Applying it twice gives the number back.
  static constexpr std::array<int, 16> ours = {0, 4,  2,  6,  1, 5,  3,  7,
                                               8, 12, 10, 14, 9, 13, 11, 15};
  return ours[ansi & 15];
}

// The RGB value of an entry from 16 to 255 of the 256-colour palette: a 6x6x6 cube, then 24 greys
// from 232 on. Entry 196 is cube index 180, steps 5, 0, 0, so 0xff0000. Entries below 16 must not
// come here; colourOfEntry maps those itself.
inline std::uint32_t paletteEntryRgb(int entry) {
  if (entry >= 232) {
    const std::uint32_t grey = 8 + 10 * static_cast<std::uint32_t>(entry - 232);
    return grey << 16 | grey << 8 | grey;
  }
  const int cube = entry - 16;
  const auto level = [](int step) {
    return step == 0 ? 0u : 55u + 40u * static_cast<unsigned>(step);
  };
  return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

// Exact match only: a value one step off in any channel gives -1. Callers turn that into a fault
// or into foreignColour.
inline int colourOfRgb(std::uint32_t rgb) {
  for (int colour = 0; colour < 16; ++colour)
    if (paletteRgb[colour] == rgb) return colour;
  return -1;
}

// Rounds a channel of 0 to 255 to the nearest whole percentage: 170 gives 17127 / 255 = 67, and 85
// gives 8627 / 255 = 33.
inline int percentOf(std::uint32_t channel) {
  return static_cast<int>((channel * 100 + 127) / 255);
}

// Our colour whose palette value is these percentages, as sixel gives them.
inline int colourOfPercent(int r, int g, int b) {
  for (int colour = 0; colour < 16; ++colour) {
    const std::uint32_t rgb = paletteRgb[colour];
    // The palette side is rounded to percentages before comparing, because a percentage cannot be
    // turned back into the exact channel value.
    if (percentOf(rgb >> 16 & 0xff) == r && percentOf(rgb >> 8 & 0xff) == g &&
        percentOf(rgb & 0xff) == b)
      return colour;
  }
  return -1;
}

// Splits parameters at ';' or ':' and skips other characters, so "?2026" gives {2026}. A field
// left empty counts as 0: "1;;3" gives {1, 0, 3}.
inline std::vector<int> numbersOf(std::string_view text) {
  std::vector<int> numbers(1, 0);
  bool any = false;
  for (const char ch : text) {
    if (ch >= '0' && ch <= '9') {
      // Capping before the multiplication keeps the value at 10000009 or less, so a long run of
      // digits cannot overflow the int.
      numbers.back() = std::min(numbers.back(), 1000000) * 10 + (ch - '0');
      any = true;
    } else if (ch == ';' || ch == ':') {
      numbers.push_back(0);
    }
  }
  // Text with neither digit nor separator gives an empty list, not {0}; setPen and setMode test
  // for that.
  if (!any && numbers.size() == 1) numbers.clear();
  return numbers;
}

// Gathers six bits a character and puts out a byte whenever eight are there. Characters outside
// the alphabet, '=' padding included, are skipped, and leftover bits are dropped: "TQ==" holds 12
// bits, gives the byte 77 and leaves 4 bits.
inline std::vector<std::uint8_t> base64Decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char ch : text) {
    int value;
    if (ch >= 'A' && ch <= 'Z') value = ch - 'A';
    else if (ch >= 'a' && ch <= 'z') value = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9') value = ch - '0' + 52;
    else if (ch == '+') value = 62;
    else if (ch == '/') value = 63;
    else continue;
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

// Pixels run row by row from the top left, width times height of them, so pixel (x, y) is at y *
// width + x.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<int> pixels;  // colour numbers, -1 for a colour outside the palette
};

// An indexed (or any) PNG from memory, each pixel as our colour number.
inline std::optional<DecodedImage> decodePng(const std::vector<std::uint8_t>& data) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return std::nullopt;
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer size from it. libpng
  // then expands indexed pixels to three bytes each.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return std::nullopt;
  DecodedImage decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.pixels.resize(static_cast<std::size_t>(decoded.width) * decoded.height);
  for (std::size_t i = 0; i < decoded.pixels.size(); ++i)
    decoded.pixels[i] =
        colourOfRgb(static_cast<std::uint32_t>(rgb[3 * i]) << 16 |
                    static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2]);
  return decoded;
}

}  // namespace detail

// Bytes go in through feed(), which has take() cut off one character or sequence at a time. Text
// lands in cells_ with the current pen, sixels in a pixel layer of their own, and kitty images in
// a map of placements; pixel() lays the last two over each other. The cursor and the pen carry
// over from one feed() to the next.
class TerminalScreen {
 public:
  TerminalScreen(int columns, int rows, int cellWidth, int cellHeight)
      : columns_(columns),
        rows_(rows),
        cellWidth_(cellWidth),
        cellHeight_(cellHeight),
        cells_(static_cast<std::size_t>(columns) * rows),
        sixels_(static_cast<std::size_t>(columns) * cellWidth * rows * cellHeight, -1) {}

  // Takes bytes; a sequence cut off at the end is finished by the next call.
  void feed(std::string_view bytes) {
    pending_.append(bytes);
    std::size_t at = 0;
    while (at < pending_.size()) {
      // take() gets a view into pending_, so nothing may be erased from pending_ until the loop is
      // done.
      const std::size_t used = take(std::string_view(pending_).substr(at));
      if (used == 0) break;  // the rest is still to come
      at += used;
    }
    pending_.erase(0, at);
  }

  const ScreenCell& cell(int column, int row) const { return cells_[index(column, row)]; }

  // The text shown, a line a row; a character beyond ASCII as '?'.
  std::string text() const {
    std::string shown;
    for (int row = 0; row < rows_; ++row) {
      for (int column = 0; column < columns_; ++column) {
        const char32_t symbol = cell(column, row).symbol;
        shown += symbol >= U' ' && symbol <= U'~' ? static_cast<char>(symbol) : '?';
      }
      shown += '\n';
    }
    return shown;
  }

  // The colour number a pixel of the text area shows through an image; -1
  // where no image is.
  int pixel(int x, int y) const {
    // Kitty images come before sixels. Where several overlap, the one with the greatest pair of
    // ids wins, compared as strings, so "9" lies over "10". A pixel that an image covers is
    // answered by that image, even when its colour is -1.
    for (auto it = placements_.rbegin(); it != placements_.rend(); ++it) {
      const Placement& p = it->second;
      if (x >= p.x && y >= p.y && x < p.x + p.image.width && y < p.y + p.image.height)
        return p.image.pixels[static_cast<std::size_t>(y - p.y) * p.image.width + (x - p.x)];
    }
    // No clamping here, unlike cell(): x and y must lie within pixelWidth() and pixelHeight().
    return sixels_[static_cast<std::size_t>(y) * columns_ * cellWidth_ + x];
  }

  int pixelWidth() const { return columns_ * cellWidth_; }
  int pixelHeight() const { return rows_ * cellHeight_; }

  // Counts every switching off of mode 2026, also one that was faulted for having no beginning.
  int framesEnded() const { return framesEnded_; }
  int imagesPlaced() const { return imagesPlaced_; }
  bool synchronizing() const { return synchronizing_; }
  // Every code point printed as text, and the faults seen.
  const std::map<char32_t, int>& printed() const { return printed_; }
  const std::string& faults() const { return faults_; }
  // Whether the characters must be ASCII (an 8-bit locale) or may be UTF-8.
  void requireAscii(bool ascii) { ascii_ = ascii; }

 private:
  // x and y are the image's top left corner in pixels of the text area, not in cells.
  struct Placement {
    int x = 0;
    int y = 0;
    detail::DecodedImage image;
  };

  // Clamps both coordinates, so a position off the screen reads or writes the nearest edge cell.
  std::size_t index(int column, int row) const {
    return static_cast<std::size_t>(std::clamp(row, 0, rows_ - 1)) * columns_ +
           std::clamp(column, 0, columns_ - 1);
  }

  void fault(const std::string& what) {
    // Stops adding once 2000 characters are reached, so a stream that goes wrong throughout does
    // not grow the text without end.
    if (faults_.size() < 2000) faults_ += what + "\n";
  }

  // Takes one character or sequence from the front; how many bytes it used,
  // 0 when it is not all there yet.
  std::size_t take(std::string_view in) {
    const auto byte = static_cast<unsigned char>(in[0]);
    if (byte == 0x1b) return takeEscape(in);
    // Newline, carriage return and tab fall in here too: text is to be positioned by cursor
    // sequences alone.
    if (byte < 0x20 || byte == 0x7f) {
      fault("control byte " + std::to_string(byte) + " in the text");
      return 1;
    }
    if (byte < 0x80) {
      print(byte);
      return 1;
    }
    // Comes before the UTF-8 decoding, so in an 8-bit locale a three-byte character gives three
    // faults and prints nothing.
    if (ascii_) {
      fault("byte " + std::to_string(byte) + " outside ASCII");
      return 1;
    }
    const int length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 0;
    if (length == 0) {
      fault("a stray UTF-8 continuation byte");
      return 1;
    }
    if (in.size() < static_cast<std::size_t>(length)) return 0;
    // The mask keeps the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three, 0x07
    // for four. For C3 A9 that is 3, then 3 << 6 | 0x29 = 0xe9.
    char32_t symbol = byte & (0x7f >> length);
    for (int i = 1; i < length; ++i)
      symbol = symbol << 6 | (static_cast<unsigned char>(in[i]) & 0x3f);
    print(symbol);
    return static_cast<std::size_t>(length);
  }

  void print(char32_t symbol) {
    ++printed_[symbol];
    // The cell is written all the same, foreign colour included, so a test can find where it
    // happened.
    if (foreground_ == foreignColour || background_ == foreignColour)
      fault("text in a colour outside the palette");
    cells_[index(column_, row_)] = {symbol, foreground_, background_, reverse_};
    if (column_ < columns_ - 1) ++column_;  // no auto-wrap: the last column is written over
  }

  std::size_t takeEscape(std::string_view in) {
    if (in.size() < 2) return 0;
    switch (in[1]) {
      case '[': return takeControl(in);
      case '_':
      case 'P': {
        // The string is handled only once its terminator, ESC and a backslash, has arrived. Until
        // then 0 keeps all of it in pending_, and the next feed() searches from its start again.
        const std::size_t end = in.find("\x1b\\", 2);
        if (end == std::string_view::npos) return 0;
        const std::string_view body = in.substr(2, end - 2);
        if (in[1] == '_') takeGraphics(body);
        else takeDeviceControl(body);
        return end + 2;
      }
      case '\\': return 2;  // a string terminator on its own ends nothing
      default: fault("unknown escape " + std::string(1, in[1])); return 2;
    }
  }

  std::size_t takeControl(std::string_view in) {
    const std::size_t at = controlFinalAt(in);
    if (at == std::string_view::npos) return 0;
    const char final = in[at];
    // What lies between "ESC [" and the final byte, a leading '?' included.
    const std::string_view parameters = in.substr(2, at - 2);
    const std::vector<int> n = detail::numbersOf(parameters);
    // A parameter that is missing or 0 takes the default, so "ESC [ H" goes to row 1, column 1.
    const auto number = [&](std::size_t i, int otherwise) {
      return i < n.size() && n[i] > 0 ? n[i] : otherwise;
    };
    if (parameters.starts_with("?")) {
      if (final == 'h' || final == 'l') setMode(n.empty() ? 0 : n[0], final == 'h');
      return at + 1;  // queries (?2;1;0S) too
    }
    switch (final) {
      case 'H':
        // Positions arrive counted from 1 and are stored from 0. One beyond the screen stops at
        // the edge: row 30 of 24 gives row_ 23.
        row_ = std::min(number(0, 1), rows_) - 1;
        column_ = std::min(number(1, 1), columns_) - 1;
        break;
      case 'J':
        if (number(0, 0) == 2) clear();
        break;
      case 'm': setPen(n); break;
      case 'c':
      case 'n':
      case 't': break;  // queries
      default: fault("unknown control sequence ending " + std::string(1, final));
    }
    return at + 1;
  }

  // Modes other than synchronized output (2026) pass without effect or fault. A wrong begin or end
  // is noted, but the state still follows it.
  void setMode(int mode, bool on) {
    if (mode == 2026) {
      if (!on && !synchronizing_) fault("synchronized output ended while not begun");
      if (on && synchronizing_) fault("synchronized output begun twice");
      if (!on) ++framesEnded_;
      synchronizing_ = on;
    }
  }

  // Blank cells take the pen's colours but not its reverse video. Sixels go with the text; kitty
  // placements stay until a delete command.
  void clear() {
    std::fill(cells_.begin(), cells_.end(), ScreenCell{U' ', foreground_, background_});
    std::fill(sixels_.begin(), sixels_.end(), -1);
  }

  void setPen(const std::vector<int>& n) {
    // A sequence without parameters resets the pen just as parameter 0 does.
    if (n.empty()) {
      foreground_ = background_ = -1;
      reverse_ = false;
      return;
    }
    for (std::size_t i = 0; i < n.size(); ++i) {
      const int p = n[i];
      // Reads the colour after 38 or 48 and moves i to its last parameter, so the loop does not
      // take the rest for parameters of their own: "38;5;196" advances i by 2, "38;2;r;g;b" by 4.
      const auto extended = [&](int& pen) {
        if (i + 2 < n.size() && n[i + 1] == 5) {
          pen = colourOfEntry(n[i + 2]);
          i += 2;
        } else if (i + 4 < n.size() && n[i + 1] == 2) {
          pen = detail::colourOfRgb(static_cast<std::uint32_t>(n[i + 2]) << 16 |
                                    static_cast<std::uint32_t>(n[i + 3]) << 8 |
                                    static_cast<std::uint32_t>(n[i + 4]));
          if (pen < 0) pen = foreignColour;  // as the colour query sets one
          i += 4;
        } else {
          fault("a malformed extended colour");
          // Ends the loop, as nothing tells where the next parameter would begin. The pen keeps
          // its colour.
          i = n.size();
        }
      };
      if (p == 0) {
        foreground_ = background_ = -1;
        reverse_ = false;
      } else if (p == 7) reverse_ = true;
      else if (p >= 30 && p <= 37) foreground_ = detail::fromAnsi(p - 30);
      else if (p >= 90 && p <= 97) foreground_ = detail::fromAnsi(p - 90 + 8);
      else if (p >= 40 && p <= 47) background_ = detail::fromAnsi(p - 40);
      else if (p >= 100 && p <= 107) background_ = detail::fromAnsi(p - 100 + 8);
      else if (p == 39) foreground_ = -1;
      else if (p == 49) background_ = -1;
      else if (p == 38) extended(foreground_);
      else if (p == 48) extended(background_);
      else fault("unknown colour parameter " + std::to_string(p));
    }
  }

  // Turns an entry of the 256-colour palette back into our colour by redoing the search for the
  // nearest entry for each of the 16. Only an entry that this search picks is accepted, not one
  // that is merely close.
  int colourOfEntry(int entry) {
    if (entry < 16) return detail::fromAnsi(entry);
    // The entry our palette colour is nearest to, as the presenter picks it.
    for (int colour = 0; colour < 16; ++colour) {
      // Searches 16 to 255 by the sum of squared channel differences; a tie goes to the lower
      // entry. A palette value of 0xaa0000 would pick entry 124, 0xaf0000, at a distance of 25.
      int best = 16;
      const auto distance = [&](int e) {
        int sum = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
          const int d = static_cast<int>((detail::paletteEntryRgb(e) >> shift) & 0xff) -
                        static_cast<int>((paletteRgb[colour] >> shift) & 0xff);
          sum += d * d;
        }
        return sum;
      };
      for (int e = 17; e < 256; ++e)
        if (distance(e) < distance(best)) best = e;
      if (best == entry) return colour;
    }
    fault("palette entry " + std::to_string(entry) + " is none of ours");
    return -1;
  }

  // The kitty graphics protocol: chunks gathered until the last, then the
  // image placed at the cursor (plus its offsets), replacing the one of the
  // same image and placement ids.
  void takeGraphics(std::string_view body) {
    if (!body.starts_with("G")) {
      fault("an application string that is no graphics command");
      return;
    }
    const std::size_t semicolon = body.find(';');
    const std::string_view keys =
        body.substr(1, semicolon == std::string_view::npos ? body.size() - 1 : semicolon - 1);
    const std::string_view payload =
        semicolon == std::string_view::npos ? std::string_view() : body.substr(semicolon + 1);
    std::map<std::string, std::string> values;
    for (std::size_t at = 0; at < keys.size();) {
      // For the last pair find() gives npos, which is cut to the end of the keys; at then passes
      // the end and the loop stops.
      const std::size_t comma = std::min(keys.find(',', at), keys.size());
      const std::string_view pair = keys.substr(at, comma - at);
      const std::size_t equals = pair.find('=');
      if (equals != std::string_view::npos)
        values[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
      at = comma + 1;
    }
    // Reading m through [] also adds it when absent, so from here on more than one entry in values
    // means a key other than m.
    const bool more = values["m"] == "1";
    // Only the first chunk's keys are kept, and they rule the whole image. While chunking_ is set,
    // the next graphics command is taken for a further chunk, whatever it holds.
    if (!chunking_) {
      graphicsKeys_ = values;
      graphicsData_.clear();
    } else if (values.size() > 1 || (values.size() == 1 && !values.count("m"))) {
      fault("a later chunk of an image carries keys beside m");
    }
    graphicsData_.append(payload);
    chunking_ = more;
    if (more) return;
    // Reading a key that was not sent gives an empty string, so the tests below treat it as a
    // different value.
    auto& k = graphicsKeys_;
    if (k["a"] == "q") return;  // the start-up query
    if (k["a"] == "d") {
      // Removes every placement, whichever the command names. Sixels and the count of images
      // placed are untouched.
      placements_.clear();
      return;
    }
    if (k["a"] != "T" || k["f"] != "100") {
      fault("an image command other than transmit-and-show of a PNG");
      return;
    }
    // This and the faults below about pixels, offsets and size do not stop the image from being
    // placed.
    if (k["C"] != "1") fault("an image that moves the cursor (and may scroll)");
    const auto image = detail::decodePng(detail::base64Decode(graphicsData_));
    if (!image) {
      fault("an image that is no PNG");
      return;
    }
    if (std::count(image->pixels.begin(), image->pixels.end(), -1) > 0)
      fault("image pixels outside the palette");
    const int offsetX = k.count("X") ? std::stoi(k["X"]) : 0;
    const int offsetY = k.count("Y") ? std::stoi(k["Y"]) : 0;
    if (offsetX >= cellWidth_ || offsetY >= cellHeight_) fault("an offset beyond the cell");
    // With cells 8 pixels wide, column_ 3 and X=2 put the left edge at 26.
    Placement placement{column_ * cellWidth_ + offsetX, row_ * cellHeight_ + offsetY, *image};
    if (placement.x + image->width > pixelWidth() || placement.y + image->height > pixelHeight())
      fault("an image beyond the screen");
    // The key is the pair of ids as sent, with an empty string for one left out, so two images
    // sent without ids replace each other.
    placements_[{k["i"], k["p"]}] = std::move(placement);
    ++imagesPlaced_;
  }

  void takeDeviceControl(std::string_view body) {
    const std::size_t q = body.find('q');
    // A sixel string has only digits and semicolons before its 'q'; anything else there leads to
    // the colour query or a fault.
    if (q == std::string_view::npos || body.find_first_not_of("0123456789;") < q) {
      if (body.starts_with("$q")) return;  // the colour query
      fault("a device control string that is no sixel image");
      return;
    }
    takeSixel(detail::numbersOf(body.substr(0, q)), body.substr(q + 1));
  }

  void takeSixel(const std::vector<int>& introducer, std::string_view data) {
    // A second parameter of 1 leaves pixels whose bits are 0 as they are, which is how the drawing
    // below treats them.
    const bool transparent = introducer.size() > 1 && introducer[1] == 1;
    if (!transparent) fault("a sixel image that paints its background");
    const int left = column_ * cellWidth_;
    const int top = row_ * cellHeight_;
    // Filled anew for each image, so one that relies on colours defined by an earlier image is
    // faulted.
    std::array<int, 256> registers;
    registers.fill(-2);  // not defined in this image
    int colour = -2;
    int x = 0;
    int band = 0;
    int rasterHeight = -1;
    int lowest = -1;
    std::size_t at = 0;
    // Reads digits from at onwards and leaves at on the first byte that is none; without a digit
    // it gives 0.
    const auto number = [&] {
      int value = 0;
      while (at < data.size() && data[at] >= '0' && data[at] <= '9')
        value = value * 10 + (data[at++] - '0');
      return value;
    };
    while (at < data.size()) {
      const char ch = data[at];
      if (ch == '"') {
        ++at;
        std::vector<int> raster;
        raster.push_back(number());
        while (at < data.size() && data[at] == ';') {
          ++at;
          raster.push_back(number());
        }
        if (raster.size() != 4 || raster[0] != 1 || raster[1] != 1)
          fault("sixel pixels that are not square");
        // The fourth raster number is the declared height, checked against the lowest pixel drawn
        // once the data ends.
        if (raster.size() == 4) rasterHeight = raster[3];
      } else if (ch == '#') {
        ++at;
        const int reg = std::min(number(), 255);
        // "#3;2;67;0;0" defines register 3 in percentages without selecting it; "#3" alone selects
        // it for the sixels that follow.
        if (at < data.size() && data[at] == ';') {
          std::vector<int> colourOf;
          while (at < data.size() && data[at] == ';') {
            ++at;
            colourOf.push_back(number());
          }
          if (colourOf.size() != 4 || colourOf[0] != 2) fault("a sixel colour not given by RGB");
          else registers[reg] = detail::colourOfPercent(colourOf[1], colourOf[2], colourOf[3]);
          if (colourOf.size() == 4 && registers[reg] < 0)
            fault("a sixel colour outside the palette");
        } else {
          colour = registers[reg];
          if (colour == -2) fault("a sixel colour used before it is defined");
        }
      } else if (ch == '$') {
        // Back to the left edge of the same band of six rows, so that another colour can be drawn
        // over it.
        x = 0;
        ++at;
      } else if (ch == '-') {
        x = 0;
        band += 6;
        ++at;
      } else {
        int repeat = 1;
        if (ch == '!') {
          ++at;
          // "!5~" draws the sixel '~' five times.
          repeat = number();
          if (at >= data.size()) break;
        }
        // The byte less '?' is a mask of six pixels, the lowest bit at the top: '~' gives 63, all
        // six, and 'B' gives 3, the upper two.
        const int sixel = data[at] - '?';
        ++at;
        if (sixel < 0 || sixel > 63) {
          fault("a byte that is no sixel");
          continue;
        }
        for (int i = 0; i < repeat; ++i, ++x) {
          for (int k = 0; k < 6; ++k) {
            if (!(sixel & (1 << k))) continue;
            const int px = left + x;
            const int py = top + band + k;
            // Noted before the check against the screen, so rows cut off at the bottom still count
            // in the height and scroll checks.
            lowest = std::max(lowest, band + k);
            if (px >= pixelWidth() || py >= pixelHeight()) {
              fault("a sixel beyond the screen");
              continue;
            }
            sixels_[static_cast<std::size_t>(py) * columns_ * cellWidth_ + px] = colour;
          }
        }
      }
    }
    if (rasterHeight >= 0 && lowest >= rasterHeight) fault("sixels below the image's height");
    // The image ends on the row its last pixel is in; a terminal then moves
    // the cursor below it, which scrolls the screen from the last row.
    if (lowest >= 0 && (top + lowest) / cellHeight_ >= rows_ - 1)
      fault("a sixel image that would scroll");
    ++imagesPlaced_;
  }

  int columns_;
  int rows_;
  int cellWidth_;
  int cellHeight_;
  std::vector<ScreenCell> cells_;
  // One colour number for each pixel of the text area, row by row; -1 where no sixel was drawn.
  std::vector<int> sixels_;
  // Keyed by image id and placement id, the i and p of the command.
  std::map<std::pair<std::string, std::string>, Placement> placements_;
  std::string pending_;
  // The cursor, counted from 0 and kept on the screen; images are placed from it but do not move
  // it.
  int column_ = 0;
  int row_ = 0;
  int foreground_ = -1;
  int background_ = -1;
  bool reverse_ = false;
  bool synchronizing_ = false;
  int framesEnded_ = 0;
  int imagesPlaced_ = 0;
  bool ascii_ = false;
  // True between a chunk with m=1 and the last one; graphicsKeys_ and graphicsData_ belong to that
  // image meanwhile.
  bool chunking_ = false;
  std::map<std::string, std::string> graphicsKeys_;
  std::string graphicsData_;
  std::map<char32_t, int> printed_;
  std::string faults_;
};

}  // namespace pelmorin::testing
