#include "container/png_head.h"

#include <zlib.h>

#include <algorithm>
#include <initializer_list>

#include "container/icon_format.h"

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

std::optional<PngHead> ReadIhdrData(const uint8_t* data) {
  PngHead head{LoadBe32(data), LoadBe32(data + 4), data[8], data[9], data[12] == 1};
  constexpr uint32_t kMostSide = 0x7FFFFFFF;
  if (head.Width == 0 || head.Width > kMostSide || head.Height == 0 || head.Height > kMostSide) return std::nullopt;
  if (PngBitsPerPixel(head.ColorType, head.BitDepth) == 0 || data[10] != 0 || data[11] != 0 || data[12] > 1)
    return std::nullopt;
  return head;
}

}  // namespace zeb
