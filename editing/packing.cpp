#include "editing/packing.h"

#include <vector>

#include "container/catalog.h"
#include "editing/container_editors.h"
#include "editing/host_list.h"
#include "editing/plan_writing.h"
#include "io/replace.h"
#include "wcx/host_progress.h"

namespace zeb {

namespace {

// The container as it stands before packing, and its attributes. A missing container is
// an empty one whose type comes from its extension.
template <class CharT>
Outcome ReadExisting(const CharT* containerPath, const platform::NativePath& nativePath, EditedContainer<CharT>& old,
                     const ContainerEditor<CharT>*& editor, uint32_t& attributes) {
  old.File = platform::UniqueFile(platform::OpenForReading(nativePath));
  if (!old.File) {
    // A file that is there but will not open must not be replaced by the new images alone.
    if (platform::ReadAttributes(nativePath)) return Outcome::OpenFailed;
    old.Images.Type = NewContainerKind(containerPath);
    editor = EditorOf<CharT>(old.Images.Type);
    attributes = platform::NewFileAttributes();
    return Outcome::Done;
  }
  if (Outcome read = ReadForRewrite<CharT>(EntryNameBase(containerPath), old, editor); read != Outcome::Done)
    return read;
  std::optional<uint32_t> read = platform::ReadAttributes(nativePath);
  if (!read) return Outcome::AttributesUnreadable;
  attributes = *read;
  return Outcome::Done;
}

// The listed files that offer images, in list order; folders are passed over.
template <class CharT>
std::vector<ListedFile<CharT>> ExamineListed(const CharT* sourceFolder, const CharT* addList,
                                             platform::FileHandle container) {
  std::vector<ListedFile<CharT>> files;
  std::basic_string<CharT> folder = sourceFolder != nullptr ? sourceFolder : std::basic_string<CharT>();
  ForEachListedName(addList, [&](std::basic_string_view<CharT> name) {
    if (NamesFolder(name, platform::kSeparator)) return true;
    std::optional<Candidate<CharT>> file = ExamineCandidate(folder + std::basic_string<CharT>(name), container);
    if (file) files.push_back({name, std::move(*file)});
    return true;
  });
  return files;
}

// The files whose images were all packed; a file with an image left out stays. A file
// listed twice is gone after its first removal, and gone is all that a move asks.
template <class CharT>
bool DeletePackedFiles(const std::vector<ListedFile<CharT>>& files, const std::vector<bool>& taken) {
  for (size_t i = 0; i < files.size(); ++i) {
    const platform::NativePath& path = files[i].File.NativePath;
    if (taken[i] && !platform::RemoveFile(path) && platform::KindOf(path) != platform::PathKind::Missing) return false;
  }
  return true;
}

template <class CharT>
Outcome Pack(const CharT* containerPath, const platform::NativePath& nativePath, const CharT* sourceFolder,
             const CharT* addList, int flags, wcx::ProgressProcOf<CharT> progress) {
  EditedContainer<CharT> old;
  const ContainerEditor<CharT>* editor = nullptr;
  uint32_t attributes = 0;
  if (Outcome read = ReadExisting(containerPath, nativePath, old, editor, attributes); read != Outcome::Done)
    return read;
  if (CountFileNames(addList, platform::kSeparator) == 0) return Outcome::NoFiles;
  std::vector<ListedFile<CharT>> files = ExamineListed(sourceFolder, addList, old.File.Get());

  RewritePlan plan;
  // Made now: once the container is replaced, nothing may fail for want of memory.
  std::vector<bool> taken(files.size());
  if (Outcome planned = editor->PlanPacking(old, files, plan, taken); planned != Outcome::Done) return planned;
  std::vector<PackedSource> sources;
  sources.reserve(files.size());
  for (const ListedFile<CharT>& file : files) {
    const std::optional<BitmapLayout>& bitmap = file.File.Images.front().Bitmap;
    sources.push_back({&file.File.NativePath, bitmap ? &*bitmap : nullptr});
  }

  std::optional<TempFile> target = CreateTempBeside(nativePath, "ZEB1");
  if (!target) return Outcome::CreateFailed;
  // Packed files are reported with their sizes, the old file's bytes with none: the host
  // counts only the bytes it added.
  wcx::HostProgress<CharT> host(progress);
  Outcome written = WritePlan(plan, old.File.Get(), sources, target->Get(), [&](const Piece& piece, uint32_t bytes) {
    if (piece.Source == Piece::From::Container) return host.Kept(nullptr, bytes);
    return host.Added(files[piece.Packed].File.Path.c_str(), bytes);
  });
  if (written != Outcome::Done) return written;
  // Nothing of the old container may be open when the new one replaces it; the files
  // moved go only once it has.
  old.File.Reset();
  if (!target->ReplaceContainer(nativePath, attributes)) return Outcome::ReplaceFailed;
  if ((flags & wcx::PK_PACK_MOVE_FILES) != 0 && !DeletePackedFiles(files, taken)) return Outcome::SourceNotRemoved;
  return Outcome::Done;
}

}  // namespace

template <class CharT>
Outcome PackEntries(const CharT* containerPath, const CharT* sourceFolder, const CharT* addList, int flags,
                    wcx::ProgressProcOf<CharT> progress) {
  std::optional<platform::NativePath> givenPath = platform::ToNativePath(containerPath);
  // A link is edited at its target, and stays the link it was; a dangling one names the
  // place of the new container.
  std::optional<platform::NativePath> nativePath = givenPath ? platform::FinalTarget(*givenPath) : std::nullopt;
  if (!nativePath) return Outcome::OpenFailed;
  return Pack(containerPath, *nativePath, sourceFolder, addList, flags, progress);
}

template Outcome PackEntries(const char*, const char*, const char*, int, wcx::tProcessDataProc);
template Outcome PackEntries(const platform::WideChar*, const platform::WideChar*, const platform::WideChar*, int,
                             wcx::tProcessDataProcW);

}  // namespace zeb
