// The list of a container's images as the host sees them: one ImageEntry per directory
// record, in directory order, and the base from which every entry name is made.
#pragma once

#include <string>
#include <vector>

#include "container/entry_name.h"
#include "container/image_entry.h"
#include "platform/file.h"

namespace zeb {

template <class CharT>
struct Catalog {
  std::basic_string<CharT> NameBase;
  std::vector<ImageEntry> Entries;
  ContainerType Type = ContainerType::None;
  uint32_t FrameDigits = 0;  // of an animated cursor's frame names
  bool Unloadable = false;   // an animated cursor that the system does not load as a whole

  // The entry's name as listed, in a buffer of the host's size.
  size_t EntryName(const ImageEntry& entry, CharT* out, size_t capacity) const {
    return ComposeEntryName<CharT>(NameBase, FormatEntrySuffix(entry, FrameDigits), out, capacity);
  }
};

// Reads the directory of a container that passed the container test,
// and the first 44 bytes of every image. On success `out` holds one entry per image; on
// failure it is left as it was. Exhausted memory reaches the caller as std::bad_alloc.
template <class CharT>
bool BuildCatalog(const uint8_t (&head)[kContainerHeadBytes], platform::FileHandle file, TextView<CharT> nameBase,
                  ContainerType type, Catalog<CharT>& out);

}  // namespace zeb
