#include "editing/packing.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "container/catalog.h"
#include "container/copy_range.h"
#include "container/positioned_io.h"
#include "editing/candidate.h"
#include "editing/host_list.h"
#include "editing/name_match.h"
#include "editing/replace.h"

namespace zeb {

namespace {

constexpr uint32_t kMostImages = 65535;

// The container as it stands before packing: its images, type and attributes. A missing
// container is an empty one whose type comes from its extension.
template <class CharT>
struct Existing {
  platform::UniqueFile File;
  ContainerType Type = ContainerType::Icon;
  uint32_t Attributes = 0;
  Catalog<CharT> Images;
};

template <class CharT>
Outcome ReadExisting(const CharT* containerPath, const platform::NativePath& nativePath, Existing<CharT>& existing) {
  existing.File = platform::UniqueFile(platform::OpenForReading(nativePath));
  if (!existing.File) {
    // A file that is there but will not open must not be replaced by the new images alone.
    if (platform::ReadAttributes(nativePath)) return Outcome::OpenFailed;
    std::basic_string_view<CharT> path(containerPath);
    std::optional<size_t> dot = ExtensionPart(path);
    const CharT cur[] = {CharT('.'), CharT('C'), CharT('U'), CharT('R'), 0};
    bool cursor = dot && CompareNoCase(path.data() + *dot, cur) == 0;
    existing.Type = cursor ? ContainerType::Cursor : ContainerType::Icon;
    return Outcome::Done;
  }
  uint8_t head[kContainerHeadBytes] = {};
  if (!ReadAt(existing.File.Get(), head, 0, sizeof head)) return Outcome::HeadUnreadable;
  existing.Type = IsIconContainerHeader(head);
  if (existing.Type == ContainerType::None) return Outcome::NotAContainer;
  std::optional<uint32_t> attributes = platform::ReadAttributes(nativePath);
  if (!attributes) return Outcome::AttributesUnreadable;
  existing.Attributes = *attributes;
  if (!BuildCatalog<CharT>(head, existing.File.Get(), EntryNameBase(containerPath), existing.Type, existing.Images))
    return Outcome::CatalogueUnreadable;
  return Outcome::Done;
}

// An image to write: an existing one (Candidate null) or a packed file.
template <class CharT>
struct Placed {
  IconDirEntry Dir;
  ImageKey Key;
  const Candidate<CharT>* Source;
};

// Packed files are reported with their sizes, kept images with none: the host counts
// only the bytes it added.
template <class CharT>
Outcome CopyImage(const Placed<CharT>& image, platform::FileHandle container, platform::FileHandle data,
                  uint32_t offset, wcx::ProgressProcOf<CharT> progress) {
  if (image.Source == nullptr) {
    return OutcomeOf(CopyRange<CharT>(container, data, image.Dir.ImageOffset, offset, image.Dir.BytesInRes,
                                      {progress, nullptr, SizeReport::Nothing}));
  }
  // The file is read again now; one that changed since it was examined fails here.
  platform::UniqueFile source(platform::OpenForReading(image.Source->NativePath));
  if (!source) return Outcome::PackedFileUnreadable;
  CopyResult copied = CopyRange<CharT>(source.Get(), data, kContainerHeadBytes, offset, image.Dir.BytesInRes,
                                       {progress, image.Source->Path.c_str(), SizeReport::ChunkBytes});
  return copied == CopyResult::ReadShort ? Outcome::PackedFileUnreadable : OutcomeOf(copied);
}

template <class CharT>
bool DeleteListedFiles(const std::vector<Candidate<CharT>>& packed) {
  for (const Candidate<CharT>& file : packed) {
    if (!platform::RemoveFile(file.NativePath)) return false;
  }
  return true;
}

template <class CharT>
Outcome Pack(const CharT* containerPath, const platform::NativePath& nativePath, const CharT* sourceFolder,
             const CharT* addList, int flags, wcx::ProgressProcOf<CharT> progress) {
  Existing<CharT> existing;
  if (Outcome read = ReadExisting(containerPath, nativePath, existing); read != Outcome::Done) return read;

  char separator = platform::kSeparator;
  if (CountFileNames(addList, separator) == 0) return Outcome::NoFiles;
  std::vector<Candidate<CharT>> candidates;
  std::unordered_set<ImageKey> packedKeys;
  std::basic_string<CharT> folder = sourceFolder != nullptr ? sourceFolder : std::basic_string<CharT>();
  ForEachListedName(addList, [&](std::basic_string_view<CharT> name) {
    if (NamesFolder(name, separator)) return true;
    std::optional<Candidate<CharT>> candidate =
        ExamineCandidate(folder + std::basic_string<CharT>(name), existing.File.Get());
    // Of several files with one key the first is packed.
    if (candidate && packedKeys.insert(candidate->Key).second) candidates.push_back(std::move(*candidate));
    return true;
  });
  if (candidates.empty()) return Outcome::NoFiles;

  // Existing images in catalogue order, then the packed ones in list order; a stable sort
  // by descending key keeps equal keys, which only existing images share, in that order.
  std::vector<Placed<CharT>> images;
  images.reserve(existing.Images.Entries.size() + candidates.size());
  for (const ImageEntry& entry : existing.Images.Entries) {
    if (packedKeys.count(entry.Key) == 0) images.push_back({entry.Dir, entry.Key, nullptr});
  }
  for (const Candidate<CharT>& c : candidates) images.push_back({c.Dir, c.Key, &c});
  if (images.size() > kMostImages) return Outcome::TooManyImages;
  std::stable_sort(images.begin(), images.end(), [](const auto& a, const auto& b) { return a.Key > b.Key; });

  std::optional<TempFile> target = CreateTempBeside(nativePath, "ZEB1");
  if (!target) return Outcome::CreateFailed;
  platform::UniqueFile data = CreateScratchBeside(nativePath, "ZEB2");
  if (!data) return Outcome::CreateFailed;

  // The data goes to a file of its own first, and then behind the directory.
  uint32_t directoryEnd = uint32_t(IconDirHeader::kBytes + IconDirEntry::kBytes * images.size());
  std::vector<uint8_t> directory(IconDirEntry::kBytes * images.size());
  uint64_t dataSize = 0;
  for (size_t i = 0; i < images.size(); ++i) {
    IconDirEntry placed = images[i].Dir;
    if (directoryEnd + dataSize + placed.BytesInRes > UINT32_MAX) return Outcome::TooLarge;
    if (Outcome copied = CopyImage(images[i], existing.File.Get(), data.Get(), uint32_t(dataSize), progress);
        copied != Outcome::Done)
      return copied;
    placed.ImageOffset = uint32_t(directoryEnd + dataSize);
    placed.Store(directory.data() + i * IconDirEntry::kBytes);
    dataSize += placed.BytesInRes;
  }
  uint8_t header[IconDirHeader::kBytes];
  IconDirHeader{0, static_cast<uint16_t>(existing.Type), static_cast<uint16_t>(images.size())}.Store(header);
  if (!WriteAt(target->Get(), header, 0, sizeof header) ||
      !WriteAt(target->Get(), directory.data(), IconDirHeader::kBytes, uint32_t(directory.size())))
    return Outcome::WriteShort;
  CopyResult copied = CopyRange<CharT>(data.Get(), target->Get(), 0, directoryEnd, uint32_t(dataSize),
                                       {progress, nullptr, SizeReport::Nothing});
  if (copied != CopyResult::Copied) return OutcomeOf(copied);

  existing.File.Reset();
  data.Reset();
  if (!target->ReplaceContainer(nativePath, existing.Attributes)) return Outcome::ReplaceFailed;
  if ((flags & wcx::PK_PACK_MOVE_FILES) != 0 && !DeleteListedFiles(candidates)) return Outcome::SourceNotRemoved;
  return Outcome::Done;
}

}  // namespace

template <class CharT>
Outcome PackEntries(const CharT* containerPath, const CharT* sourceFolder, const CharT* addList, int flags,
                    wcx::ProgressProcOf<CharT> progress) {
  std::optional<platform::NativePath> nativePath = platform::ToNativePath(containerPath);
  if (!nativePath) return Outcome::OpenFailed;
  return Pack(containerPath, *nativePath, sourceFolder, addList, flags, progress);
}

template Outcome PackEntries(const char*, const char*, const char*, int, wcx::tProcessDataProc);
template Outcome PackEntries(const platform::WideChar*, const platform::WideChar*, const platform::WideChar*, int,
                             wcx::tProcessDataProcW);

}  // namespace zeb
