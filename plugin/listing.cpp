#include "plugin/listing.h"

#include <new>

#include "container/positioned_io.h"

namespace zeb {

using platform::FileHandle;

template <class CharT>
wcx::Handle OpenContainer(const CharT* path, int32_t& openResult) {
  Catalog<CharT>& catalog = HostText<CharT>::CatalogOf(TheArchive);
  catalog.Release();
  openResult = wcx::E_SUCCESS;

  std::optional<platform::NativePath> nativePath = platform::ToNativePath(path);
  FileHandle file = nativePath ? platform::OpenForReading(*nativePath) : nullptr;
  if (file == nullptr) {
    openResult = wcx::E_EOPEN;
    return nullptr;
  }
  uint8_t head[kContainerHeadBytes] = {};
  ContainerType type = ReadAt(file, head, 0, sizeof head) ? IsIconContainerHeader(head) : ContainerType::None;
  if (type == ContainerType::None) {
    platform::Close(file);
    openResult = wcx::E_UNKNOWN_FORMAT;
    return nullptr;
  }
  bool built = false;
  try {
    built = BuildCatalog<CharT>(head, file, EntryNameBase(path), type, catalog);
  } catch (const std::bad_alloc&) {
  }
  if (!built) {
    platform::Close(file);
    openResult = wcx::E_BAD_DATA;
    return nullptr;
  }
  // Times that cannot be read are not worth refusing the open for.
  if (!platform::ReadTimes(file, TheArchive.Times)) TheArchive.Times = {};
  TheArchive.DosDateTime = platform::HostFileTime(TheArchive.Times.LastWrite);
  TheArchive.ReadIndex = 0;
  return file;
}

namespace {
void SetHighSizes(wcx::tHeaderData&) {}
template <class CharT>
void SetHighSizes(wcx::tHeaderDataExOf<CharT>& record) {
  record.PackSizeHigh = 0;
  record.UnpSizeHigh = 0;
}
}  // namespace

template <class CharT, class Record>
int ReadNextHeader(Record& record) {
  const Catalog<CharT>& catalog = HostText<CharT>::CatalogOf(TheArchive);
  if (TheArchive.ReadIndex >= catalog.Entries.size()) return wcx::E_END_ARCHIVE;
  const ImageEntry& entry = catalog.Entries[TheArchive.ReadIndex];
  catalog.EntryName(entry, record.FileName, HostText<CharT>::kNameCapacity);
  record.PackSize = static_cast<decltype(record.PackSize)>(entry.Dir.BytesInRes);
  record.UnpSize = static_cast<decltype(record.UnpSize)>(entry.UnpackedSize);
  SetHighSizes(record);
  record.FileTime = static_cast<int32_t>(TheArchive.DosDateTime);
  ++TheArchive.ReadIndex;
  return wcx::E_SUCCESS;
}

int CloseContainer(wcx::Handle handle) {
  TheArchive.NarrowCatalog.Release();
  TheArchive.WideCatalog.Release();
  platform::Close(static_cast<FileHandle>(handle));
  return wcx::E_SUCCESS;
}

template <class CharT>
bool CanHandleFile(const CharT* path) {
  std::optional<platform::NativePath> nativePath = platform::ToNativePath(path);
  FileHandle file = nativePath ? platform::OpenForReading(*nativePath) : nullptr;
  if (file == nullptr) return false;
  std::optional<uint64_t> size = platform::SizeOf(file);
  uint8_t head[kContainerHeadBytes] = {};
  bool container = size && *size >= sizeof head && ReadAt(file, head, 0, sizeof head) &&
                   IsIconContainerHeader(head) != ContainerType::None;
  platform::Close(file);
  return container;
}

template wcx::Handle OpenContainer(const char*, int32_t&);
template wcx::Handle OpenContainer(const platform::WideChar*, int32_t&);
template int ReadNextHeader<char>(wcx::tHeaderData&);
template int ReadNextHeader<char>(wcx::tHeaderDataEx&);
template int ReadNextHeader<platform::WideChar>(wcx::tHeaderDataExW&);
template bool CanHandleFile(const char*);
template bool CanHandleFile(const platform::WideChar*);

}  // namespace zeb
