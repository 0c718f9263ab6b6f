#include "editing/deletion.h"

#include <climits>
#include <vector>

#include "container/catalog.h"
#include "container/container_head.h"
#include "container/copy_range.h"
#include "container/positioned_io.h"
#include "editing/name_match.h"
#include "editing/replace.h"

namespace zeb {

namespace {

// What the host hears of a deleted image: its size, or the share of all images passed.
int ReportedDeletion(const IconDirEntry& dir, const TotalShare& share) {
  if constexpr (wcx::kDeletionReportsTotalPercent) return share.Report();
  // The host reads negative sizes as percentages: a damaged size must not become one.
  return dir.BytesInRes > uint32_t(INT_MAX) ? INT_MAX : int(dir.BytesInRes);
}

// Everything from the catalogue on; the container is open and known to be one.
template <class CharT>
Outcome Rewrite(const CharT* containerPath, const platform::NativePath& nativePath, platform::UniqueFile& container,
                const uint8_t (&head)[kContainerHeadBytes], ContainerType type, const CharT* deleteList,
                wcx::ProgressProcOf<CharT> progress) {
  // Without its attributes the rewritten container could not be given them back.
  std::optional<uint32_t> savedAttributes = platform::ReadAttributes(nativePath);
  if (!savedAttributes) return Outcome::AttributesUnreadable;
  Catalog<CharT> catalog;
  if (!BuildCatalog<CharT>(head, container.Get(), EntryNameBase(containerPath), type, catalog))
    return Outcome::CatalogueUnreadable;
  size_t count = catalog.Entries.size();
  if (count < 2) return Outcome::Done;

  // Names are matched as the host listed them, in a field of its size.
  CharT name[wcx::HostText<CharT>::kNameCapacity];
  auto nameOf = [&](size_t i) {
    size_t length = catalog.EntryName(catalog.Entries[i], name, wcx::HostText<CharT>::kNameCapacity);
    return std::basic_string_view<CharT>(name, length);
  };
  DeleteList<CharT> listed(deleteList);
  std::vector<bool> deleted(count);
  size_t remaining = count;
  for (size_t i = 0; i < count; ++i) {
    deleted[i] = listed.Matches(nameOf(i));
    remaining -= deleted[i];
  }
  if (remaining == count) return Outcome::Done;

  std::optional<TempFile> temp = CreateTempBeside(nativePath, "ZEB_");
  if (!temp) return Outcome::CreateFailed;

  TotalShare share;
  for (size_t i = 0; i < count; ++i) share.Total += catalog.Entries[i].Dir.BytesInRes;
  // Kept images are reported under their names, with no sizes of their own.
  CopyProgress<CharT> report{progress, name, SizeReport::Nothing};
  if (wcx::kDeletionReportsTotalPercent) report = {progress, name, SizeReport::Share, &share};
  std::vector<uint8_t> directory(remaining * IconDirEntry::kBytes);
  uint8_t* nextEntry = directory.data();
  uint64_t offset = IconDirHeader::kBytes + directory.size();
  for (size_t i = 0; i < count; ++i) {
    const IconDirEntry& dir = catalog.Entries[i].Dir;
    nameOf(i);
    if (deleted[i]) {
      share.Done += dir.BytesInRes;
      if (!report.Report(name, ReportedDeletion(dir, share))) return Outcome::Cancelled;
      continue;
    }
    if (offset + dir.BytesInRes > UINT32_MAX) return Outcome::TooLarge;
    CopyResult copied =
        CopyRange<CharT>(container.Get(), temp->Get(), dir.ImageOffset, uint32_t(offset), dir.BytesInRes, report);
    if (copied != CopyResult::Copied) return OutcomeOf(copied);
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
    return Outcome::WriteShort;
  container.Reset();
  return temp->ReplaceContainer(nativePath, *savedAttributes) ? Outcome::Done : Outcome::ReplaceFailed;
}

}  // namespace

template <class CharT>
Outcome DeleteEntries(const CharT* containerPath, const CharT* deleteList, wcx::ProgressProcOf<CharT> progress) {
  std::optional<platform::NativePath> nativePath = platform::ToNativePath(containerPath);
  if (!nativePath) return Outcome::OpenFailed;
  platform::UniqueFile container(platform::OpenForReading(*nativePath));
  if (!container) return Outcome::OpenFailed;
  uint8_t head[kContainerHeadBytes] = {};
  std::optional<ContainerType> read = ReadContainerHead(container.Get(), head);
  if (!read) return Outcome::HeadUnreadable;
  ContainerType type = *read;
  if (type == ContainerType::None) return Outcome::NotAContainer;
  return Rewrite(containerPath, *nativePath, container, head, type, deleteList, progress);
}

template Outcome DeleteEntries(const char*, const char*, wcx::tProcessDataProc);
template Outcome DeleteEntries(const platform::WideChar*, const platform::WideChar*, wcx::tProcessDataProcW);

}  // namespace zeb
