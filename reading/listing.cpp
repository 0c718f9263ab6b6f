#include "reading/listing.h"

#include "container/container_format.h"

namespace zeb {

using platform::UniqueFile;

template <class CharT>
Outcome OpenContainer(const CharT* path, const ListingOptions& options, std::unique_ptr<ArchiveState>& opened) {
  std::optional<platform::NativePath> nativePath = platform::ToNativePath(path);
  UniqueFile file(nativePath ? platform::OpenForReading(*nativePath) : nullptr);
  if (!file) return Outcome::OpenFailed;
  auto state = std::make_unique<ArchiveState>();
  if (Outcome read = ReadCatalog<CharT>(file.Get(), EntryNameBase(path), options, CatalogOf<CharT>(*state));
      read != Outcome::Done)
    return read;
  // Times that cannot be read are not worth refusing the open for.
  if (!platform::ReadTimes(file.Get(), state->Times)) state->Times = {};
  state->DosDateTime = platform::HostFileTime(state->Times.LastWrite);
  state->File = std::move(file);
  opened = std::move(state);
  return Outcome::Done;
}

namespace {
// The narrow record holds 32 bits of a size, as the host reads them: a larger one is
// listed as the most they hold.
void SetSizes(wcx::tHeaderData& record, uint32_t packed, uint64_t unpacked) {
  record.PackSize = static_cast<int32_t>(packed);
  record.UnpSize = static_cast<int32_t>(static_cast<uint32_t>(unpacked > UINT32_MAX ? UINT32_MAX : unpacked));
}
template <class CharT>
void SetSizes(wcx::tHeaderDataExOf<CharT>& record, uint32_t packed, uint64_t unpacked) {
  record.PackSize = packed;
  record.PackSizeHigh = 0;
  record.UnpSize = static_cast<uint32_t>(unpacked);
  record.UnpSizeHigh = static_cast<uint32_t>(unpacked >> 32);
}
}  // namespace

template <class CharT, class Record>
Outcome ReadNextHeader(ArchiveState& state, Record& record) {
  const Catalog<CharT>& catalog = CatalogOf<CharT>(state);
  uint32_t index = state.ReadIndex.load(std::memory_order_relaxed);
  if (index >= catalog.ListedCount()) return Outcome::NoMoreEntries;
  ListedEntry entry = catalog.Listed(index);
  catalog.EntryName(entry, record.FileName, wcx::HostText<CharT>::kNameCapacity);
  SetSizes(record, entry.Image.Dir.BytesInRes, entry.UnpackedSize());
  record.FileTime = static_cast<int32_t>(state.DosDateTime);
  // Only one header is handed out at a time (the caller holds the registry).
  state.ReadIndex.store(index + 1, std::memory_order_relaxed);
  return Outcome::Done;
}

template <class CharT>
bool CanHandleFile(const CharT* path) {
  std::optional<platform::NativePath> nativePath = platform::ToNativePath(path);
  UniqueFile file(nativePath ? platform::OpenForReading(*nativePath) : nullptr);
  if (!file) return false;
  uint8_t head[kContainerHeadBytes] = {};
  const ContainerFormat* format = FormatOf(ReadContainerHead(file.Get(), head).value_or(ContainerType::None));
  return format != nullptr && format->Claimed;
}

template Outcome OpenContainer(const char*, const ListingOptions&, std::unique_ptr<ArchiveState>&);
template Outcome OpenContainer(const platform::WideChar*, const ListingOptions&, std::unique_ptr<ArchiveState>&);
template Outcome ReadNextHeader<char>(ArchiveState&, wcx::tHeaderData&);
template Outcome ReadNextHeader<char>(ArchiveState&, wcx::tHeaderDataEx&);
template Outcome ReadNextHeader<platform::WideChar>(ArchiveState&, wcx::tHeaderDataExW&);
template bool CanHandleFile(const char*);
template bool CanHandleFile(const platform::WideChar*);

}  // namespace zeb
