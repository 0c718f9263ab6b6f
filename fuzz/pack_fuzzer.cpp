// Packs one or two arbitrary files (icons, cursors, PNG or BMP files, or anything) into an arbitrary container (or into
// a new one), with the host's list forms: a folder entry, a repeated name, the container itself, a missing file. A
// failed pack must leave the container and the files as they were; a successful one a container made of old images and
// packed files only.
//
// Input: two option bytes, cancel choice, fault choice, the first file's length (16 bits)
// and bytes, the second's, then the container's bytes.
#include <algorithm>

#include "container/image_entry.h"
#include "editing/candidate_image.h"
#include "exports/exports.h"
#include "fuzz/harness.h"
#include "tests/plugin_driver.h"

namespace {

using namespace zeb;
using namespace zeb::fuzz;
using platform::WideChar;

enum Option : uint8_t {
  kWide = 1,
  kExists = 2,
  kCursorName = 4,
  kMove = 8,
  kSecond = 16,
  kFolderEntry = 32,
  kListContainer = 64,
  kListMissing = 128,
};

enum Option2 : uint8_t {
  kTwice = 1,
  kSecondReadOnly = 2,
  kContainerReadOnly = 4,
  kNoSourceFolder = 8,
  kNoExtension = 16,
  kSavePaths = 32,
  kSubPath = 64,
  kContainerIsFolder = 128,
};

struct Source {
  fs::path Path;
  Bytes Data;
};

template <class CharT>
int Pack(const fs::path& container, const std::string& sourceFolder, bool noSourceFolder, bool subPath,
         const std::vector<std::basic_string<CharT>>& names, int flags) {
  std::basic_string<CharT> path = TextOf<CharT>(container.string()), folder = TextOf<CharT>(sourceFolder),
                           sub = TextOf<CharT>("sub"), list = HostList(names);
  CharT* folderArg = noSourceFolder ? nullptr : folder.data();
  CharT* subArg = subPath ? sub.data() : nullptr;
  if constexpr (sizeof(CharT) == 1) {
    return PackFiles(path.data(), subArg, folderArg, list.data(), flags);
  } else {
    return PackFilesW(path.data(), subArg, folderArg, list.data(), flags);
  }
}

// What the pack may take of a file: its images as read from its bytes in memory.
std::optional<std::vector<CandidateImage>> ImagesOfFile(const Bytes& file) {
  return ReadCandidateImages(ByteSource::OfMemory(file.data(), file.size()));
}

// The data a packed image of the file carries.
Bytes DataOf(const Bytes& file, const CandidateImage& image) {
  if (!image.Bitmap) return Slice(file, image.Dir.ImageOffset, image.Dir.BytesInRes);
  return MakeIconDib(*image.Bitmap, ByteSource::OfMemory(file.data(), file.size())).value_or(Bytes());
}

bool SameImage(const IconDirEntry& dir, const Bytes& data, const IconDirEntry& other, const Bytes& otherData) {
  return dir.Opaque0 == other.Opaque0 && dir.Opaque1 == other.Opaque1 && data == otherData;
}

// Whether the image at `dir` with `data` is one of the file's, as a container of `type`
// holds it.
bool IsImageOf(const IconDirEntry& dir, const Bytes& data, const Source& source, ContainerType type) {
  std::optional<std::vector<CandidateImage>> images = ImagesOfFile(source.Data);
  for (const CandidateImage& image : images.value_or(std::vector<CandidateImage>())) {
    if (SameImage(dir, data, EntryIn(image, type), DataOf(source.Data, image))) return true;
  }
  return false;
}

// Whether one of the container's images is one of the file's.
bool HoldsImageOf(const Bytes& container, const Source& source) {
  if (TypeOf(container) == ContainerType::None) return false;
  for (size_t i = 0; i < LoadLe16(container.data() + 4); ++i) {
    IconDirEntry dir = DirEntryOf(container, i);
    if (IsImageOf(dir, Slice(container, dir.ImageOffset, dir.BytesInRes), source, TypeOf(container))) return true;
  }
  return false;
}

// The key of an image whose first 44 bytes are its own; none for a shorter one, whose
// key depends on the bytes after it.
std::optional<ImageKey> OwnKey(const IconDirEntry& dir, const Bytes& data) {
  if (data.size() < kImageHeadBytes) return std::nullopt;
  uint8_t head[kImageHeadBytes];
  std::copy(data.begin(), data.begin() + kImageHeadBytes, head);
  uint32_t ordinal = 0;
  return DescribeImage(dir, head, ContainerType::Icon, ordinal).Key;
}

// The new container: the expected type, its images back to back after the directory,
// each of them an old image or a packed file's, in descending key order, and no old
// image beside the packed one that has its key.
void CheckPacked(const Bytes& after, const std::optional<Bytes>& before, ContainerType type,
                 const std::vector<Source>& sources) {
  Require(after.size() >= IconDirHeader::kBytes, "the packed container has no header");
  IconDirHeader header = IconDirHeader::Load(after.data());
  Require(header.Reserved == 0 && header.Type == uint16_t(type), "the packed container has the wrong type");
  size_t most = before ? LoadLe16(before->data() + 4) : 0;
  for (const Source& s : sources) most += ImagesOfFile(s.Data).value_or(std::vector<CandidateImage>()).size();
  Require(header.Count >= 1 && header.Count <= most, "the packed container has a wrong count");
  size_t oldCount = before ? LoadLe16(before->data() + 4) : 0;
  uint64_t at = IconDirHeader::kBytes + uint64_t(IconDirEntry::kBytes) * header.Count;
  Require(after.size() >= at, "the packed directory is cut short");
  std::vector<ImageKey> keys, packedKeys;
  for (size_t j = 0; j < header.Count; ++j) {
    IconDirEntry placed = DirEntryOf(after, j);
    Require(placed.ImageOffset == at, "the packed images do not follow one another");
    Bytes data = Slice(after, placed.ImageOffset, placed.BytesInRes);
    Require(data.size() == placed.BytesInRes, "a packed image runs past the end");
    bool old = false, packed = false;
    for (size_t i = 0; i < oldCount && !old; ++i) {
      IconDirEntry dir = DirEntryOf(*before, i);
      old = dir.BytesInRes == placed.BytesInRes &&
            SameImage(placed, data, dir, Slice(*before, dir.ImageOffset, dir.BytesInRes));
    }
    for (const Source& s : sources) packed = packed || (!old && IsImageOf(placed, data, s, type));
    Require(old || packed, "a packed image is neither an old image nor a packed file's");
    if (std::optional<ImageKey> key = OwnKey(placed, data)) {
      Require(keys.empty() || keys.back() >= *key, "the packed images are not in descending key order");
      keys.push_back(*key);
      if (packed) packedKeys.push_back(*key);
    }
    at += placed.BytesInRes;
  }
  Require(after.size() == at, "the packed container has bytes after its images");
  for (ImageKey key : packedKeys) {
    Require(std::count(keys.begin(), keys.end(), key) == 1, "an image was kept beside the packed one of its key");
  }
}

// Whether one of the files has every image packed, which moving deletes: all its keys
// its own and none taken by a file before it.
bool AnyWhollyPacked(const std::vector<Source>& sources) {
  std::vector<ImageKey> taken;
  for (const Source& s : sources) {
    std::optional<std::vector<CandidateImage>> images = ImagesOfFile(s.Data);
    if (!images) continue;
    bool whole = true;
    for (const CandidateImage& image : *images) {
      whole = whole && std::find(taken.begin(), taken.end(), image.Key) == taken.end();
      taken.push_back(image.Key);
    }
    if (whole) return true;
  }
  return false;
}

template <class CharT>
void Run(uint8_t options, uint8_t options2, uint8_t cancel, uint8_t fault, const Bytes& first, const Bytes& second,
         const Bytes& container) {
  const fs::path& folder = FreshScratch();
  std::string containerName = (options2 & kNoExtension) ? "art" : (options & kCursorName) ? "art.Cur" : "art.ico";
  fs::path path = folder / containerName;
  if (options2 & kContainerIsFolder) {
    fs::create_directory(path);
  } else if (options & kExists) {
    test::WriteBytes(path, container);
    if (options2 & kContainerReadOnly) fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  }
  std::optional<Bytes> before = ReadIfThere(path);
  std::optional<fs::perms> perms = PermsOf(path);

  fs::path sourceFolder = folder / "src";
  std::string prefix = (options & kFolderEntry) ? "sub/" : "";
  fs::create_directories(sourceFolder / prefix);
  std::vector<Source> sources = {{sourceFolder / (prefix + "one.ico"), first}};
  if (options & kSecond) sources.push_back({sourceFolder / (prefix + "two.cur"), second});
  for (const Source& s : sources) test::WriteBytes(s.Path, s.Data);
  if ((options & kSecond) && (options2 & kSecondReadOnly))
    fs::permissions(sources[1].Path, fs::perms::owner_read | fs::perms::group_read);

  bool noSourceFolder = (options2 & kNoSourceFolder) != 0;
  std::string listedFolder = noSourceFolder ? sourceFolder.string() + "/" : "";
  std::vector<std::basic_string<CharT>> names;
  if (options & kFolderEntry) names.push_back(TextOf<CharT>(listedFolder + prefix));
  names.push_back(TextOf<CharT>(listedFolder + prefix + "one.ico"));
  if (options2 & kTwice) names.push_back(names.back());
  if (options & kSecond) names.push_back(TextOf<CharT>(listedFolder + prefix + "two.cur"));
  if (options & kListContainer) names.push_back(TextOf<CharT>(listedFolder + "../" + containerName));
  if (options & kListMissing) names.push_back(TextOf<CharT>(listedFolder + "missing.ico"));
  int flags =
      ((options & kMove) ? wcx::PK_PACK_MOVE_FILES : 0) | ((options2 & kSavePaths) ? wcx::PK_PACK_SAVE_PATHS : 0);

  InstallProgress(cancel);
  ArmFault(fault);
  int result = Pack<CharT>(path, sourceFolder.string() + "/", noSourceFolder, (options2 & kSubPath) != 0, names, flags);
  FaultReport report = DisarmFault();

  Require(result == wcx::E_SUCCESS || result == wcx::E_UNKNOWN_FORMAT || result == wcx::E_EOPEN ||
              result == wcx::E_ECREATE || result == wcx::E_EREAD || result == wcx::E_EWRITE ||
              result == wcx::E_BAD_DATA || result == wcx::E_EABORTED || result == wcx::E_NO_FILES ||
              result == wcx::E_TOO_MANY_FILES,
          "PackFiles gave a code outside its set");
  bool cancelled = CancelledSince(0);
  Require(cancelled == (result == wcx::E_EABORTED), "cancelling and E_EABORTED do not go together");
  RequireCleanAfterCall(folder, report);

  bool isFolder = (options2 & kContainerIsFolder) != 0;
  Require(fs::is_directory(path) == isFolder, "the container's path changed its kind");
  std::optional<Bytes> after = ReadIfThere(path);
  ContainerType type = before                       ? TypeOf(*before)
                       : containerName == "art.Cur" ? ContainerType::Cursor
                                                    : ContainerType::Icon;
  bool replaced = after != before;
  bool sourcesMayGo = (options & kMove) && (result == wcx::E_SUCCESS || result == wcx::E_EOPEN);
  if (result == wcx::E_SUCCESS || (replaced && sourcesMayGo)) {
    Require(after.has_value(), "a successful pack left no container");
    CheckPacked(*after, before, type, sources);
  } else {
    Require(!replaced, "a failed pack changed the container");
  }
  if (!report.Injected && after) {
    fs::perms expected =
        before ? *perms
               : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    Require(PermsOf(path) == expected, "the container's attributes changed");
  }
  bool anyGone = false;
  for (const Source& s : sources) {
    std::optional<Bytes> now = ReadIfThere(s.Path);
    Require(!now || *now == s.Data, "a listed file changed");
    if (now) continue;
    anyGone = true;
    // The new container may equal the old one: a file packed over its own image.
    Require(sourcesMayGo && after && HoldsImageOf(*after, s), "a listed file was deleted without being packed");
  }
  Require(!(options & kMove) || result != wcx::E_SUCCESS || anyGone || !AnyWhollyPacked(sources),
          "moving left every packed file in place");
  if (report.Injected || cancelled) return;

  // What the bytes alone decide.
  if (isFolder) {
    Require(result == wcx::E_EOPEN, "a folder as the container did not give E_EOPEN");
    return;
  }
  if (before) {
    if (before->size() < kContainerHeadBytes) {
      Require(result == wcx::E_EREAD, "a short container did not give E_EREAD");
      return;
    }
    if (TypeOf(*before) == ContainerType::None) {
      Require(result == wcx::E_UNKNOWN_FORMAT, "a file that is no container did not give E_UNKNOWN_FORMAT");
      return;
    }
    if (ExpectedOpenResult(*before) != wcx::E_SUCCESS) {
      Require(result == wcx::E_BAD_DATA, "a container without a catalogue did not give E_BAD_DATA");
      return;
    }
  }
  bool anyTakeable = false;
  for (const Source& s : sources) anyTakeable = anyTakeable || ImagesOfFile(s.Data).has_value();
  Require(anyTakeable || result == wcx::E_NO_FILES, "a pack of nothing packable did not give E_NO_FILES");
  bool oldInRange = true;
  for (size_t i = 0; before && i < LoadLe16(before->data() + 4); ++i) {
    IconDirEntry dir = DirEntryOf(*before, i);
    oldInRange = oldInRange && InRange(*before, dir.ImageOffset, dir.BytesInRes);
  }
  bool secondBlocksMove = (options & kMove) && (options & kSecond) && (options2 & kSecondReadOnly);
  if (ImagesOfFile(first) && oldInRange && !secondBlocksMove) Require(result == wcx::E_SUCCESS, "a sound pack failed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  InputReader input(data, size);
  uint8_t options = input.Byte();
  uint8_t options2 = input.Byte();
  uint8_t cancel = input.Byte();
  uint8_t fault = input.Byte();
  Bytes first = input.Take(input.Le16());
  Bytes second = input.Take(input.Le16());
  Bytes container = input.Rest();
  // Animated cursors have a target of their own.
  if (IsAnimatedCursor(container)) return 0;
  if (options & kWide) {
    Run<WideChar>(options, options2, cancel, fault, first, second, container);
  } else {
    Run<char>(options, options2, cancel, fault, first, second, container);
  }
  return 0;
}
