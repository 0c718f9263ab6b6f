#include "editing/packing.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <vector>

#include "container/catalog.h"
#include "container/positioned_io.h"
#include "editing/candidate.h"
#include "editing/host_list.h"
#include "editing/name_match.h"
#include "editing/replace.h"
#include "plugin/archive_state.h"
#include "plugin/copy_range.h"
#include "plugin/wcx_interface.h"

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
int ReadExisting(const CharT* containerPath, const platform::NativePath& nativePath, Existing<CharT>& existing) {
  existing.File = platform::UniqueFile(platform::OpenForReading(nativePath));
  if (!existing.File) {
    // A file that is there but will not open must not be replaced by the new images alone.
    if (platform::ReadAttributes(nativePath)) return wcx::E_EOPEN;
    std::basic_string_view<CharT> path(containerPath);
    std::optional<size_t> dot = ExtensionPart(path);
    const CharT cur[] = {CharT('.'), CharT('C'), CharT('U'), CharT('R'), 0};
    bool cursor = dot && CompareNoCase(path.data() + *dot, cur) == 0;
    existing.Type = cursor ? ContainerType::Cursor : ContainerType::Icon;
    return wcx::E_SUCCESS;
  }
  uint8_t head[kContainerHeadBytes] = {};
  if (!ReadAt(existing.File.Get(), head, 0, sizeof head)) return wcx::E_EREAD;
  existing.Type = IsIconContainerHeader(head);
  if (existing.Type == ContainerType::None) return wcx::E_UNKNOWN_FORMAT;
  std::optional<uint32_t> attributes = platform::ReadAttributes(nativePath);
  if (!attributes) return wcx::E_EREAD;
  existing.Attributes = *attributes;
  if (!BuildCatalog<CharT>(head, existing.File.Get(), EntryNameBase(containerPath), existing.Type, existing.Images))
    return wcx::E_EWRITE;
  return wcx::E_SUCCESS;
}

// An image to write: an existing one (Candidate null) or a packed file.
template <class CharT>
struct Placed {
  IconDirEntry Dir;
  ImageKey Key;
  const Candidate<CharT>* Source;
};

template <class CharT>
int CopyImage(const Placed<CharT>& image, platform::FileHandle container, platform::FileHandle data, uint32_t offset) {
  auto progress = HostText<CharT>::ProgressOf(TheArchive);
  int64_t copied;
  if (image.Source == nullptr) {
    copied = CopyRange<CharT>(container, data, image.Dir.ImageOffset, offset, image.Dir.BytesInRes, progress, nullptr,
                              false);
  } else {
    // The file is read again now; one that changed since it was examined fails here.
    platform::UniqueFile source(platform::OpenForReading(image.Source->NativePath));
    if (!source) return wcx::E_EWRITE;
    copied = CopyRange<CharT>(source.Get(), data, kContainerHeadBytes, offset, image.Dir.BytesInRes, progress,
                              image.Source->Path.c_str(), true);
  }
  if (copied == kCopyCancelled) return wcx::E_EABORTED;
  return copied == image.Dir.BytesInRes ? wcx::E_SUCCESS : wcx::E_EWRITE;
}

template <class CharT>
bool DeleteListedFiles(const std::vector<Candidate<CharT>>& packed) {
  for (const Candidate<CharT>& file : packed) {
    if (!platform::RemoveFile(file.NativePath)) return false;
  }
  return true;
}

template <class CharT>
int Pack(const CharT* containerPath, const platform::NativePath& nativePath, const CharT* sourceFolder,
         const CharT* addList, int flags) {
  Existing<CharT> existing;
  if (int result = ReadExisting(containerPath, nativePath, existing); result != wcx::E_SUCCESS) return result;

  char separator = platform::kSeparator;
  if (CountFileNames(addList, separator) == 0) return wcx::E_NO_FILES;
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
  if (candidates.empty()) return wcx::E_NO_FILES;

  // Existing images in catalogue order, then the packed ones in list order; a stable sort
  // by descending key keeps equal keys, which only existing images share, in that order.
  std::vector<Placed<CharT>> images;
  images.reserve(existing.Images.Entries.size() + candidates.size());
  for (const ImageEntry& entry : existing.Images.Entries) {
    if (packedKeys.count(entry.Key) == 0) images.push_back({entry.Dir, entry.Key, nullptr});
  }
  for (const Candidate<CharT>& c : candidates) images.push_back({c.Dir, c.Key, &c});
  if (images.size() > kMostImages) return wcx::E_TOO_MANY_FILES;
  std::stable_sort(images.begin(), images.end(), [](const auto& a, const auto& b) { return a.Key > b.Key; });

  std::optional<TempFile> target = CreateTempBeside(nativePath, "ZEB1");
  if (!target) return wcx::E_ECREATE;
  platform::UniqueFile data = CreateScratchBeside(nativePath, "ZEB2");
  if (!data) return wcx::E_ECREATE;

  // The data goes to a file of its own first, and then behind the directory.
  uint32_t directoryEnd = uint32_t(IconDirHeader::kBytes + IconDirEntry::kBytes * images.size());
  std::vector<uint8_t> directory(IconDirEntry::kBytes * images.size());
  uint64_t dataSize = 0;
  for (size_t i = 0; i < images.size(); ++i) {
    IconDirEntry placed = images[i].Dir;
    if (directoryEnd + dataSize + placed.BytesInRes > UINT32_MAX) return wcx::E_EWRITE;
    if (int result = CopyImage(images[i], existing.File.Get(), data.Get(), uint32_t(dataSize));
        result != wcx::E_SUCCESS)
      return result;
    placed.ImageOffset = uint32_t(directoryEnd + dataSize);
    placed.Store(directory.data() + i * IconDirEntry::kBytes);
    dataSize += placed.BytesInRes;
  }
  uint8_t header[IconDirHeader::kBytes];
  IconDirHeader{0, static_cast<uint16_t>(existing.Type), static_cast<uint16_t>(images.size())}.Store(header);
  if (!WriteAt(target->Get(), header, 0, sizeof header) ||
      !WriteAt(target->Get(), directory.data(), IconDirHeader::kBytes, uint32_t(directory.size())))
    return wcx::E_EWRITE;
  int64_t copied = CopyRange<CharT>(data.Get(), target->Get(), 0, directoryEnd, uint32_t(dataSize),
                                    HostText<CharT>::ProgressOf(TheArchive), nullptr, false);
  if (copied == kCopyCancelled) return wcx::E_EABORTED;
  if (copied != int64_t(dataSize)) return wcx::E_EWRITE;

  existing.File.Reset();
  data.Reset();
  if (!target->ReplaceContainer(nativePath, existing.Attributes)) return wcx::E_EWRITE;
  if ((flags & wcx::PK_PACK_MOVE_FILES) != 0 && !DeleteListedFiles(candidates)) return wcx::E_EOPEN;
  return wcx::E_SUCCESS;
}

}  // namespace

template <class CharT>
int PackEntries(const CharT* containerPath, const CharT* sourceFolder, const CharT* addList, int flags) {
  std::optional<platform::NativePath> nativePath = platform::ToNativePath(containerPath);
  if (!nativePath) return wcx::E_EOPEN;
  try {
    return Pack(containerPath, *nativePath, sourceFolder, addList, flags);
  } catch (const std::bad_alloc&) {
    return wcx::E_EWRITE;
  }
}

template int PackEntries(const char*, const char*, const char*, int);
template int PackEntries(const platform::WideChar*, const platform::WideChar*, const platform::WideChar*, int);

}  // namespace zeb
