// The start of a PNG stream: its signature and the IHDR chunk that follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "container/byte_order.h"

namespace zeb {

// The eight bytes every PNG stream begins with.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// IHDR, the chunk that must come first: its type, the length of its data and where that
// stands in the stream, after the signature and the chunk's length and type.
constexpr uint32_t kIhdrType = 0x49484452;
constexpr uint32_t kIhdrDataBytes = 13;
constexpr size_t kIhdrDataAt = sizeof kPngSignature + 8;

// Whether the eight bytes are the signature.
inline bool HasPngSignature(const uint8_t* bytes) {
  return std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}
// Whether image data is PNG rather than DIB: told by the signature's first four bytes, so
// that a PNG image damaged after them is still named and checked as the PNG it is.
inline bool StartsAsPng(const uint8_t* bytes) { return std::memcmp(bytes, kPngSignature, 4) == 0; }

// IHDR's data, as stored.
struct PngHead {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint8_t BitDepth = 0;
  uint8_t ColorType = 0;
  uint8_t Compression = 0, Filter = 0, Interlace = 0;  // the methods

  static PngHead Load(const uint8_t* data) {
    return {LoadBe32(data), LoadBe32(data + 4), data[8], data[9], data[10], data[11], data[12]};
  }
  // Sides of 1 to 2^31 - 1, a bit depth its colour type allows, the standard compression
  // and filter and a known interlace method.
  bool IsLegal() const;
  bool Interlaced() const { return Interlace == 1; }
};

// Bits per pixel of a colour type and a bit depth it allows; 0 for any other pairing.
uint32_t PngBitsPerPixel(uint8_t colorType, uint8_t bitDepth);

// The CRC-32 that PNG chunks carry over their type and data.
uint32_t PngCrc(const uint8_t* bytes, size_t size);

}  // namespace zeb
