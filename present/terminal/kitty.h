// The picture through the kitty graphics protocol: scaled, as one PNG image
// that replaces the one shown in place (the same image and placement ids),
// sent only when the picture changed. Pure: it only builds strings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"
#include "present/terminal/image_layout.h"

namespace pelmorin {

// Removes every image we placed (when leaving, or before drawing anew).
inline constexpr std::string_view kittyDeleteImages = "\x1b_Ga=d,d=A,q=2\x1b\\";

class KittyEncoder {
 public:
  // Where and how large the image is; the next frame sends it in full.
  void setLayout(const ImageLayout& layout);
  void invalidate() { shown_ = false; }

  // Appends the bytes that bring the terminal to this picture; nothing when
  // it already shows it. False, with `out` as it was, when `stop` said so.
  bool encode(const Picture& picture, std::string& out, const StopAsked& stop = {});

  // The last image's PNG, for tests and measurements.
  const std::vector<std::uint8_t>& lastPng() const { return png_; }

 private:
  ImageLayout layout_;
  ScaleMap map_ = scaleMapFor(layout_);
  Picture previous_{};
  bool shown_ = false;
  std::vector<std::vector<std::uint8_t>> rows_;  // the distinct shown rows
  std::vector<int> repeats_;
  std::vector<std::uint8_t> png_;
};

// The image's command: `keys` and the encoded data in chunks of at most
// 4,096 bytes, each but the last marked as followed by more (m=1).
void appendKittyChunks(std::string_view keys, std::string_view data, std::string& out);

// Standard base64, with padding.
void appendBase64(const std::uint8_t* data, std::size_t size, std::string& out);

}  // namespace pelmorin
