// The formats of container in one table, as reading knows them: how a file is told to be
// one, how its catalogue is read, and whether it can be edited. Every format has its
// kinds, and nothing else asks a file's kind what to do with it: editing asks its own
// half of the table (editing/container_editors.h), which holds the same kinds. A format
// is one row here, and one there when it can be edited, with its own files beside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "container/catalog.h"
#include "container/icon_format.h"
#include "container/outcome.h"
#include "io/byte_source.h"
#include "platform/file.h"

namespace zeb {

// Builds the catalogue of an open file of `kind` whose head is read: Done, NotAContainer
// or CatalogueUnreadable. On failure `out` is left as it was. Exhausted memory reaches
// the caller as std::bad_alloc.
template <class CharT>
using CatalogReader = Outcome (*)(const uint8_t (&head)[kContainerHeadBytes], platform::FileHandle file,
                                  ContainerType kind, TextView<CharT> nameBase, Catalog<CharT>& out);

struct ContainerFormat {
  ContainerType Kinds[2];  // the kinds it reads, None after the last
  // The kind the first `headBytes` bytes of a file (as many as it has, up to the size of
  // `head`) make it, reading more from `file` where they do not tell; None when they are
  // not this format's.
  ContainerType (*Recognise)(const uint8_t (&head)[kContainerHeadBytes], size_t headBytes, const ByteSource& file);
  CatalogReader<char> ReadNarrow;
  CatalogReader<platform::WideChar> ReadWide;
  bool Editable;
  // Whether the by-content test claims its files: not so for programs, which installer
  // and archive plug-ins open too.
  bool Claimed;
  // Whether its images can be listed again as PNG files (the png folder), when asked.
  bool PngFolder;

  template <class CharT>
  CatalogReader<CharT> Reader() const;
};

template <>
inline CatalogReader<char> ContainerFormat::Reader<char>() const {
  return ReadNarrow;
}
template <>
inline CatalogReader<platform::WideChar> ContainerFormat::Reader<platform::WideChar>() const {
  return ReadWide;
}

// Every format, in the order they are tried on a file.
extern const ContainerFormat kContainerFormats[3];

// The format of a kind; none for ContainerType::None.
const ContainerFormat* FormatOf(ContainerType kind);

// The container test as every entry point that takes a container applies it to a file:
// reads the first 22 bytes into `head` and, where a format needs them, more of the file,
// which must lie inside it. Nothing when the 22 bytes cannot be read and no format knows
// the bytes there are (an animated cursor is told by its first 12).
std::optional<ContainerType> ReadContainerHead(platform::FileHandle file, uint8_t (&head)[kContainerHeadBytes]);

// The test on a head already read, taking what else it needs from `source`.
ContainerType ProbeContainerHead(const uint8_t (&head)[kContainerHeadBytes], const ByteSource& source);

// Recognises the open file and builds its catalogue, of whichever kind, with what
// `options` ask of its format: Done, HeadUnreadable, NotAContainer or
// CatalogueUnreadable. On failure `out` is left as it was.
template <class CharT>
Outcome ReadCatalog(platform::FileHandle file, TextView<CharT> nameBase, const ListingOptions& options,
                    Catalog<CharT>& out);

// Whether a container of this kind lists a png folder under these options.
bool ListsPngFolder(ContainerType kind, const ListingOptions& options);

}  // namespace zeb
