#include "present/terminal/row_run_png.h"

#include <zlib.h>

#include <array>
#include <cstddef>
#include <numeric>

#include "platform/picture.h"

namespace pelmorin {
namespace {

constexpr std::uint32_t adlerBase = 65521;
constexpr int longestMatch = 258;

// Deflate's bits go out least significant first; its codes most significant
// first, so a code is reversed before it is put.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void put(std::uint32_t bits, int count) {
    buffer_ |= static_cast<std::uint64_t>(bits) << used_;
    used_ += count;
    while (used_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(buffer_));
      buffer_ >>= 8;
      used_ -= 8;
    }
  }
  void putCode(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    put(reversed, length);
  }
  void finish() {
    if (used_ > 0) out_.push_back(static_cast<std::uint8_t>(buffer_));
    buffer_ = 0;
    used_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t buffer_ = 0;
  int used_ = 0;
};

// The fixed literal/length codes of deflate.
void putSymbol(BitWriter& bits, int symbol) {
  if (symbol < 144) bits.putCode(0x30 + symbol, 8);
  else if (symbol < 256) bits.putCode(0x190 + symbol - 144, 9);
  else if (symbol < 280) bits.putCode(symbol - 256, 7);
  else bits.putCode(0xC0 + symbol - 280, 8);
}

// A copy of `length` (3 to 258) bytes from `distance` (1 to 32768) back.
void putCopy(BitWriter& bits, int length, int distance) {
  struct Code {
    int first;
    int extraBits;
  };
  // clang-format off
  static constexpr std::array<Code, 29> lengths = {{
      {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0},
      {11, 1}, {13, 1}, {15, 1}, {17, 1}, {19, 2}, {23, 2}, {27, 2}, {31, 2},
      {35, 3}, {43, 3}, {51, 3}, {59, 3}, {67, 4}, {83, 4}, {99, 4}, {115, 4},
      {131, 5}, {163, 5}, {195, 5}, {227, 5}, {258, 0}}};
  static constexpr std::array<Code, 30> distances = {{
      {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {7, 1}, {9, 2}, {13, 2}, {17, 3}, {25, 3},
      {33, 4}, {49, 4}, {65, 5}, {97, 5}, {129, 6}, {193, 6}, {257, 7}, {385, 7},
      {513, 8}, {769, 8}, {1025, 9}, {1537, 9}, {2049, 10}, {3073, 10}, {4097, 11},
      {6145, 11}, {8193, 12}, {12289, 12}, {16385, 13}, {24577, 13}}};
  // clang-format on
  int code = static_cast<int>(lengths.size()) - 1;
  while (lengths[code].first > length) --code;
  putSymbol(bits, 257 + code);
  bits.put(static_cast<std::uint32_t>(length - lengths[code].first), lengths[code].extraBits);
  int far = static_cast<int>(distances.size()) - 1;
  while (distances[far].first > distance) --far;
  bits.putCode(static_cast<std::uint32_t>(far), 5);
  bits.put(static_cast<std::uint32_t>(distance - distances[far].first), distances[far].extraBits);
}

// The running Adler-32 of the data, a run of equal bytes at a time.
struct Adler {
  std::uint64_t a = 1;
  std::uint64_t b = 0;
  void add(std::uint8_t value, std::uint64_t count) {
    b = (b + count * a + value * (count * (count + 1) / 2 % adlerBase)) % adlerBase;
    a = (a + count * value) % adlerBase;
  }
  void addBytes(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t x = 0; x < size;) {
      std::size_t end = x + 1;
      while (end < size && bytes[end] == bytes[x]) ++end;
      add(bytes[x], end - x);
      x = end;
    }
  }
  std::uint32_t value() const { return static_cast<std::uint32_t>(b << 16 | a); }
};

// Bytes as deflate's symbols: each run of equal bytes as its first byte and
// copies of the byte before.
class RunCoder {
 public:
  explicit RunCoder(BitWriter& bits) : bits_(bits) {}

  // `count` bytes of `value`.
  void run(std::uint8_t value, int count) {
    if (count <= 0) return;
    if (!haveLast_ || value != last_) {
      putSymbol(bits_, value);
      last_ = value;
      haveLast_ = true;
      --count;
    }
    while (count >= 3) {
      const int length = std::min(count, longestMatch);
      // Never leave one or two behind, which no copy can take.
      const int take = count - length > 0 && count - length < 3 ? length - 3 : length;
      putCopy(bits_, take, 1);
      count -= take;
    }
    for (; count > 0; --count) putSymbol(bits_, last_);
  }

  void bytes(const std::uint8_t* data, std::size_t size) {
    for (std::size_t x = 0; x < size;) {
      std::size_t end = x + 1;
      while (end < size && data[end] == data[x]) ++end;
      run(data[x], static_cast<int>(end - x));
      x = end;
    }
  }

 private:
  BitWriter& bits_;
  std::uint8_t last_ = 0;
  bool haveLast_ = false;
};

void putUint32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A chunk: its length, type and data, then the CRC of type and data.
template <typename Fill>
void putChunk(std::vector<std::uint8_t>& png, const char (&type)[5], Fill fill) {
  const std::size_t lengthAt = png.size();
  putUint32(png, 0);
  const std::size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  fill(png);
  const auto length = static_cast<std::uint32_t>(png.size() - typeAt - 4);
  for (int i = 0; i < 4; ++i) png[lengthAt + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  putUint32(png, static_cast<std::uint32_t>(
                     crc32(0, &png[typeAt], static_cast<uInt>(png.size() - typeAt))));
}

}  // namespace

void appendRowRunPng(const std::vector<std::vector<std::uint8_t>>& rows,
                     const std::vector<int>& repeats, int width, std::vector<std::uint8_t>& png) {
  const int height = std::accumulate(repeats.begin(), repeats.end(), 0);
  static constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P',  'N',  'G',
                                                            '\r', '\n', 0x1a, '\n'};
  png.insert(png.end(), signature.begin(), signature.end());
  putChunk(png, "IHDR", [&](std::vector<std::uint8_t>& out) {
    putUint32(out, static_cast<std::uint32_t>(width));
    putUint32(out, static_cast<std::uint32_t>(height));
    out.insert(out.end(),
               {4, 3, 0, 0, 0});  // 4 bits, indexed, deflate, rows filtered, no interlace
  });
  putChunk(png, "PLTE", [](std::vector<std::uint8_t>& out) {
    for (const std::uint32_t rgb : paletteRgb)
      out.insert(out.end(), {static_cast<std::uint8_t>(rgb >> 16),
                             static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)});
  });
  putChunk(png, "IDAT", [&](std::vector<std::uint8_t>& out) {
    out.insert(out.end(), {0x78, 0x01});  // deflate, a 32 K window, the fastest level
    BitWriter bits(out);
    bits.put(1, 1);  // the last block,
    bits.put(1, 2);  // in fixed codes
    Adler adler;
    RunCoder coder(bits);
    const int rowBytes = (width + 1) / 2;
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(rowBytes));
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (repeats[r] <= 0) continue;
      const std::vector<std::uint8_t>& row = rows[r];
      for (int x = 0; x < rowBytes; ++x) {
        const int next = 2 * x + 1;
        const std::uint8_t right = next < static_cast<int>(row.size()) ? row[next] & 15 : 0;
        packed[x] = static_cast<std::uint8_t>((row[2 * x] & 15) << 4 | right);
      }
      coder.run(0, 1);  // no filter: the row as it is
      adler.add(0, 1);
      coder.bytes(packed.data(), packed.size());
      adler.addBytes(packed.data(), packed.size());
      for (int again = 1; again < repeats[r]; ++again) {
        coder.run(2, 1);  // the Up filter: the same as the row above
        coder.run(0, rowBytes);
        adler.add(2, 1);
        adler.add(0, static_cast<std::uint64_t>(rowBytes));
      }
    }
    putSymbol(bits, 256);  // the end of the block
    bits.finish();
    putUint32(out, adler.value());
  });
  putChunk(png, "IEND", [](std::vector<std::uint8_t>&) {});
}

}  // namespace pelmorin
