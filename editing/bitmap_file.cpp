#include "editing/bitmap_file.h"

#include <algorithm>

#include "container/byte_order.h"
#include "container/dib_format.h"

namespace zeb {

namespace {

constexpr uint32_t kFileHeaderBytes = 14;

// Icon readers expect all 2^n colours of a palette image.
uint32_t FullPaletteBytes(uint16_t bitCount) { return 4 * DibPaletteColours(bitCount, 0); }
uint32_t MaskRowBytes(uint32_t width) { return uint32_t(DibRowBytes(width, 1)); }

}  // namespace

uint32_t BitmapLayout::DibBytes() const {
  return kDibInfoHeaderBytes + FullPaletteBytes(BitCount) + (RowBytes + MaskRowBytes(Width)) * Height;
}

std::optional<BitmapLayout> ReadBitmapLayout(const uint8_t* head, size_t size, uint64_t fileSize) {
  if (size < kFileHeaderBytes + kDibInfoHeaderBytes || head[0] != 'B' || head[1] != 'M') return std::nullopt;
  const uint8_t* info = head + kFileHeaderBytes;
  DibHeader dib = DibHeader::LoadInfo(info);
  // BITMAPINFOHEADER and its V2 to V5 extensions; the older core header has no room for
  // what an icon needs.
  if (!IsDibHeaderSize(dib.HeaderBytes) || dib.IsCore()) return std::nullopt;
  if (size < kFileHeaderBytes + dib.HeaderBytes) return std::nullopt;
  int32_t width = dib.Width, height = dib.Height;
  uint16_t bitCount = dib.BitCount;
  if (dib.Planes != 1 || width <= 0 || uint32_t(width) > kMostBitmapSide || height == 0 ||
      uint32_t(height < 0 ? -int64_t(height) : height) > kMostBitmapSide)
    return std::nullopt;
  if (!IsDibBitCount(bitCount) || bitCount == 16) return std::nullopt;

  BitmapLayout layout;
  layout.Width = uint32_t(width);
  layout.Height = uint32_t(height < 0 ? -int64_t(height) : height);
  layout.BitCount = bitCount;
  layout.TopDown = height < 0;
  layout.RowBytes = uint32_t(DibRowBytes(layout.Width, bitCount));
  uint32_t headersEnd = kFileHeaderBytes + dib.HeaderBytes;
  if (dib.Compression == kDibBitFields) {
    if (bitCount != 32) return std::nullopt;
    // A plain info header is followed by the three colour masks; the larger ones hold
    // them, and an alpha mask, within.
    const uint8_t* masks = info + kDibInfoHeaderBytes;
    headersEnd += dib.MaskBytes();
    if (size < headersEnd) return std::nullopt;
    if (LoadLe32(masks) != 0x00FF0000 || LoadLe32(masks + 4) != 0x0000FF00 || LoadLe32(masks + 8) != 0x000000FF)
      return std::nullopt;
    uint32_t alphaMask = dib.HeaderBytes >= 56 ? LoadLe32(masks + 12) : 0;
    if (alphaMask != 0 && alphaMask != 0xFF000000) return std::nullopt;
    layout.AlphaKind = alphaMask != 0 ? BitmapLayout::Alpha::Channel : BitmapLayout::Alpha::None;
  } else if (dib.Compression == kDibRgb) {
    layout.AlphaKind = bitCount == 32 ? BitmapLayout::Alpha::Guess : BitmapLayout::Alpha::None;
  } else {
    return std::nullopt;
  }

  if (bitCount <= 8 && dib.ColoursUsed > 1u << bitCount) return std::nullopt;
  layout.PaletteColors = DibPaletteColours(bitCount, dib.ColoursUsed);
  layout.PaletteOffset = headersEnd;
  layout.PixelOffset = LoadLe32(head + 10);
  uint64_t paletteEnd = uint64_t(headersEnd) + 4 * uint64_t(layout.PaletteColors);
  uint64_t pixelsEnd = uint64_t(layout.PixelOffset) + uint64_t(layout.RowBytes) * layout.Height;
  if (layout.PixelOffset < paletteEnd || paletteEnd > fileSize || pixelsEnd > fileSize) return std::nullopt;
  return layout;
}

std::optional<std::vector<uint8_t>> MakeIconDib(const BitmapLayout& layout, const ByteSource& file) {
  uint32_t paletteBytes = FullPaletteBytes(layout.BitCount);
  uint32_t maskRowBytes = MaskRowBytes(layout.Width);
  uint32_t colourBytes = layout.RowBytes * layout.Height;
  std::vector<uint8_t> dib(layout.DibBytes(), 0);
  uint8_t* header = dib.data();
  DibHeader made;
  made.HeaderBytes = kDibInfoHeaderBytes;
  made.Width = int32_t(layout.Width);
  made.Height = int32_t(layout.Height * 2);  // the colour rows and the mask stacked
  made.Planes = 1;
  made.BitCount = layout.BitCount;
  made.ImageBytes = colourBytes + maskRowBytes * layout.Height;
  made.StoreInfo(header);
  // A short palette is padded with black.
  if (!file.Read(layout.PaletteOffset, header + kDibInfoHeaderBytes, 4 * layout.PaletteColors)) return std::nullopt;

  uint8_t* colour = header + kDibInfoHeaderBytes + paletteBytes;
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
