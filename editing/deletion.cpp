#include "editing/deletion.h"

#include <vector>

#include "container/catalog.h"
#include "container/container_format.h"
#include "editing/container_editors.h"
#include "editing/name_match.h"
#include "editing/plan_writing.h"
#include "io/replace.h"
#include "wcx/host_progress.h"

namespace zeb {

namespace {

// The entries' names as the host listed them, in a field of its size, one at a time.
template <class CharT>
class EntryNames {
 public:
  explicit EntryNames(const Catalog<CharT>& catalog) : catalog_(catalog) {}
  const CharT* operator()(size_t i) { return View(i).data(); }
  // The name listed `i`-th, the png folder's included.
  std::basic_string_view<CharT> View(size_t i) {
    size_t length = catalog_.EntryName(catalog_.Listed(i), name_, wcx::HostText<CharT>::kNameCapacity);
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

// What the host hears of a deletion: each deleted entry in its place among the kept ones,
// before the first kept one after it (the last ones at the end), and each chunk of a kept
// one under its name. Pieces of no entry, an animated cursor's chunks that are no frames,
// pass unheard: the host hears only of entries.
template <class CharT>
class DeletionReports {
 public:
  DeletionReports(const Catalog<CharT>& catalog, const std::vector<bool>& deleted, wcx::ProgressProcOf<CharT> callback)
      : catalog_(catalog),
        deleted_(deleted),
        names_(catalog),
        host_(wcx::HostProgress<CharT>::ForDeletion(callback, EntryBytes(catalog))) {}
  bool Chunk(const Piece& piece, uint32_t bytes) {
    if (piece.OldEntry == Piece::kNoEntry) return true;
    return DeletedBefore(piece.OldEntry) && host_.Kept(names_(piece.OldEntry), bytes);
  }
  // Reports the deleted entries before `entry` not yet reported.
  bool DeletedBefore(size_t entry) {
    for (; reported_ < entry && reported_ < deleted_.size(); ++reported_) {
      if (deleted_[reported_] && !host_.Deleted(names_(reported_), catalog_.Entries[reported_].Dir.BytesInRes))
        return false;
    }
    return true;
  }

 private:
  const Catalog<CharT>& catalog_;
  const std::vector<bool>& deleted_;
  EntryNames<CharT> names_;
  wcx::HostProgress<CharT> host_;
  size_t reported_ = 0;
};

// Whether the list names the png folder or anything listed in it.
template <class CharT>
bool NamesPngFolder(const Catalog<CharT>& catalog, const DeleteList<CharT>& listed, EntryNames<CharT>& names) {
  if (!catalog.ListsPngFolder() || catalog.Entries.empty()) return false;
  if (listed.Matches(catalog.PngFolderName())) return true;
  for (size_t i = catalog.Entries.size(); i < catalog.ListedCount(); ++i) {
    if (listed.Matches(names.View(i))) return true;
  }
  return false;
}

// Everything from the catalogue on; the container is open.
template <class CharT>
Outcome Rewrite(const CharT* containerPath, const platform::NativePath& nativePath, EditedContainer<CharT>& old,
                const CharT* deleteList, const ListingOptions& shown, wcx::ProgressProcOf<CharT> progress) {
  const ContainerEditor<CharT>* editor = nullptr;
  if (Outcome read = ReadForRewrite<CharT>(EntryNameBase(containerPath), old, editor); read != Outcome::Done)
    return read;
  if (ListsPngFolder(old.Images.Type, shown)) ShowPngFolder(old.Images);
  const Catalog<CharT>& catalog = old.Images;
  // Without its attributes the rewritten container could not be given them back.
  std::optional<uint32_t> savedAttributes = platform::ReadAttributes(nativePath);
  if (!savedAttributes) return Outcome::AttributesUnreadable;
  size_t count = catalog.Entries.size();

  EntryNames<CharT> names(catalog);
  DeleteList<CharT> listed(deleteList);
  // The png folder's files are made from the images; deleting one would change them all.
  if (NamesPngFolder(catalog, listed, names)) return Outcome::ReadOnlyEntry;
  std::vector<bool> deleted(count);
  size_t remaining = count;
  for (size_t i = 0; i < count; ++i) {
    deleted[i] = listed.Matches(names.View(i));
    remaining -= deleted[i];
  }
  if (remaining == count) return Outcome::Done;
  RewritePlan plan;
  if (Outcome planned = editor->PlanDeletion(old, deleted, plan); planned != Outcome::Done) return planned;

  std::optional<TempFile> temp = CreateTempBeside(nativePath, "ZEB_");
  if (!temp) return Outcome::CreateFailed;
  DeletionReports<CharT> reports(catalog, deleted, progress);
  Outcome written = WritePlan(plan, old.File.Get(), {}, temp->Get(),
                              [&](const Piece& piece, uint32_t bytes) { return reports.Chunk(piece, bytes); });
  if (written != Outcome::Done) return written;
  if (!reports.DeletedBefore(count)) return Outcome::Cancelled;
  old.File.Reset();
  return temp->ReplaceContainer(nativePath, *savedAttributes) ? Outcome::Done : Outcome::ReplaceFailed;
}

}  // namespace

template <class CharT>
Outcome DeleteEntries(const CharT* containerPath, const CharT* deleteList, const ListingOptions& shown,
                      wcx::ProgressProcOf<CharT> progress) {
  std::optional<platform::NativePath> givenPath = platform::ToNativePath(containerPath);
  // A link is edited at its target, and stays the link it was.
  std::optional<platform::NativePath> nativePath = givenPath ? platform::FinalTarget(*givenPath) : std::nullopt;
  if (!nativePath) return Outcome::OpenFailed;
  EditedContainer<CharT> old;
  old.File = platform::UniqueFile(platform::OpenForReading(*nativePath));
  if (!old.File) return Outcome::OpenFailed;
  return Rewrite(containerPath, *nativePath, old, deleteList, shown, progress);
}

template Outcome DeleteEntries(const char*, const char*, const ListingOptions&, wcx::tProcessDataProc);
template Outcome DeleteEntries(const platform::WideChar*, const platform::WideChar*, const ListingOptions&,
                               wcx::tProcessDataProcW);

}  // namespace zeb
