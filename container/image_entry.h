// One catalogue record per image, and the 64-bit key that matches and orders images.
#pragma once

#include <cstdint>

#include "container/icon_format.h"

namespace zeb {

// Container type (0 icon, 1 cursor) plus 2 for PNG-compressed data, plus 4 for a frame of
// an animated cursor, which is a whole icon or cursor file. A program's groups are icon
// or cursor files rebuilt from their resources, its animated resources stored whole.
enum class EntryKind : uint32_t {
  IconDib = 0,
  CursorDib = 1,
  IconPng = 2,
  CursorPng = 3,
  IconFrame = 4,
  CursorFrame = 5,
  IconGroup = 6,
  CursorGroup = 7,
  AnimatedResource = 8,
};

inline bool IsPng(EntryKind kind) { return kind == EntryKind::IconPng || kind == EntryKind::CursorPng; }
inline bool IsFrame(EntryKind kind) { return kind == EntryKind::IconFrame || kind == EntryKind::CursorFrame; }
inline bool IsGroup(EntryKind kind) { return kind == EntryKind::IconGroup || kind == EntryKind::CursorGroup; }
// Extracted as stored, with no header put in front.
inline bool IsStoredWhole(EntryKind kind) {
  return IsPng(kind) || IsFrame(kind) || kind == EntryKind::AnimatedResource;
}

// Depth byte in bits 56-63, width in bits 28-55, height in bits 0-27.
using ImageKey = uint64_t;

ImageKey MakeImageKey(uint8_t depthByte, uint32_t width, uint32_t height);
// The width and height a key was made of.
inline uint32_t KeyWidth(ImageKey key) { return uint32_t(key >> 28) & ((1u << 28) - 1); }
inline uint32_t KeyHeight(ImageKey key) { return uint32_t(key) & ((1u << 28) - 1); }
// 1 bit gives 0xFF ... 32 bits 0xE0: the fewer colours, the higher the key.
uint8_t DibDepthByte(uint32_t bitCount);
// 24 for truecolour, 8 for indexed colour, 32 for everything else.
uint32_t PngDepth(uint8_t colorType);

struct ImageEntry {
  IconDirEntry Dir;
  uint32_t UnpackedSize = 0;  // the size of the file that extraction writes
  // Of an icon or cursor file's image, listed for it as a PNG file: a PNG image's own
  // size, for a DIB image the size of its PNG with the rows stored, which the PNG made
  // never passes (0: no pixels).
  uint64_t PngSize = 0;
  EntryKind Kind = EntryKind::IconDib;
  ImageKey Key = 0;
  // What the entry's name shows: width and height, and the DIB bit count or PNG depth.
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t Depth = 0;
  uint32_t PngOrdinal = 0;  // place among the container's PNG images
  uint32_t Frame = 0;       // a frame's index
  static constexpr uint32_t kNoGroup = UINT32_MAX;
  uint32_t Group = kNoGroup;  // in a program: the group it is, or whose image it is
};

// Fills an entry from its directory record and the first 44 bytes of its data. A PNG
// image takes the next ordinal, which is then advanced.
ImageEntry DescribeImage(const IconDirEntry& dir, const uint8_t (&head)[kImageHeadBytes], ContainerType type,
                         uint32_t& pngOrdinal);

}  // namespace zeb
