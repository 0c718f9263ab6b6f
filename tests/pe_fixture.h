// Writers of executables and libraries that hold resources, laid out as resource
// compilers and linkers lay them out: PE32 or PE32+ with a resource section, and 16-bit
// NE with its resource table. Each tells where its parts are, for tests that damage them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/fixtures.h"

namespace zeb::test {

// A resource's type or name: a number, or a name when `Name` is not empty.
struct ResourceKey {
  uint16_t Id = 0;
  std::u16string Name;

  static ResourceKey Number(uint16_t id) { return {id, {}}; }
  static ResourceKey Named(std::u16string name) { return {0, std::move(name)}; }
};

struct FixtureResource {
  ResourceKey Type;
  ResourceKey Name;
  uint16_t Language = 0x409;
  Bytes Data;
};

// What a resource compiler makes of an icon file: one RT_ICON per image, numbered from
// `firstId`, and the group whose entries name them.
std::vector<FixtureResource> IconGroupResources(ResourceKey name, const Bytes& iconFile, uint16_t firstId,
                                                uint16_t language = 0x409);
// Of a cursor file: one RT_CURSOR per image (the hotspot, then the image) and the group,
// whose heights are doubled when `doubledHeights` is set, as binutils' windres writes them.
std::vector<FixtureResource> CursorGroupResources(ResourceKey name, const Bytes& cursorFile, uint16_t firstId,
                                                  bool doubledHeights, uint16_t language = 0x409);

// The resources of several groups in one list, in the order given.
std::vector<FixtureResource> Joined(std::initializer_list<std::vector<FixtureResource>> parts);

struct PeLayout {
  bool Plus = false;                   // PE32+
  bool SectionAfterResources = false;  // a relocation section after the resources
  uint32_t OverlayBytes = 0;           // data after the last section
};

struct PeFixture {
  Bytes File;
  uint32_t PeHeader = 0;
  uint32_t OptionalHeader = 0;
  uint32_t ResourceDirectory = 0;  // the optional header's data directory 2
  uint32_t SectionTable = 0;
  uint32_t ResourceSection = 0;  // its section header
  uint32_t ResourceRva = 0;
  uint32_t TreeAt = 0;                    // the root directory
  std::vector<uint32_t> TypeEntries;      // the root's entries, in the tree's order
  std::vector<uint32_t> NameEntries;      // the entries of every type's names, in the tree's order
  std::vector<uint32_t> LanguageEntries;  // one per resource, in the order given
  std::vector<uint32_t> DataEntries;      // one per resource, in the order given
  std::vector<uint32_t> DataAt;           // where each resource's bytes are
};

// The tree in the order compilers write it, types and names each sorted, names before
// numbers; the languages of a name in the order given.
PeFixture MakePe(const std::vector<FixtureResource>& resources, const PeLayout& layout = {});

struct NeLayout {
  uint16_t Shift = 4;
  bool PadLastResource = true;  // round the last resource up to the alignment inside the file
};

struct NeFixture {
  Bytes File;
  uint32_t NeHeader = 0;
  uint32_t Table = 0;               // the resource table, starting with the shift
  uint32_t TableEnd = 0;            // the type of 0 that ends it
  std::vector<uint32_t> NameInfos;  // one per resource, in the order given
};

// Types in the order they first come, each with its resources in the order given.
NeFixture MakeNe(const std::vector<FixtureResource>& resources, const NeLayout& layout = {});

}  // namespace zeb::test
