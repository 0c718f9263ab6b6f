#include "container/png_head.h"

#include <zlib.h>

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace zeb {

uint32_t PngBitsPerPixel(uint8_t colorType, uint8_t bitDepth) {
  auto depthIn = [&](std::initializer_list<uint8_t> legal) {
    return std::find(legal.begin(), legal.end(), bitDepth) != legal.end();
  };
  switch (colorType) {
    case 0:
      return depthIn({1, 2, 4, 8, 16}) ? bitDepth : 0;
    case 2:
      return depthIn({8, 16}) ? 3u * bitDepth : 0;
    case 3:
      return depthIn({1, 2, 4, 8}) ? bitDepth : 0;
    case 4:
      return depthIn({8, 16}) ? 2u * bitDepth : 0;
    case 6:
      return depthIn({8, 16}) ? 4u * bitDepth : 0;
    default:
      return 0;
  }
}

uint32_t PngCrc(const uint8_t* bytes, size_t size) { return uint32_t(crc32(0, bytes, uInt(size))); }

bool PngHead::IsLegal() const {
  // Sides are PNG's signed 32-bit integers, of which only positive ones are legal.
  constexpr uint32_t kMostSide = std::numeric_limits<int32_t>::max();
  if (Width == 0 || Width > kMostSide || Height == 0 || Height > kMostSide) return false;
  return PngBitsPerPixel(ColorType, BitDepth) != 0 && Compression == 0 && Filter == 0 && Interlace <= 1;
}

}  // namespace zeb
