#include "container/container_format.h"

#include <cstring>

#include "container/ani_catalog.h"
#include "container/ani_format.h"
#include "container/icon_directory.h"
#include "container/program_catalog.h"
#include "container/resource_groups.h"

namespace zeb {

namespace {

template <class CharT>
Outcome ReadIconCatalog(const uint8_t (&)[kContainerHeadBytes], platform::FileHandle file, ContainerType,
                        TextView<CharT> nameBase, Catalog<CharT>& out) {
  std::optional<uint64_t> size = platform::SizeOf(file);
  if (!size) return Outcome::CatalogueUnreadable;
  return BuildCatalog(ByteSource::OfFile(file, *size), nameBase, out) ? Outcome::Done : Outcome::CatalogueUnreadable;
}

// An animated cursor is told by its first 12 bytes, even when it is cut shorter than a
// head.
ContainerType RecogniseAniFile(const uint8_t (&head)[kContainerHeadBytes], size_t headBytes, const ByteSource&) {
  uint8_t riff[kRiffHeadBytes];
  std::memcpy(riff, head, sizeof riff);
  return headBytes >= kRiffHeadBytes && IsAniContainerHeader(riff) ? ContainerType::Animated : ContainerType::None;
}

template <class CharT>
Outcome ReadAniFileCatalog(const uint8_t (&)[kContainerHeadBytes], platform::FileHandle file, ContainerType,
                           TextView<CharT> nameBase, Catalog<CharT>& out) {
  AniLayout layout;
  return ReadAniCatalog(file, nameBase, out, layout);
}

// A program or library is told by the PE or NE header its "MZ" stub points to.
ContainerType RecogniseProgramFile(const uint8_t (&head)[kContainerHeadBytes], size_t headBytes,
                                   const ByteSource& file) {
  uint32_t at = 0;
  if (headBytes < 2 || head[0] != 'M' || head[1] != 'Z') return ContainerType::None;
  return FindProgramHeader(file, at) != ProgramHeader::None ? ContainerType::Program : ContainerType::None;
}

template <class CharT>
Outcome ReadProgramFileCatalog(const uint8_t (&)[kContainerHeadBytes], platform::FileHandle file, ContainerType,
                               TextView<CharT> nameBase, Catalog<CharT>& out) {
  return ReadProgramCatalog(file, nameBase, out);
}

// The kind the formats in turn make of a file's first bytes; None when no format knows them.
ContainerType RecogniseContainer(const uint8_t (&head)[kContainerHeadBytes], size_t headBytes, const ByteSource& file) {
  for (const ContainerFormat& format : kContainerFormats) {
    if (ContainerType kind = format.Recognise(head, headBytes, file); kind != ContainerType::None) return kind;
  }
  return ContainerType::None;
}

}  // namespace

const ContainerFormat kContainerFormats[3] = {
    {{ContainerType::Animated, ContainerType::None},
     RecogniseAniFile,
     ReadAniFileCatalog<char>,
     ReadAniFileCatalog<platform::WideChar>,
     true,
     true,
     false},
    {{ContainerType::Program, ContainerType::None},
     RecogniseProgramFile,
     ReadProgramFileCatalog<char>,
     ReadProgramFileCatalog<platform::WideChar>,
     false,
     false,
     false},
    {{ContainerType::Icon, ContainerType::Cursor},
     RecogniseIconFile,
     ReadIconCatalog<char>,
     ReadIconCatalog<platform::WideChar>,
     true,
     true,
     true},
};

const ContainerFormat* FormatOf(ContainerType kind) {
  if (kind == ContainerType::None) return nullptr;
  for (const ContainerFormat& format : kContainerFormats) {
    if (format.Kinds[0] == kind || format.Kinds[1] == kind) return &format;
  }
  return nullptr;
}

std::optional<ContainerType> ReadContainerHead(platform::FileHandle file, uint8_t (&head)[kContainerHeadBytes]) {
  size_t read = platform::PositionedRead(file, head, kContainerHeadBytes, 0);
  // Offsets are 32-bit, and a read past the file's end fails.
  ContainerType kind = RecogniseContainer(head, read, ByteSource::OfFile(file, UINT32_MAX));
  if (kind == ContainerType::None && read != kContainerHeadBytes) return std::nullopt;
  return kind;
}

ContainerType ProbeContainerHead(const uint8_t (&head)[kContainerHeadBytes], const ByteSource& source) {
  return RecogniseContainer(head, kContainerHeadBytes, source);
}

bool ListsPngFolder(ContainerType kind, const ListingOptions& options) {
  const ContainerFormat* format = FormatOf(kind);
  return options.PngFolder && format != nullptr && format->PngFolder;
}

template <class CharT>
Outcome ReadCatalog(platform::FileHandle file, TextView<CharT> nameBase, const ListingOptions& options,
                    Catalog<CharT>& out) {
  uint8_t head[kContainerHeadBytes] = {};
  std::optional<ContainerType> kind = ReadContainerHead(file, head);
  if (!kind) return Outcome::HeadUnreadable;
  const ContainerFormat* format = FormatOf(*kind);
  if (format == nullptr) return Outcome::NotAContainer;
  Outcome read = format->Reader<CharT>()(head, file, *kind, nameBase, out);
  if (read == Outcome::Done && ListsPngFolder(*kind, options)) ShowPngFolder(out);
  return read;
}

template Outcome ReadCatalog(platform::FileHandle, TextView<char>, const ListingOptions&, Catalog<char>&);
template Outcome ReadCatalog(platform::FileHandle, TextView<platform::WideChar>, const ListingOptions&,
                             Catalog<platform::WideChar>&);

}  // namespace zeb
