// The DIB header, as icons store their images and BMP files hold them behind a file
// header: its sizes, fields and the row and palette rules that follow from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "container/byte_order.h"

namespace zeb {

// The core header, the info header and the largest of those that extend it (52, 56, 108
// and 124 bytes).
constexpr uint32_t kDibCoreHeaderBytes = 12;
constexpr uint32_t kDibInfoHeaderBytes = 40;
constexpr uint32_t kDibLargestHeaderBytes = 124;
// Compressions: none, colours through bit masks, a PNG stream for the colour rows.
constexpr uint32_t kDibRgb = 0, kDibBitFields = 3, kDibPng = 5;

bool IsDibHeaderSize(uint32_t bytes);
bool IsDibBitCount(uint32_t bits);

struct DibHeader {
  uint32_t HeaderBytes = 0;
  int32_t Width = 0;
  int32_t Height = 0;  // negative for rows stored top-down
  uint16_t Planes = 0;
  uint16_t BitCount = 0;
  uint32_t Compression = kDibRgb;
  uint32_t ImageBytes = 0;
  uint32_t ColoursUsed = 0;

  // The fields where a header of its size word has them: a core header's sides are 16-bit
  // and it has no compression or colour count. `p` holds a whole core or info header.
  static DibHeader Load(const uint8_t* p);
  // The fields at an info header's places, whatever the size word says.
  static DibHeader LoadInfo(const uint8_t* p) {
    DibHeader h;
    h.HeaderBytes = LoadLe32(p);
    h.Width = int32_t(LoadLe32(p + 4));
    h.Height = int32_t(LoadLe32(p + 8));
    h.Planes = LoadLe16(p + 12);
    h.BitCount = LoadLe16(p + 14);
    h.Compression = LoadLe32(p + 16);
    h.ImageBytes = LoadLe32(p + 20);
    h.ColoursUsed = LoadLe32(p + 32);
    return h;
  }
  // An info header of these fields; bytes it has no field for are left as they are.
  void StoreInfo(uint8_t* p) const;

  bool IsCore() const { return HeaderBytes == kDibCoreHeaderBytes; }
  // The bytes of a palette colour: a core header's palette has no fourth byte.
  uint32_t PaletteEntryBytes() const { return IsCore() ? 3 : 4; }
  // The colour masks behind a plain info header with bit fields; larger headers hold
  // them within.
  uint32_t MaskBytes() const { return Compression == kDibBitFields && HeaderBytes == kDibInfoHeaderBytes ? 12 : 0; }
};

// The bytes of one row of pixels, padded to whole 32-bit words; 1 bit gives a mask row.
uint64_t DibRowBytes(uint64_t width, uint32_t bitCount);
// The colours of the palette: 2^n for n bits up to 8, fewer where the header counts them;
// none for deeper images.
uint32_t DibPaletteColours(uint32_t bitCount, uint32_t coloursUsed);

}  // namespace zeb
