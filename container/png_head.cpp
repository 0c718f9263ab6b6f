#include "container/png_head.h"

#include <array>

#include "container/icon_format.h"

namespace zeb {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kIhdr[4] = {'I', 'H', 'D', 'R'};

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

bool BitDepthFits(uint8_t colorType, uint8_t bitDepth) {
  switch (colorType) {
    case 0:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6:
      return bitDepth == 8 || bitDepth == 16;
    default:
      return false;
  }
}

bool Matches(const uint8_t* bytes, const uint8_t* expected, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] != expected[i]) return false;
  }
  return true;
}

}  // namespace

uint32_t PngCrc(const uint8_t* bytes, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::optional<PngHead> ReadPngHead(const uint8_t* bytes, size_t size) {
  if (size < kPngHeadBytes || !Matches(bytes, kSignature, sizeof kSignature)) return std::nullopt;
  const uint8_t* chunk = bytes + sizeof kSignature;
  if (LoadBe32(chunk) != 13 || !Matches(chunk + 4, kIhdr, sizeof kIhdr)) return std::nullopt;
  const uint8_t* data = chunk + 8;
  if (LoadBe32(data + 13) != PngCrc(chunk + 4, 4 + 13)) return std::nullopt;
  PngHead head{LoadBe32(data), LoadBe32(data + 4), data[8], data[9]};
  constexpr uint32_t kMostSide = 0x7FFFFFFF;
  if (head.Width == 0 || head.Width > kMostSide || head.Height == 0 || head.Height > kMostSide) return std::nullopt;
  if (!BitDepthFits(head.ColorType, head.BitDepth) || data[10] != 0 || data[11] != 0 || data[12] > 1)
    return std::nullopt;
  return head;
}

}  // namespace zeb
