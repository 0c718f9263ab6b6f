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

// What a listing shows besides the container's own entries, as the host's settings ask.
struct ListingOptions {
  bool PngFolder = false;  // an icon's or cursor's images again as PNG files, in folder png
};

// The folder in which an icon or cursor lists each of its images as a PNG file.
inline constexpr char kPngFolderName[] = "png";

// An entry as the host lists it: an image, or in the png folder that image as a PNG file.
struct ListedEntry {
  const ImageEntry& Image;
  bool AsPng;
  uint64_t UnpackedSize() const { return AsPng ? Image.PngSize : Image.UnpackedSize; }
};

template <class CharT>
struct Catalog {
  std::basic_string<CharT> NameBase;
  std::vector<ImageEntry> Entries;
  ContainerType Type = ContainerType::None;
  uint32_t FrameDigits = 0;                 // of an animated cursor's frame names
  bool Unloadable = false;                  // an animated cursor that the system does not load as a whole
  std::vector<CatalogGroup<CharT>> Groups;  // of a program
  // Set when the png folder is listed after the entries: "png", the separator, NameBase.
  std::basic_string<CharT> PngFolderBase;

  bool ListsPngFolder() const { return !PngFolderBase.empty(); }
  TextView<CharT> PngFolderName() const { return TextView<CharT>(PngFolderBase).substr(0, sizeof kPngFolderName - 1); }
  size_t ListedCount() const { return Entries.size() * (ListsPngFolder() ? 2 : 1); }
  // The entries in the order they are listed; `index` below ListedCount().
  ListedEntry Listed(size_t index) const {
    bool asPng = index >= Entries.size();
    return {Entries[asPng ? index - Entries.size() : index], asPng};
  }

  // The entry's name as listed, in a buffer of the host's size.
  size_t EntryName(const ImageEntry& entry, CharT* out, size_t capacity) const {
    return EntryName(ListedEntry{entry, false}, out, capacity);
  }
  size_t EntryName(const ListedEntry& listed, CharT* out, size_t capacity) const {
    const ImageEntry& entry = listed.Image;
    TextView<CharT> base = listed.AsPng ? PngFolderBase : NameBase;
    if (entry.Group != ImageEntry::kNoGroup) {
      const GroupNames<CharT>& names = Groups[entry.Group].Names;
      base = IsGroup(entry.Kind) || entry.Kind == EntryKind::AnimatedResource ? names.Stem : names.ImageStem;
    }
    return ComposeEntryName<CharT>(base, FormatEntrySuffix(entry, FrameDigits, listed.AsPng), out, capacity);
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

// Lists the png folder after the entries.
template <class CharT>
void ShowPngFolder(Catalog<CharT>& catalog);

// Reads the header and directory of an icon or cursor file, and the first 44 bytes of
// every image. On success `out` holds one entry per image; on failure it is left as it
// was. Exhausted memory reaches the caller as std::bad_alloc.
template <class CharT>
bool BuildCatalog(const ByteSource& source, TextView<CharT> nameBase, Catalog<CharT>& out);

}  // namespace zeb
