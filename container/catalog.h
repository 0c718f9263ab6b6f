// The list of a container's images as the host sees them: one ImageEntry per directory
// record, in directory order, and the base from which every entry name is made.
#pragma once

#include <string>
#include <vector>

#include "container/ani_layout.h"
#include "container/byte_source.h"
#include "container/entry_name.h"
#include "container/image_entry.h"
#include "container/outcome.h"
#include "platform/file.h"

namespace zeb {

template <class CharT>
struct Catalog {
  std::basic_string<CharT> NameBase;
  std::vector<ImageEntry> Entries;
  ContainerType Type = ContainerType::None;
  uint32_t FrameDigits = 0;  // of an animated cursor's frame names
  AniLayout Animation;       // of an animated cursor, what a rewrite keeps
  bool Unloadable = false;   // an animated cursor that the system does not load as a whole

  // The entry's name as listed, in a buffer of the host's size.
  size_t EntryName(const ImageEntry& entry, CharT* out, size_t capacity) const {
    return ComposeEntryName<CharT>(NameBase, FormatEntrySuffix(entry, FrameDigits), out, capacity);
  }
  void Release() { *this = Catalog(); }
};

// Reads the header and directory of an icon or cursor file, and the first 44 bytes of
// every image. On success `out` holds one entry per image; on failure it is left as it
// was. Exhausted memory reaches the caller as std::bad_alloc.
template <class CharT>
bool BuildCatalog(const ByteSource& source, TextView<CharT> nameBase, Catalog<CharT>& out);

// The catalogue of an animated cursor: one entry per frame, stored whole. The layout
// goes with it, and whether the system loads the file.
template <class CharT>
void BuildAniCatalog(AniLayout layout, TextView<CharT> nameBase, Catalog<CharT>& out);

// Recognises the open file and builds its catalogue, of whichever kind: Done,
// HeadUnreadable, NotAContainer or CatalogueUnreadable. On failure `out` is left as it was.
template <class CharT>
Outcome ReadCatalog(platform::FileHandle file, TextView<CharT> nameBase, Catalog<CharT>& out);

}  // namespace zeb
