#include "container/image_entry.h"

#include "container/dib_format.h"
#include "container/png_head.h"

namespace zeb {

constexpr uint32_t kSideMask = (1u << 28) - 1;

ImageKey MakeImageKey(uint8_t depthByte, uint32_t width, uint32_t height) {
  return (ImageKey(depthByte) << 56) | (ImageKey(width & kSideMask) << 28) | ImageKey(height & kSideMask);
}

uint8_t DibDepthByte(uint32_t bitCount) { return static_cast<uint8_t>(0xE0 + ((32u - bitCount) % 32u)); }

uint32_t PngDepth(uint8_t colorType) {
  switch (colorType) {
    case 2:
      return 24;
    case 3:
      return 8;
    default:
      return 32;
  }
}

ImageEntry DescribeImage(const IconDirEntry& dir, const uint8_t (&head)[kImageHeadBytes], ContainerType type,
                         uint32_t& pngOrdinal) {
  bool cursor = type == ContainerType::Cursor;
  ImageEntry e;
  e.Dir = dir;
  if (StartsAsPng(head)) {
    PngHead ihdr = PngHead::Load(head + kIhdrDataAt);
    e.Kind = cursor ? EntryKind::CursorPng : EntryKind::IconPng;
    e.UnpackedSize = dir.BytesInRes;
    e.Width = ihdr.Width;
    e.Height = ihdr.Height;
    e.Depth = PngDepth(ihdr.ColorType);
    e.PngOrdinal = pngOrdinal++;
    // Keyed as a DIB image of its depth, so that one image replaces the other whichever
    // form either is stored in; the ordinal is left out, since it changes with the order.
    e.Key = MakeImageKey(DibDepthByte(e.Depth), e.Width, e.Height);
  } else {
    e.Kind = cursor ? EntryKind::CursorDib : EntryKind::IconDib;
    e.UnpackedSize = dir.BytesInRes + uint32_t(OneImageHeader::kBytes);
    // Read as an info header whatever its size word says.
    DibHeader dib = DibHeader::LoadInfo(head);
    e.Width = uint32_t(dib.Width);
    // The DIB height counts the colour bitmap and the mask stacked; a top-down (negative)
    // height is shifted as the unsigned value it is stored as.
    e.Height = uint32_t(dib.Height) >> 1;
    e.Depth = dib.BitCount;
    e.Key = MakeImageKey(DibDepthByte(e.Depth), e.Width, e.Height);
  }
  return e;
}

}  // namespace zeb
