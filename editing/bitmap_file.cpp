#include "editing/bitmap_file.h"

#include <algorithm>

#include "container/icon_format.h"

namespace zeb {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitfields = 3;

uint32_t PaletteBytesOf(uint16_t bitCount) { return bitCount <= 8 ? 4u << bitCount : 0; }
uint32_t MaskRowBytes(uint32_t width) { return (width + 31) / 32 * 4; }

}  // namespace

uint32_t BitmapLayout::DibBytes() const {
  return kInfoHeaderBytes + PaletteBytesOf(BitCount) + (RowBytes + MaskRowBytes(Width)) * Height;
}

std::optional<BitmapLayout> ReadBitmapLayout(const uint8_t* head, size_t size, uint64_t fileSize) {
  if (size < kFileHeaderBytes + kInfoHeaderBytes || head[0] != 'B' || head[1] != 'M') return std::nullopt;
  const uint8_t* info = head + kFileHeaderBytes;
  uint32_t infoBytes = LoadLe32(info);
  // BITMAPINFOHEADER and its V2 to V5 extensions; the older core header has no room for
  // what an icon needs.
  if (infoBytes != 40 && infoBytes != 52 && infoBytes != 56 && infoBytes != 108 && infoBytes != 124)
    return std::nullopt;
  if (size < kFileHeaderBytes + infoBytes) return std::nullopt;
  int32_t width = int32_t(LoadLe32(info + 4));
  int32_t height = int32_t(LoadLe32(info + 8));
  uint16_t planes = LoadLe16(info + 12);
  uint16_t bitCount = LoadLe16(info + 14);
  uint32_t compression = LoadLe32(info + 16);
  uint32_t colorsUsed = LoadLe32(info + 32);
  if (planes != 1 || width <= 0 || uint32_t(width) > kMostBitmapSide || height == 0 ||
      uint32_t(height < 0 ? -int64_t(height) : height) > kMostBitmapSide)
    return std::nullopt;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return std::nullopt;

  BitmapLayout layout;
  layout.Width = uint32_t(width);
  layout.Height = uint32_t(height < 0 ? -int64_t(height) : height);
  layout.BitCount = bitCount;
  layout.TopDown = height < 0;
  layout.RowBytes = (layout.Width * bitCount + 31) / 32 * 4;
  uint32_t headersEnd = kFileHeaderBytes + infoBytes;
  if (compression == kBitfields) {
    if (bitCount != 32) return std::nullopt;
    // A plain info header is followed by the three colour masks; the larger ones hold
    // them, and an alpha mask, within.
    const uint8_t* masks = info + kInfoHeaderBytes;
    if (infoBytes == kInfoHeaderBytes) {
      if (size < headersEnd + 12) return std::nullopt;
      headersEnd += 12;
    }
    if (LoadLe32(masks) != 0x00FF0000 || LoadLe32(masks + 4) != 0x0000FF00 || LoadLe32(masks + 8) != 0x000000FF)
      return std::nullopt;
    uint32_t alphaMask = infoBytes >= 56 ? LoadLe32(masks + 12) : 0;
    if (alphaMask != 0 && alphaMask != 0xFF000000) return std::nullopt;
    layout.AlphaKind = alphaMask != 0 ? BitmapLayout::Alpha::Channel : BitmapLayout::Alpha::None;
  } else if (compression == kRgb) {
    layout.AlphaKind = bitCount == 32 ? BitmapLayout::Alpha::Guess : BitmapLayout::Alpha::None;
  } else {
    return std::nullopt;
  }

  if (bitCount <= 8) {
    uint32_t most = 1u << bitCount;
    if (colorsUsed > most) return std::nullopt;
    layout.PaletteColors = colorsUsed == 0 ? most : colorsUsed;
  }
  layout.PaletteOffset = headersEnd;
  layout.PixelOffset = LoadLe32(head + 10);
  uint64_t paletteEnd = uint64_t(headersEnd) + 4 * uint64_t(layout.PaletteColors);
  uint64_t pixelsEnd = uint64_t(layout.PixelOffset) + uint64_t(layout.RowBytes) * layout.Height;
  if (layout.PixelOffset < paletteEnd || paletteEnd > fileSize || pixelsEnd > fileSize) return std::nullopt;
  return layout;
}

std::optional<std::vector<uint8_t>> MakeIconDib(const BitmapLayout& layout, const ByteSource& file) {
  uint32_t paletteBytes = PaletteBytesOf(layout.BitCount);
  uint32_t maskRowBytes = MaskRowBytes(layout.Width);
  uint32_t colourBytes = layout.RowBytes * layout.Height;
  std::vector<uint8_t> dib(layout.DibBytes(), 0);
  uint8_t* header = dib.data();
  StoreLe32(header, kInfoHeaderBytes);
  StoreLe32(header + 4, layout.Width);
  StoreLe32(header + 8, layout.Height * 2);  // the colour rows and the mask stacked
  StoreLe16(header + 12, 1);
  StoreLe16(header + 14, layout.BitCount);
  StoreLe32(header + 20, colourBytes + maskRowBytes * layout.Height);
  // A short palette is padded with black: icon readers expect all 2^n entries.
  if (!file.Read(layout.PaletteOffset, header + kInfoHeaderBytes, 4 * layout.PaletteColors)) return std::nullopt;

  uint8_t* colour = header + kInfoHeaderBytes + paletteBytes;
  for (uint32_t row = 0; row < layout.Height; ++row) {
    uint32_t from = layout.TopDown ? layout.Height - 1 - row : row;
    if (!file.Read(uint64_t(layout.PixelOffset) + uint64_t(from) * layout.RowBytes, colour + row * layout.RowBytes,
                   layout.RowBytes))
      return std::nullopt;
  }
  if (layout.BitCount != 32) return dib;

  bool alpha = layout.AlphaKind == BitmapLayout::Alpha::Channel;
  if (layout.AlphaKind == BitmapLayout::Alpha::Guess) {
    for (uint32_t i = 3; i < colourBytes && !alpha; i += 4) alpha = colour[i] != 0;
  }
  uint8_t* mask = colour + colourBytes;
  for (uint32_t row = 0; row < layout.Height; ++row) {
    uint8_t* pixel = colour + row * layout.RowBytes;
    for (uint32_t x = 0; x < layout.Width; ++x, pixel += 4) {
      if (!alpha) {
        // Undefined in such files; an icon reader would take it for alpha.
        pixel[3] = 0xFF;
      } else if (pixel[3] == 0) {
        mask[row * maskRowBytes + x / 8] |= uint8_t(0x80u >> (x % 8));
      }
    }
  }
  return dib;
}

}  // namespace zeb
