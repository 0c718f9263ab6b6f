// The icons and cursors inside an executable or a library (PE32, PE32+ or 16-bit NE): its
// icon groups, cursor groups and animated resources, each with the images its record
// lists as the system finds them. Only the headers, the section table, the walked part of
// the resource tree and the group records are read, by position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "container/file_span.h"
#include "container/pe_format.h"
#include "io/byte_source.h"

namespace zeb {

enum class GroupKind : uint8_t { Icon, Cursor, Animated };

// A resource's name: a number, or text. PE names are UTF-16; NE names are 8-bit text,
// widened here as Latin-1.
struct ResourceName {
  bool Named = false;
  uint16_t Id = 0;
  std::u16string Text;

  bool operator==(const ResourceName& other) const {
    return Named == other.Named && (Named ? Text == other.Text : Id == other.Id);
  }
};

// An entry of a group's record and the image resource found for it. A cursor's resource
// starts with its hotspot.
struct GroupMember {
  GroupDirEntry Entry;
  FileSpan Image;
};

enum class GroupState : uint8_t {
  Sound,
  ImagesMissing,  // entries name images the file does not have; the rebuilt file leaves them out
  // The record or an image found for it lies outside the file, an image is empty, or no
  // entry's image is there: the group cannot be rebuilt.
  Damaged,
};

struct ResourceGroup {
  GroupKind Kind = GroupKind::Icon;
  ResourceName Name;
  uint16_t Language = 0;  // NE files have none: 0
  FileSpan Data;          // the group's record, or the animated resource's bytes
  GroupState State = GroupState::Sound;
  std::vector<GroupMember> Members;  // in the record's order, those whose image was found
  uint32_t MissingImages = 0;
};

enum class ResourceReadOutcome {
  Read,
  Unknown,   // not MZ, no PE or NE header behind it, or an optional header of an unknown kind
  Damaged,   // headers, section table or resource tree that cannot be read as they state
  NoGroups,  // sound, with no icon group, cursor group or animated resource
};

// What follows an "MZ" stub, and where (`at`): none for a file with no stub, a stub
// that points outside the file, or a header that is neither PE nor NE.
enum class ProgramHeader : uint8_t { None, Pe, Ne };
ProgramHeader FindProgramHeader(const ByteSource& bytes, uint32_t& at);

// The groups in the order they are listed: icon groups in the resource directory's order
// (named first, then by ID, as the shell counts icon indexes), then cursor groups, then
// animated resources, each group once per language. `out` is filled on Read only.
// Exhausted memory reaches the caller as std::bad_alloc.
ResourceReadOutcome ReadResourceGroups(const ByteSource& bytes, std::vector<ResourceGroup>& out);

}  // namespace zeb
