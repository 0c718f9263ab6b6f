#include "editing/deletion.h"

#include <vector>

#include "container/catalog.h"
#include "container/copy_outcome.h"
#include "container/positioned_io.h"
#include "container/replace.h"
#include "editing/ani_writing.h"
#include "editing/name_match.h"
#include "wcx/host_progress.h"

namespace zeb {

namespace {

// The entries' names as the host listed them, in a field of its size, one at a time.
template <class CharT>
class EntryNames {
 public:
  explicit EntryNames(const Catalog<CharT>& catalog) : catalog_(catalog) {}
  const CharT* operator()(size_t i) { return View(i).data(); }
  std::basic_string_view<CharT> View(size_t i) {
    size_t length = catalog_.EntryName(catalog_.Entries[i], name_, wcx::HostText<CharT>::kNameCapacity);
    return std::basic_string_view<CharT>(name_, length);
  }

 private:
  const Catalog<CharT>& catalog_;
  CharT name_[wcx::HostText<CharT>::kNameCapacity];
};

template <class CharT>
uint64_t EntryBytes(const Catalog<CharT>& catalog) {
  uint64_t total = 0;
  for (const ImageEntry& e : catalog.Entries) total += e.Dir.BytesInRes;
  return total;
}

// The icon or cursor without its deleted images: the kept ones copied behind a new directory.
template <class CharT>
Outcome WriteIcons(const Catalog<CharT>& catalog, const std::vector<bool>& deleted, size_t remaining,
                   platform::FileHandle container, platform::FileHandle temp, EntryNames<CharT>& names,
                   wcx::HostProgress<CharT>& report) {
  std::vector<uint8_t> directory(remaining * IconDirEntry::kBytes);
  uint8_t* nextEntry = directory.data();
  uint64_t offset = IconDirHeader::kBytes + directory.size();
  for (size_t i = 0; i < catalog.Entries.size(); ++i) {
    const IconDirEntry& dir = catalog.Entries[i].Dir;
    const CharT* name = names(i);
    if (deleted[i]) {
      if (!report.Deleted(name, dir.BytesInRes)) return Outcome::Cancelled;
      continue;
    }
    if (offset + dir.BytesInRes > UINT32_MAX) return OversizeOutcome(container, dir.ImageOffset, dir.BytesInRes);
    CopyResult copied = CopyRange(container, temp, dir.ImageOffset, uint32_t(offset), dir.BytesInRes,
                                  [&](uint32_t bytes) { return report.Kept(name, bytes); });
    if (copied != CopyResult::Copied) return OutcomeOf(copied);
    IconDirEntry moved = dir;
    moved.ImageOffset = uint32_t(offset);
    moved.Store(nextEntry);
    nextEntry += IconDirEntry::kBytes;
    offset += dir.BytesInRes;
  }

  uint8_t header[OneImageHeader::kBytes];
  uint32_t headerBytes = IconDirHeader::kBytes;
  if (remaining == 0) {
    OneImageHeader::Empty(catalog.Type).Store(header);
    headerBytes = OneImageHeader::kBytes;
  } else {
    IconDirHeader{0, static_cast<uint16_t>(catalog.Type), static_cast<uint16_t>(remaining)}.Store(header);
  }
  if (!WriteAt(temp, header, 0, headerBytes) ||
      (remaining != 0 && !WriteAt(temp, directory.data(), IconDirHeader::kBytes, uint32_t(directory.size()))))
    return Outcome::WriteShort;
  return Outcome::Done;
}

// The animated cursor without its deleted frames and their steps. Deleted frames are
// reported in their place among the kept ones; chunks that are no frames pass unreported,
// as the host hears only of entries.
template <class CharT>
Outcome WriteAnimated(const Catalog<CharT>& catalog, const std::vector<bool>& deleted, const AniPlan& plan,
                      platform::FileHandle container, platform::FileHandle temp, EntryNames<CharT>& names,
                      wcx::HostProgress<CharT>& report) {
  size_t reportedUpTo = 0;
  auto reportDeleted = [&](size_t before) {
    for (; reportedUpTo < before && reportedUpTo < deleted.size(); ++reportedUpTo) {
      if (deleted[reportedUpTo] && !report.Deleted(names(reportedUpTo), catalog.Entries[reportedUpTo].Dir.BytesInRes))
        return false;
    }
    return true;
  };
  Outcome written = WriteAniPlan(plan, temp, [&](const AniPiece& piece, uint32_t at) {
    if (piece.OldFrame == AniPiece::kNoFrame)
      return OutcomeOf(CopyRange(container, temp, piece.Offset, at, piece.Size));
    if (!reportDeleted(piece.OldFrame)) return Outcome::Cancelled;
    const CharT* name = names(piece.OldFrame);
    return OutcomeOf(CopyRange(container, temp, piece.Offset, at, piece.Size,
                               [&](uint32_t bytes) { return report.Kept(name, bytes); }));
  });
  if (written != Outcome::Done) return written;
  return reportDeleted(deleted.size()) ? Outcome::Done : Outcome::Cancelled;
}

// Everything from the catalogue on; the container is open.
template <class CharT>
Outcome Rewrite(const CharT* containerPath, const platform::NativePath& nativePath, platform::UniqueFile& container,
                const CharT* deleteList, wcx::ProgressProcOf<CharT> progress) {
  Catalog<CharT> catalog;
  if (Outcome read = ReadCatalog<CharT>(container.Get(), EntryNameBase(containerPath), catalog); read != Outcome::Done)
    return read;
  bool animated = catalog.Type == ContainerType::Animated;
  // Without its attributes the rewritten container could not be given them back.
  std::optional<uint32_t> savedAttributes = platform::ReadAttributes(nativePath);
  if (!savedAttributes) return Outcome::AttributesUnreadable;
  size_t count = catalog.Entries.size();

  EntryNames<CharT> names(catalog);
  DeleteList<CharT> listed(deleteList);
  std::vector<bool> deleted(count);
  size_t remaining = count;
  for (size_t i = 0; i < count; ++i) {
    deleted[i] = listed.Matches(names.View(i));
    remaining -= deleted[i];
  }
  if (remaining == count) return Outcome::Done;
  std::optional<AniPlan> plan;
  if (animated) {
    AniEdit edit;
    edit.Deleted = deleted;
    plan = PlanAniRewrite(catalog.Animation, edit);
    if (!plan) return Outcome::TooLarge;
    // An animated cursor without frames, or without a step that shows one, is no cursor.
    if (remaining == 0 || plan->Steps == 0) return Outcome::NoFramesLeft;
  }

  std::optional<TempFile> temp = CreateTempBeside(nativePath, "ZEB_");
  if (!temp) return Outcome::CreateFailed;
  auto report = wcx::HostProgress<CharT>::ForDeletion(progress, EntryBytes(catalog));
  Outcome written = animated ? WriteAnimated(catalog, deleted, *plan, container.Get(), temp->Get(), names, report)
                             : WriteIcons(catalog, deleted, remaining, container.Get(), temp->Get(), names, report);
  if (written != Outcome::Done) return written;
  container.Reset();
  return temp->ReplaceContainer(nativePath, *savedAttributes) ? Outcome::Done : Outcome::ReplaceFailed;
}

}  // namespace

template <class CharT>
Outcome DeleteEntries(const CharT* containerPath, const CharT* deleteList, wcx::ProgressProcOf<CharT> progress) {
  std::optional<platform::NativePath> givenPath = platform::ToNativePath(containerPath);
  // A link is edited at its target, and stays the link it was.
  std::optional<platform::NativePath> nativePath = givenPath ? platform::FinalTarget(*givenPath) : std::nullopt;
  if (!nativePath) return Outcome::OpenFailed;
  platform::UniqueFile container(platform::OpenForReading(*nativePath));
  if (!container) return Outcome::OpenFailed;
  return Rewrite(containerPath, *nativePath, container, deleteList, progress);
}

template Outcome DeleteEntries(const char*, const char*, wcx::tProcessDataProc);
template Outcome DeleteEntries(const platform::WideChar*, const platform::WideChar*, wcx::tProcessDataProcW);

}  // namespace zeb
