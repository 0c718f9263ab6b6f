// The on-disk records of executables and libraries that lead to their icons and cursors:
// the MZ stub, the PE headers and section table, the three-level resource tree, the NE
// resource table, and the group record that lists a group's images. All values are
// little-endian; the records are loaded from bytes, never overlaid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "container/icon_format.h"

namespace zeb {

// "MZ", and at 0x3C the offset of the header that follows the stub.
struct DosHeader {
  static constexpr size_t kBytes = 0x40;
  static constexpr uint16_t kMagic = 0x5A4D;
  uint16_t Magic = 0;
  uint32_t NewHeader = 0;

  static DosHeader Load(const uint8_t* p) { return {LoadLe16(p), LoadLe32(p + 0x3C)}; }
};

constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kNeSignature = 0x454E;      // "NE"

// The COFF file header after the PE signature.
struct CoffHeader {
  static constexpr size_t kBytes = 20;
  uint16_t SectionCount = 0;
  uint16_t OptionalHeaderBytes = 0;

  static CoffHeader Load(const uint8_t* p) { return {LoadLe16(p + 2), LoadLe16(p + 16)}; }
};

// Where PE32 and PE32+ optional headers keep the count of data directories and the
// directories themselves; the resource directory is the third.
struct OptionalHeaderForm {
  static constexpr uint16_t kPe32 = 0x10B;
  static constexpr uint16_t kPe32Plus = 0x20B;
  uint32_t DirectoryCountAt = 0;
  uint32_t DirectoriesAt = 0;

  static constexpr OptionalHeaderForm Of(uint16_t magic) { return magic == kPe32Plus ? Plus() : Classic(); }
  static constexpr OptionalHeaderForm Classic() { return {92, 96}; }
  static constexpr OptionalHeaderForm Plus() { return {108, 112}; }
};

struct DataDirectory {
  static constexpr size_t kBytes = 8;
  static constexpr uint32_t kResources = 2;
  uint32_t Rva = 0;
  uint32_t Size = 0;

  static DataDirectory Load(const uint8_t* p) { return {LoadLe32(p), LoadLe32(p + 4)}; }
};

struct SectionHeader {
  static constexpr size_t kBytes = 40;
  uint32_t VirtualAddress = 0;
  uint32_t RawSize = 0;
  uint32_t RawOffset = 0;

  static SectionHeader Load(const uint8_t* p) { return {LoadLe32(p + 12), LoadLe32(p + 16), LoadLe32(p + 20)}; }
};

// A directory of the resource tree: 16 bytes, then its named entries, then its ID ones.
struct ResourceDirectory {
  static constexpr size_t kBytes = 16;
  uint16_t NamedCount = 0;
  uint16_t IdCount = 0;

  static ResourceDirectory Load(const uint8_t* p) { return {LoadLe16(p + 12), LoadLe16(p + 14)}; }
  uint32_t EntryCount() const { return uint32_t(NamedCount) + IdCount; }
};

// Offsets are from the tree's root. A set high bit marks a name (a counted UTF-16 string)
// instead of an ID, and a directory below instead of a data entry.
struct ResourceDirectoryEntry {
  static constexpr size_t kBytes = 8;
  static constexpr uint32_t kHighBit = 0x80000000u;
  uint32_t Name = 0;
  uint32_t Target = 0;

  static ResourceDirectoryEntry Load(const uint8_t* p) { return {LoadLe32(p), LoadLe32(p + 4)}; }
  bool IsNamed() const { return (Name & kHighBit) != 0; }
  uint32_t NameOffset() const { return Name & ~kHighBit; }
  uint16_t Id() const { return uint16_t(Name); }
  bool IsDirectory() const { return (Target & kHighBit) != 0; }
  uint32_t TargetOffset() const { return Target & ~kHighBit; }
};

// A leaf of the tree: where the resource's bytes are, as an address in the loaded image.
struct ResourceDataEntry {
  static constexpr size_t kBytes = 16;
  uint32_t Rva = 0;
  uint32_t Size = 0;

  static ResourceDataEntry Load(const uint8_t* p) { return {LoadLe32(p), LoadLe32(p + 4)}; }
};

// The resource types that are read; all others are passed over.
enum ResourceType : uint16_t {
  kRtCursor = 1,
  kRtIcon = 3,
  kRtGroupCursor = 12,
  kRtGroupIcon = 14,
  kRtAniCursor = 21,
  kRtAniIcon = 22,
};

// The NE header's offsets of its resource table and of the table after it, both from the
// NE header; the resource table starts with the shift that scales its offsets and lengths.
struct NeHeader {
  static constexpr size_t kBytes = 64;
  static constexpr uint16_t kMostShift = 15;
  uint16_t ResourceTable = 0;
  uint16_t ResidentNames = 0;

  static NeHeader Load(const uint8_t* p) { return {LoadLe16(p + 0x24), LoadLe16(p + 0x26)}; }
};

// A type in the NE resource table and the count of its resources that follow it. A type
// of 0 ends the table. IDs with the high bit set are numbers; others are offsets from the
// table's start to a name (a length byte, then that many characters).
struct NeTypeInfo {
  static constexpr size_t kBytes = 8;
  static constexpr uint16_t kIdBit = 0x8000;
  uint16_t Type = 0;
  uint16_t Count = 0;

  static NeTypeInfo Load(const uint8_t* p) { return {LoadLe16(p), LoadLe16(p + 2)}; }
};

// A resource of the NE table, its offset and length counted in units of 2^shift bytes.
struct NeNameInfo {
  static constexpr size_t kBytes = 12;
  uint16_t Offset = 0;
  uint16_t Length = 0;
  uint16_t Id = 0;

  static NeNameInfo Load(const uint8_t* p) { return {LoadLe16(p), LoadLe16(p + 2), LoadLe16(p + 6)}; }
};

// A group's record: the icon directory's header, then entries of 14 bytes whose last
// field is the ID of the image's resource where a file has the 4-byte offset.
struct GroupDirEntry {
  static constexpr size_t kBytes = 14;
  // Bytes 0-7 as stored: an icon's width, height, colour count, reserved byte, planes and
  // bit count; a cursor's 16-bit width and height (doubled by some compilers), planes and
  // bit count.
  uint8_t Described[8] = {};
  uint32_t BytesInRes = 0;
  uint16_t Id = 0;

  static GroupDirEntry Load(const uint8_t* p) {
    GroupDirEntry e;
    for (size_t i = 0; i < sizeof e.Described; ++i) e.Described[i] = p[i];
    e.BytesInRes = LoadLe32(p + 8);
    e.Id = LoadLe16(p + 12);
    return e;
  }
};

// An RT_CURSOR resource starts with the hotspot, then the image.
struct CursorHotspot {
  static constexpr size_t kBytes = 4;
  uint16_t X = 0;
  uint16_t Y = 0;

  static CursorHotspot Load(const uint8_t* p) { return {LoadLe16(p), LoadLe16(p + 2)}; }
};

}  // namespace zeb
