// A BMP file as an icon image: the layout read from its headers, and the DIB that an
// icon stores made from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "container/dib_format.h"
#include "io/byte_source.h"

namespace zeb {

// The file header and the largest info header (V5) with its room for masks.
constexpr size_t kBitmapHeadBytes = 14 + kDibLargestHeaderBytes;
// The widest and tallest image an icon directory can describe.
constexpr uint32_t kMostBitmapSide = 256;

struct BitmapLayout {
  enum class Alpha : uint8_t {
    None,     // no alpha: the image is opaque
    Channel,  // the fourth byte of each pixel is alpha
    Guess,    // a plain 32-bit file, whose fourth bytes are alpha unless every one is 0
  };
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint16_t BitCount = 0;
  bool TopDown = false;
  uint32_t PaletteOffset = 0;
  uint32_t PaletteColors = 0;
  uint32_t PixelOffset = 0;
  uint32_t RowBytes = 0;
  Alpha AlphaKind = Alpha::None;

  // The icon image: its header, a full palette, the colour rows and the mask rows.
  uint32_t DibBytes() const;
};

// The layout of a file of `fileSize` bytes from its first bytes (up to
// kBitmapHeadBytes): an uncompressed image of 1, 4, 8, 24 or 32 bits (32 also as
// bitfields with the standard masks), bottom-up or top-down, of at most 256 x 256
// pixels, whose palette and rows lie within the file. None for anything else.
std::optional<BitmapLayout> ReadBitmapLayout(const uint8_t* head, size_t size, uint64_t fileSize);

// The icon image of the file: a 40-byte header with the height doubled, the palette,
// the colour rows bottom-up and an AND mask set where a pixel's alpha is 0. A 32-bit
// image without alpha is made opaque. None when the file no longer holds the rows.
std::optional<std::vector<uint8_t>> MakeIconDib(const BitmapLayout& layout, const ByteSource& file);

}  // namespace zeb
