#include "plugin/extraction.h"

#include <string>
#include <vector>

#include "container/positioned_io.h"

namespace zeb {

namespace {

template <class CharT>
std::basic_string<CharT> JoinDestination(const CharT* destPath, const CharT* destName) {
  std::basic_string<CharT> joined;
  if (destPath != nullptr && *destPath != 0) {
    joined = destPath;
    if (joined.back() != CharT(platform::kSeparator)) joined += CharT(platform::kSeparator);
  }
  return joined += destName;
}

// Writes the entry's file; the destination is closed and removed by the caller on failure.
template <class CharT>
Outcome WriteEntry(platform::FileHandle container, platform::FileHandle destination, const ImageEntry& entry,
                   const CopyProgress<CharT>& progress) {
  uint32_t dataPosition = 0;
  if (!IsStoredWhole(entry.Kind)) {
    ContainerType type = entry.Kind == EntryKind::CursorDib ? ContainerType::Cursor : ContainerType::Icon;
    uint8_t header[OneImageHeader::kBytes];
    OneImageHeader::For(type, entry.Dir).Store(header);
    if (!WriteAt(destination, header, 0, sizeof header)) return Outcome::WriteShort;
    dataPosition = sizeof header;
  }
  return OutcomeOf(
      CopyRange<CharT>(container, destination, entry.Dir.ImageOffset, dataPosition, entry.Dir.BytesInRes, progress));
}

// Reads the image through the check, reporting as its extraction would: under the name
// the host gave, or the entry's own when it gave none.
template <class CharT>
Outcome TestEntry(platform::FileHandle container, const Catalog<CharT>& catalog, const ImageEntry& entry,
                  const CharT* destPath, const CharT* destName, wcx::ProgressProcOf<CharT> progress) {
  std::basic_string<CharT> name;
  if (destName != nullptr) {
    name = JoinDestination(destPath, destName);
  } else {
    name.resize(wcx::HostText<CharT>::kNameCapacity);
    name.resize(catalog.EntryName(entry, name.data(), name.size()));
  }
  CopyProgress<CharT> report{progress, name.c_str(), SizeReport::ChunkBytes};
  if (IsFrame(entry.Kind)) {
    // A frame is a whole icon or cursor file, checked once it is all read.
    std::vector<uint8_t> frame;
    CopyResult read = CollectRange(container, entry.Dir.ImageOffset, entry.Dir.BytesInRes, frame, report);
    if (read != CopyResult::Copied) return OutcomeOf(read);
    return IsSoundIconFile(frame.data(), frame.size()) ? Outcome::Done : Outcome::ImageDamaged;
  }
  ImageCheck check(entry.Dir.BytesInRes);
  CopyResult read = CheckRange(container, entry.Dir.ImageOffset, entry.Dir.BytesInRes, check, report);
  if (read != CopyResult::Copied) return OutcomeOf(read);
  return check.Finish() == ImageFault::None ? Outcome::Done : Outcome::ImageDamaged;
}

}  // namespace

template <class CharT>
Outcome ExtractEntry(ArchiveState& state, int operation, const CharT* destPath, const CharT* destName,
                     wcx::ProgressProcOf<CharT> progress) {
  if (operation == wcx::PK_SKIP) return Outcome::Done;
  const Catalog<CharT>& catalog = CatalogOf<CharT>(state);
  uint32_t index = state.ReadIndex.load(std::memory_order_relaxed);
  if (index == 0 || index > catalog.Entries.size()) return Outcome::NothingHandedOut;
  const ImageEntry& entry = catalog.Entries[index - 1];
  if (operation == wcx::PK_TEST) return TestEntry(state.File.Get(), catalog, entry, destPath, destName, progress);
  if (destName == nullptr) return Outcome::CreateFailed;

  std::basic_string<CharT> target = JoinDestination(destPath, destName);
  std::optional<platform::NativePath> nativeTarget = platform::ToNativePath(target.c_str());
  platform::UniqueFile destination(nativeTarget ? platform::CreateForWriting(*nativeTarget) : nullptr);
  if (!destination) return Outcome::CreateFailed;

  CopyProgress<CharT> report{progress, target.c_str(), SizeReport::ChunkBytes};
  Outcome outcome = WriteEntry(state.File.Get(), destination.Get(), entry, report);
  if (outcome == Outcome::Done) {
    // The copy keeps the container's dates (when they could be read); a file system that
    // refuses them is no reason to fail.
    if (state.Times.LastWrite != 0) platform::WriteTimes(destination.Get(), state.Times);
    return outcome;
  }
  destination.Reset();
  platform::RemoveFile(*nativeTarget);
  return outcome;
}

template Outcome ExtractEntry(ArchiveState&, int, const char*, const char*, wcx::tProcessDataProc);
template Outcome ExtractEntry(ArchiveState&, int, const platform::WideChar*, const platform::WideChar*,
                              wcx::tProcessDataProcW);

}  // namespace zeb
