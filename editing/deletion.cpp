#include "editing/deletion.h"

#include <climits>
#include <new>
#include <vector>

#include "container/catalog.h"
#include "container/positioned_io.h"
#include "editing/name_match.h"
#include "editing/replace.h"
#include "plugin/archive_state.h"
#include "plugin/copy_range.h"
#include "plugin/wcx_interface.h"

namespace zeb {

namespace {

// What the host hears of a deleted image: its size, or the share of all images passed.
int ReportedDeletion(const IconDirEntry& dir, const TotalShare& share) {
  if constexpr (platform::kDeletionReportsTotalPercent) return share.Report();
  // The host reads negative sizes as percentages: a damaged size must not become one.
  return dir.BytesInRes > uint32_t(INT_MAX) ? INT_MAX : int(dir.BytesInRes);
}

// Everything from the catalogue on; the container is open and known to be one.
template <class CharT>
int Rewrite(const CharT* containerPath, const platform::NativePath& nativePath, platform::UniqueFile& container,
            const uint8_t (&head)[kContainerHeadBytes], ContainerType type, const CharT* deleteList) {
  // Without its attributes the rewritten container could not be given them back.
  std::optional<uint32_t> savedAttributes = platform::ReadAttributes(nativePath);
  if (!savedAttributes) return wcx::E_EREAD;
  Catalog<CharT> catalog;
  if (!BuildCatalog<CharT>(head, container.Get(), EntryNameBase(containerPath), type, catalog)) return wcx::E_EWRITE;
  size_t count = catalog.Entries.size();
  if (count < 2) return wcx::E_SUCCESS;

  // Names are matched as the host listed them, in a field of its size.
  CharT name[HostText<CharT>::kNameCapacity];
  auto nameOf = [&](size_t i) {
    size_t length = catalog.EntryName(catalog.Entries[i], name, HostText<CharT>::kNameCapacity);
    return std::basic_string_view<CharT>(name, length);
  };
  DeleteList<CharT> listed(deleteList);
  std::vector<bool> deleted(count);
  size_t remaining = count;
  for (size_t i = 0; i < count; ++i) {
    deleted[i] = listed.Matches(nameOf(i));
    remaining -= deleted[i];
  }
  if (remaining == count) return wcx::E_SUCCESS;

  std::optional<TempFile> temp = CreateTempBeside(nativePath, "ZEB_");
  if (!temp) return wcx::E_ECREATE;

  auto progress = HostText<CharT>::ProgressOf(TheArchive);
  TotalShare share;
  for (size_t i = 0; i < count; ++i) share.Total += catalog.Entries[i].Dir.BytesInRes;
  std::vector<uint8_t> directory(remaining * IconDirEntry::kBytes);
  uint8_t* nextEntry = directory.data();
  uint64_t offset = IconDirHeader::kBytes + directory.size();
  for (size_t i = 0; i < count; ++i) {
    const IconDirEntry& dir = catalog.Entries[i].Dir;
    nameOf(i);
    if (deleted[i]) {
      share.Done += dir.BytesInRes;
      if (progress != nullptr && progress(name, ReportedDeletion(dir, share)) == 0) return wcx::E_EABORTED;
      continue;
    }
    if (offset + dir.BytesInRes > UINT32_MAX) return wcx::E_EWRITE;
    int64_t copied = CopyRange<CharT>(container.Get(), temp->Get(), dir.ImageOffset, uint32_t(offset), dir.BytesInRes,
                                      progress, name, false, platform::kDeletionReportsTotalPercent ? &share : nullptr);
    if (copied == kCopyCancelled) return wcx::E_EABORTED;
    if (copied != dir.BytesInRes) return wcx::E_EWRITE;
    IconDirEntry moved = dir;
    moved.ImageOffset = uint32_t(offset);
    moved.Store(nextEntry);
    nextEntry += IconDirEntry::kBytes;
    offset += dir.BytesInRes;
  }

  uint8_t header[IconDirHeader::kBytes];
  IconDirHeader{0, static_cast<uint16_t>(type), static_cast<uint16_t>(remaining)}.Store(header);
  if (!WriteAt(temp->Get(), header, 0, sizeof header) ||
      !WriteAt(temp->Get(), directory.data(), IconDirHeader::kBytes, uint32_t(directory.size())))
    return wcx::E_EWRITE;
  container.Reset();
  return temp->ReplaceContainer(nativePath, *savedAttributes) ? wcx::E_SUCCESS : wcx::E_EWRITE;
}

}  // namespace

template <class CharT>
int DeleteEntries(const CharT* containerPath, const CharT* deleteList) {
  std::optional<platform::NativePath> nativePath = platform::ToNativePath(containerPath);
  if (!nativePath) return wcx::E_EOPEN;
  platform::UniqueFile container(platform::OpenForReading(*nativePath));
  if (!container) return wcx::E_EOPEN;
  uint8_t head[kContainerHeadBytes] = {};
  if (!ReadAt(container.Get(), head, 0, sizeof head)) return wcx::E_EREAD;
  ContainerType type = IsIconContainerHeader(head);
  if (type == ContainerType::None) return wcx::E_UNKNOWN_FORMAT;
  try {
    return Rewrite(containerPath, *nativePath, container, head, type, deleteList);
  } catch (const std::bad_alloc&) {
    return wcx::E_EWRITE;
  }
}

template int DeleteEntries(const char*, const char*);
template int DeleteEntries(const platform::WideChar*, const platform::WideChar*);

}  // namespace zeb
