// The IHDR chunk that heads a PNG stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zeb {

struct PngHead {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint8_t BitDepth = 0;
  uint8_t ColorType = 0;
  bool Interlaced = false;
};

// IHDR's 13 bytes of data when they are legal: sides of 1 to 2^31 - 1, a bit depth its
// colour type allows, the standard compression and filter and a known interlace method.
std::optional<PngHead> ReadIhdrData(const uint8_t* data);

// Bits per pixel of a colour type and a bit depth it allows; 0 for any other pairing.
uint32_t PngBitsPerPixel(uint8_t colorType, uint8_t bitDepth);

// The CRC-32 that PNG chunks carry over their type and data.
uint32_t PngCrc(const uint8_t* bytes, size_t size);

}  // namespace zeb
