#include "container/dib_format.h"

#include <algorithm>

#include "container/byte_order.h"

namespace zeb {

bool IsDibHeaderSize(uint32_t bytes) {
  for (uint32_t legal : {kDibCoreHeaderBytes, kDibInfoHeaderBytes, 52u, 56u, 108u, kDibLargestHeaderBytes})
    if (bytes == legal) return true;
  return false;
}

bool IsDibBitCount(uint32_t bits) {
  for (uint32_t legal : {1u, 4u, 8u, 16u, 24u, 32u})
    if (bits == legal) return true;
  return false;
}

DibHeader DibHeader::Load(const uint8_t* p) {
  if (LoadLe32(p) != kDibCoreHeaderBytes) return LoadInfo(p);
  DibHeader h;
  h.HeaderBytes = kDibCoreHeaderBytes;
  h.Width = LoadLe16(p + 4);
  h.Height = LoadLe16(p + 6);
  h.Planes = LoadLe16(p + 8);
  h.BitCount = LoadLe16(p + 10);
  return h;
}

void DibHeader::StoreInfo(uint8_t* p) const {
  StoreLe32(p, HeaderBytes);
  StoreLe32(p + 4, uint32_t(Width));
  StoreLe32(p + 8, uint32_t(Height));
  StoreLe16(p + 12, Planes);
  StoreLe16(p + 14, BitCount);
  StoreLe32(p + 16, Compression);
  StoreLe32(p + 20, ImageBytes);
  StoreLe32(p + 32, ColoursUsed);
}

uint64_t DibRowBytes(uint64_t width, uint32_t bitCount) { return (width * bitCount + 31) / 32 * 4; }

uint32_t DibPaletteColours(uint32_t bitCount, uint32_t coloursUsed) {
  if (bitCount > 8) return 0;
  uint32_t full = 1u << bitCount;
  return coloursUsed == 0 ? full : std::min(full, coloursUsed);
}

}  // namespace zeb
