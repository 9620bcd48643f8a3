// Reads an animated GIF back with giflib's decoder and plays it as a viewer
// does, for checks: each image drawn over what the ones before it left, with
// its rectangle, transparency and delay.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace pelmorin::testing {

struct GifFrame {
  Picture picture;  // the whole screen once this image is drawn
  int delay = 0;    // hundredths
  int left = 0, top = 0, width = 0, height = 0;
  int transparent = NO_TRANSPARENT_COLOR;
  int disposal = DISPOSAL_UNSPECIFIED;
  bool localColours = false;
  std::vector<std::uint8_t> raster;  // the image's own pixels, row by row
};

struct DecodedGif {
  int width = 0, height = 0;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB
  bool loopsForever = false;
  std::vector<GifFrame> frames;
};

// True when the bytes start the NETSCAPE2.0 block and its loop count is 0.
inline bool loopsForever(const SavedImage& image) {
  for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
    const ExtensionBlock& name = image.ExtensionBlocks[i];
    const ExtensionBlock& data = image.ExtensionBlocks[i + 1];
    if (name.Function == APPLICATION_EXT_FUNC_CODE && name.ByteCount == 11 &&
        std::memcmp(name.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
        data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0)
      return true;
  }
  return false;
}

// Nothing when the file is missing, cut short or broken anywhere up to its
// trailer.
inline std::optional<DecodedGif> decodeGif(GifFileType* gif) {
  std::optional<DecodedGif> answer;
  if (gif == nullptr) return answer;
  if (DGifSlurp(gif) == GIF_OK && gif->SColorMap != nullptr) {
    DecodedGif decoded;
    decoded.width = gif->SWidth;
    decoded.height = gif->SHeight;
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      decoded.palette.push_back(static_cast<std::uint32_t>(c.Red) << 16 |
                                static_cast<std::uint32_t>(c.Green) << 8 | c.Blue);
    }
    Picture canvas{};
    bool fits = decoded.width == screenWidth && decoded.height == screenHeight;
    for (int n = 0; n < gif->ImageCount && fits; ++n) {
      const SavedImage& image = gif->SavedImages[n];
      if (n == 0) decoded.loopsForever = loopsForever(image);
      GifFrame frame;
      const GifImageDesc& d = image.ImageDesc;
      frame.left = d.Left, frame.top = d.Top, frame.width = d.Width, frame.height = d.Height;
      frame.localColours = d.ColorMap != nullptr;
      GraphicsControlBlock control{};
      if (DGifSavedExtensionToGCB(gif, n, &control) == GIF_OK) {
        frame.delay = control.DelayTime;
        frame.transparent = control.TransparentColor;
        frame.disposal = control.DisposalMode;
      }
      fits = d.Left >= 0 && d.Top >= 0 && d.Left + d.Width <= screenWidth &&
             d.Top + d.Height <= screenHeight && !d.Interlace;
      if (!fits) break;
      const Picture before = canvas;
      frame.raster.assign(image.RasterBits,
                          image.RasterBits + static_cast<std::size_t>(d.Width) * d.Height);
      for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
          const std::uint8_t pixel = frame.raster[static_cast<std::size_t>(y) * d.Width + x];
          if (pixel != frame.transparent) canvas.at(d.Left + x, d.Top + y) = pixel;
        }
      frame.picture = canvas;
      // What the next image is drawn over.
      if (frame.disposal == DISPOSE_BACKGROUND || frame.disposal == DISPOSE_PREVIOUS)
        for (int y = 0; y < d.Height; ++y)
          for (int x = 0; x < d.Width; ++x)
            canvas.at(d.Left + x, d.Top + y) =
                frame.disposal == DISPOSE_PREVIOUS ? before.at(d.Left + x, d.Top + y) : 0;
      decoded.frames.push_back(std::move(frame));
    }
    if (fits) answer = std::move(decoded);
  }
  int error = 0;
  DGifCloseFile(gif, &error);
  return answer;
}

inline std::optional<DecodedGif> readGif(const std::string& path) {
  int error = 0;
  return decodeGif(DGifOpenFileName(path.c_str(), &error));
}

inline std::optional<DecodedGif> readGifBytes(const std::string& bytes) {
  struct Source {
    const std::string* bytes;
    std::size_t at = 0;
  } source{&bytes};
  const InputFunc read = [](GifFileType* gif, GifByteType* into, int count) {
    auto* from = static_cast<Source*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(count), from->bytes->size() - from->at);
    std::memcpy(into, from->bytes->data() + from->at, n);
    from->at += n;
    return static_cast<int>(n);
  };
  int error = 0;
  return decodeGif(DGifOpen(&source, read, &error));
}

// Each image's LZW data as stored: its minimum code size and the bytes of its
// codes (sub-blocks without their lengths), read from the bytes themselves,
// which giflib does not keep. Empty when the bytes are no GIF this reads.
struct ImageCodes {
  int minimumBits = 0;
  std::size_t bytes = 0;
};

inline std::vector<ImageCodes> imageCodes(const std::string& gif) {
  std::vector<ImageCodes> images;
  auto at = [&](std::size_t i) { return i < gif.size() ? static_cast<unsigned char>(gif[i]) : 0; };
  // Sub-blocks from `i` to their end; the bytes in them added to `bytes`.
  auto skipBlocks = [&](std::size_t i, std::size_t* bytes) {
    while (i < gif.size() && at(i) != 0) {
      if (bytes) *bytes += at(i);
      i += at(i) + 1u;
    }
    return i + 1;
  };
  if (gif.size() < 13 || (gif.compare(0, 6, "GIF89a") != 0 && gif.compare(0, 6, "GIF87a") != 0))
    return {};
  std::size_t i = 13;
  if (at(10) & 0x80) i += 3u << ((at(10) & 7) + 1);
  while (i < gif.size() && at(i) != 0x3b) {
    if (at(i) == 0x21) {
      i = skipBlocks(i + 2, nullptr);
    } else if (at(i) == 0x2c) {
      const unsigned char packed = at(i + 9);
      i += 10;
      if (packed & 0x80) i += 3u << ((packed & 7) + 1);
      ImageCodes image;
      image.minimumBits = at(i);
      i = skipBlocks(i + 1, &image.bytes);
      images.push_back(image);
    } else {
      return {};
    }
  }
  return images;
}

}  // namespace pelmorin::testing
