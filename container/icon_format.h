// The on-disk records of icon (.ico) and cursor (.cur) containers. All values are
// little-endian; the records are parsed from and written to bytes, never overlaid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "container/byte_order.h"

namespace zeb {

// Icon and cursor are the type word of their header; an animated cursor has none.
// Icon and cursor files are told by their directory's type word; animated cursors and
// the programs and libraries that hold icons have kinds of their own.
enum class ContainerType : uint16_t { None = 0, Icon = 1, Cursor = 2, Animated = 0x100, Program = 0x200 };

// 6 bytes at offset 0.
struct IconDirHeader {
  static constexpr size_t kBytes = 6;
  uint16_t Reserved = 0;
  uint16_t Type = 0;
  uint16_t Count = 0;

  static IconDirHeader Load(const uint8_t* p) { return {LoadLe16(p), LoadLe16(p + 2), LoadLe16(p + 4)}; }
  // Icon or Cursor for the header of such a file; None for other reserved or type words.
  ContainerType Kind() const {
    bool iconOrCursor = Type == uint16_t(ContainerType::Icon) || Type == uint16_t(ContainerType::Cursor);
    return Reserved == 0 && iconOrCursor ? ContainerType(Type) : ContainerType::None;
  }
  void Store(uint8_t* p) const {
    StoreLe16(p, Reserved);
    StoreLe16(p + 2, Type);
    StoreLe16(p + 4, Count);
  }
};

// 16 bytes per image. Bytes 0-7 (sizes, colours, planes and bit count, or a cursor's
// hotspot) are carried as two opaque words: what is shown comes from the image itself.
struct IconDirEntry {
  static constexpr size_t kBytes = 16;
  uint32_t Opaque0 = 0;
  uint32_t Opaque1 = 0;
  uint32_t BytesInRes = 0;
  uint32_t ImageOffset = 0;

  static IconDirEntry Load(const uint8_t* p) {
    return {LoadLe32(p), LoadLe32(p + 4), LoadLe32(p + 8), LoadLe32(p + 12)};
  }
  void Store(uint8_t* p) const {
    StoreLe32(p, Opaque0);
    StoreLe32(p + 4, Opaque1);
    StoreLe32(p + 8, BytesInRes);
    StoreLe32(p + 12, ImageOffset);
  }
};

// The header of a container holding one image whose data follows it directly.
struct OneImageHeader {
  static constexpr size_t kBytes = IconDirHeader::kBytes + IconDirEntry::kBytes;
  IconDirHeader Header;
  IconDirEntry Dir;

  static OneImageHeader For(ContainerType type, const IconDirEntry& image) {
    OneImageHeader h;
    h.Header.Type = static_cast<uint16_t>(type);
    h.Header.Count = 1;
    h.Dir = image;
    h.Dir.ImageOffset = kBytes;
    return h;
  }
  // A container without images. Its 22 bytes end where the directory does, in the place
  // of a first image's offset, so that the one container check holds for it.
  static OneImageHeader Empty(ContainerType type) {
    OneImageHeader h;
    h.Header.Type = static_cast<uint16_t>(type);
    h.Dir.ImageOffset = IconDirHeader::kBytes;
    return h;
  }
  void Store(uint8_t* p) const {
    Header.Store(p);
    Dir.Store(p + IconDirHeader::kBytes);
  }
};

// Every container check reads this many bytes: the header and the first entry.
constexpr size_t kContainerHeadBytes = OneImageHeader::kBytes;
// The bytes of each image read to tell PNG from DIB and to find its size and depth.
constexpr size_t kImageHeadBytes = 44;

// The bytes at the first image's offset that tell image data from anything else: the
// PNG signature, or a DIB header's size word.
constexpr size_t kImageSignatureBytes = 8;

// Icon or cursor when the type word is 1 or 2 with a zero reserved word, and the first
// image's data starts right after the directory; or starts later (padding, or images in
// another order than the directory, as other writers make and readers accept) and
// `firstImage`, its first kImageSignatureBytes or null where they could not be read,
// begins an image. None otherwise.
ContainerType IsIconContainerHeader(const uint8_t (&head)[kContainerHeadBytes], const uint8_t* firstImage = nullptr);

// Where the first image's data would have to be read for IsIconContainerHeader to decide:
// nonzero only when the head alone cannot tell a container.
uint32_t FirstImageToProbe(const uint8_t (&head)[kContainerHeadBytes]);

// Whether the bytes begin a DIB header of a known size or a PNG stream.
bool BeginsImage(const uint8_t (&bytes)[kImageSignatureBytes]);

}  // namespace zeb
