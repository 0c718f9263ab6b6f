// The list of a container's images as the host sees them: one ImageEntry per directory
// record, in directory order, and the base from which every entry name is made.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "container/entry_name.h"
#include "container/group_file.h"
#include "container/image_entry.h"
#include "container/resource_names.h"
#include "io/byte_source.h"
#include "platform/file.h"

namespace zeb {

// A group of a program: the names its entries take, what state its resources are in,
// and where its images are among the entries. An icon or cursor group that is not
// damaged has its images there, and the file they are rebuilt into fits (GroupFileSize).
template <class CharT>
struct CatalogGroup {
  GroupNames<CharT> Names;
  GroupState State = GroupState::Sound;
  uint32_t FirstImage = 0;
  uint32_t ImageCount = 0;
};

template <class CharT>
struct Catalog {
  std::basic_string<CharT> NameBase;
  std::vector<ImageEntry> Entries;
  ContainerType Type = ContainerType::None;
  uint32_t FrameDigits = 0;                 // of an animated cursor's frame names
  bool Unloadable = false;                  // an animated cursor that the system does not load as a whole
  std::vector<CatalogGroup<CharT>> Groups;  // of a program

  // The entry's name as listed, in a buffer of the host's size.
  size_t EntryName(const ImageEntry& entry, CharT* out, size_t capacity) const {
    TextView<CharT> base = NameBase;
    if (entry.Group != ImageEntry::kNoGroup) {
      const GroupNames<CharT>& names = Groups[entry.Group].Names;
      base = IsGroup(entry.Kind) || entry.Kind == EntryKind::AnimatedResource ? names.Stem : names.ImageStem;
    }
    return ComposeEntryName<CharT>(base, FormatEntrySuffix(entry, FrameDigits), out, capacity);
  }

  // The file a program's icon or cursor group that is not damaged is rebuilt into,
  // planned when it is wanted: a listing needs only its size.
  GroupFilePlan GroupFile(const ImageEntry& group) const {
    const CatalogGroup<CharT>& listed = Groups[group.Group];
    auto first = Entries.begin() + listed.FirstImage;
    GroupKind kind = group.Kind == EntryKind::CursorGroup ? GroupKind::Cursor : GroupKind::Icon;
    return *PlanGroupFile(kind, std::vector<ImageEntry>(first, first + listed.ImageCount));
  }
};

// Reads the header and directory of an icon or cursor file, and the first 44 bytes of
// every image. On success `out` holds one entry per image; on failure it is left as it
// was. Exhausted memory reaches the caller as std::bad_alloc.
template <class CharT>
bool BuildCatalog(const ByteSource& source, TextView<CharT> nameBase, Catalog<CharT>& out);

}  // namespace zeb
