#include "editing/packing.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "container/catalog.h"
#include "container/copy_outcome.h"
#include "container/positioned_io.h"
#include "container/replace.h"
#include "editing/ani_writing.h"
#include "editing/bitmap_file.h"
#include "editing/candidate.h"
#include "editing/host_list.h"
#include "editing/name_match.h"
#include "wcx/host_progress.h"

namespace zeb {

namespace {

constexpr uint32_t kMostImages = 65535;

// The container as it stands before packing: its images, with their type, and attributes.
// A missing container is an empty one whose type comes from its extension.
template <class CharT>
struct Existing {
  platform::UniqueFile File;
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
    auto extensionIs = [&](char a, char b, char c) {
      const CharT extension[] = {CharT('.'), CharT(a), CharT(b), CharT(c), 0};
      return dot && CompareNoCase(path.data() + *dot, extension) == 0;
    };
    existing.Images.Type = extensionIs('C', 'U', 'R')   ? ContainerType::Cursor
                           : extensionIs('A', 'N', 'I') ? ContainerType::Animated
                                                        : ContainerType::Icon;
    existing.Attributes = platform::NewFileAttributes();
    if (existing.Images.Type == ContainerType::Animated) {
      AniHeader& header = existing.Images.Animation.Header;
      header.DisplayRate = kDefaultDisplayRate;
      header.Flags = AniHeader::kIconFrames;
      header.Planes = 1;
    }
    return Outcome::Done;
  }
  if (Outcome read = ReadCatalog<CharT>(existing.File.Get(), EntryNameBase(containerPath), existing.Images);
      read != Outcome::Done)
    return read;
  std::optional<uint32_t> attributes = platform::ReadAttributes(nativePath);
  if (!attributes) return Outcome::AttributesUnreadable;
  existing.Attributes = *attributes;
  return Outcome::Done;
}

// An image to write: an existing one (Source null) or one of a packed file's.
template <class CharT>
struct Placed {
  IconDirEntry Dir;  // as it is written, with its offset in the new container
  ImageKey Key;
  uint32_t From;  // where its data starts in the container or the packed file
  const Candidate<CharT>* Source;
  const BitmapLayout* Bitmap;  // a BMP file's, whose image is made from it
};

// The packed files' data is read again now; a file that changed since it was examined
// fails here. The file of the image before stays open, since a file's images mostly
// stay together.
template <class CharT>
class SourceFiles {
 public:
  platform::FileHandle Open(const Candidate<CharT>& candidate) {
    if (open_ != &candidate) {
      file_ = platform::UniqueFile(platform::OpenForReading(candidate.NativePath));
      open_ = file_ ? &candidate : nullptr;
    }
    return file_.Get();
  }
  void Close() {
    file_.Reset();
    open_ = nullptr;
  }

 private:
  const Candidate<CharT>* open_ = nullptr;
  platform::UniqueFile file_;
};

// Packed files are reported with their sizes, kept images with none: the host counts
// only the bytes it added.
template <class CharT>
Outcome CopyImage(const Placed<CharT>& image, platform::FileHandle container, platform::FileHandle target,
                  SourceFiles<CharT>& sources, wcx::ProgressProcOf<CharT> progress) {
  const IconDirEntry& dir = image.Dir;
  wcx::HostProgress<CharT> host(progress);
  if (image.Source == nullptr) {
    return OutcomeOf(CopyRange(container, target, image.From, dir.ImageOffset, dir.BytesInRes,
                               [&](uint32_t bytes) { return host.Kept(nullptr, bytes); }));
  }
  platform::FileHandle source = sources.Open(*image.Source);
  if (source == nullptr) return Outcome::PackedFileUnreadable;
  auto reports = [&](uint32_t bytes) { return host.Added(image.Source->Path.c_str(), bytes); };
  CopyResult copied;
  if (image.Bitmap != nullptr) {
    std::optional<uint64_t> size = platform::SizeOf(source);
    std::optional<std::vector<uint8_t>> dib =
        size ? MakeIconDib(*image.Bitmap, ByteSource::OfFile(source, *size)) : std::nullopt;
    if (!dib) return Outcome::PackedFileUnreadable;
    copied = WriteChunks(target, dir.ImageOffset, dib->data(), uint32_t(dib->size()), reports);
  } else {
    copied = CopyRange(source, target, image.From, dir.ImageOffset, dir.BytesInRes, reports);
  }
  bool readShort = copied == CopyResult::SourceEnded || copied == CopyResult::ReadFailed;
  return readShort ? Outcome::PackedFileUnreadable : OutcomeOf(copied);
}

// The files whose images were all packed; a file with an image left out stays.
template <class CharT>
bool DeletePackedFiles(const std::vector<Candidate<CharT>>& candidates, const std::vector<size_t>& leftOut) {
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (leftOut[i] == 0 && !platform::RemoveFile(candidates[i].NativePath)) return false;
  }
  return true;
}

// Nothing of the old container or the sources may be open when the new one replaces it;
// the files moved go only once it has.
template <class CharT>
Outcome ReplaceAndRemoveMoved(Existing<CharT>& existing, SourceFiles<CharT>& sources, TempFile& target,
                              const platform::NativePath& nativePath, int flags,
                              const std::vector<Candidate<CharT>>& packed, const std::vector<size_t>& leftOut) {
  existing.File.Reset();
  sources.Close();
  if (!target.ReplaceContainer(nativePath, existing.Attributes)) return Outcome::ReplaceFailed;
  if ((flags & wcx::PK_PACK_MOVE_FILES) != 0 && !DeletePackedFiles(packed, leftOut)) return Outcome::SourceNotRemoved;
  return Outcome::Done;
}

// A packed file as a frame: an icon or cursor file whole, or a PNG or BMP file made the
// one-image file of the animation's kind that packing it into a new container would make.
template <class CharT>
uint64_t FrameBytes(const Candidate<CharT>& file) {
  return file.Type != ContainerType::None ? file.Size : OneImageHeader::kBytes + file.Images.front().Dir.BytesInRes;
}

// Packing into an animated cursor: a file listed under a frame's name takes that frame's
// place and keeps its steps; every other one becomes a new last frame with a step of its own.
template <class CharT>
Outcome PackFrames(Existing<CharT>& existing, const platform::NativePath& nativePath, const CharT* sourceFolder,
                   const CharT* addList, int flags, wcx::ProgressProcOf<CharT> progress) {
  const Catalog<CharT>& catalog = existing.Images;
  size_t count = catalog.Entries.size();
  std::unordered_map<std::basic_string<CharT>, uint32_t> frameOfName;
  {
    CharT name[wcx::HostText<CharT>::kNameCapacity];
    for (size_t i = 0; i < count; ++i) {
      size_t length = catalog.EntryName(catalog.Entries[i], name, wcx::HostText<CharT>::kNameCapacity);
      frameOfName.emplace(ComparableName(std::basic_string_view<CharT>(name, length)), uint32_t(i));
    }
  }
  std::vector<Candidate<CharT>> packed;
  AniEdit edit;
  edit.Replaced.resize(count);
  std::basic_string<CharT> folder = sourceFolder != nullptr ? sourceFolder : std::basic_string<CharT>();
  ForEachListedName(addList, [&](std::basic_string_view<CharT> name) {
    if (NamesFolder(name, platform::kSeparator)) return true;
    std::optional<Candidate<CharT>> file =
        ExamineCandidate(folder + std::basic_string<CharT>(name), existing.File.Get());
    if (!file || FrameBytes(*file) > UINT32_MAX) return true;
    PackedFrame placed{uint32_t(packed.size()), uint32_t(FrameBytes(*file))};
    auto named = frameOfName.find(ComparableName(name));
    if (named == frameOfName.end()) {
      edit.Appended.push_back(placed);
    } else if (!edit.Replaced[named->second]) {
      edit.Replaced[named->second] = placed;
    } else {
      return true;  // of several files for one frame the first is packed
    }
    packed.push_back(std::move(*file));
    return true;
  });
  if (packed.empty()) return Outcome::NoFiles;
  if (count + edit.Appended.size() > kMostAniFrames) return Outcome::TooManyImages;
  AniLayout& layout = existing.Images.Animation;
  if (count == 0 && layout.Chunks.empty()) {
    const CandidateImage& first = packed[edit.Appended.front().Source].Images.front();
    layout.Header.Width = KeyWidth(first.Key);
    layout.Header.Height = KeyHeight(first.Key);
    layout.Header.BitCount = first.BitCount;
  }
  std::optional<AniPlan> plan = PlanAniRewrite(layout, edit);
  if (!plan) return Outcome::TooLarge;

  // New frames made of pictures take the kind of the frames there are.
  ContainerType pictureKind =
      count != 0 && catalog.Entries[0].Kind == EntryKind::IconFrame ? ContainerType::Icon : ContainerType::Cursor;

  // Made now: once the container is replaced, nothing may fail for want of memory.
  const std::vector<size_t> noneLeftOut(packed.size(), 0);

  std::optional<TempFile> target = CreateTempBeside(nativePath, "ZEB1");
  if (!target) return Outcome::CreateFailed;
  SourceFiles<CharT> sources;
  wcx::HostProgress<CharT> host(progress);
  Outcome written = WriteAniPlan(*plan, target->Get(), [&](const AniPiece& piece, uint32_t at) {
    if (piece.Source == AniPiece::From::Container) {
      return OutcomeOf(CopyRange(existing.File.Get(), target->Get(), piece.Offset, at, piece.Size,
                                 [&](uint32_t bytes) { return host.Kept(nullptr, bytes); }));
    }
    const Candidate<CharT>& frame = packed[piece.Packed];
    if (frame.Type == ContainerType::None) {
      const CandidateImage& image = frame.Images.front();
      OneImageHeader header = OneImageHeader::For(pictureKind, EntryIn(image, pictureKind));
      uint8_t bytes[OneImageHeader::kBytes];
      header.Store(bytes);
      if (!WriteAt(target->Get(), bytes, at, sizeof bytes)) return Outcome::WriteShort;
      header.Dir.ImageOffset = at + uint32_t(sizeof bytes);
      const BitmapLayout* bitmap = image.Bitmap ? &*image.Bitmap : nullptr;
      return CopyImage<CharT>({header.Dir, image.Key, image.Dir.ImageOffset, &frame, bitmap}, existing.File.Get(),
                              target->Get(), sources, progress);
    }
    // The file is read again now; one that changed since it was examined fails here.
    platform::FileHandle source = sources.Open(frame);
    if (source == nullptr) return Outcome::PackedFileUnreadable;
    CopyResult copied = CopyRange(source, target->Get(), 0, at, piece.Size,
                                  [&](uint32_t bytes) { return host.Added(frame.Path.c_str(), bytes); });
    if (copied == CopyResult::SourceEnded || copied == CopyResult::ReadFailed ||
        (copied == CopyResult::Copied && platform::SizeOf(source) != uint64_t(piece.Size)))
      return Outcome::PackedFileUnreadable;
    return OutcomeOf(copied);
  });
  if (written != Outcome::Done) return written;
  return ReplaceAndRemoveMoved(existing, sources, *target, nativePath, flags, packed, noneLeftOut);
}

template <class CharT>
Outcome Pack(const CharT* containerPath, const platform::NativePath& nativePath, const CharT* sourceFolder,
             const CharT* addList, int flags, wcx::ProgressProcOf<CharT> progress) {
  Existing<CharT> existing;
  if (Outcome read = ReadExisting(containerPath, nativePath, existing); read != Outcome::Done) return read;

  char separator = platform::kSeparator;
  if (CountFileNames(addList, separator) == 0) return Outcome::NoFiles;
  if (existing.Images.Type == ContainerType::Animated)
    return PackFrames(existing, nativePath, sourceFolder, addList, flags, progress);
  std::vector<Candidate<CharT>> candidates;
  std::basic_string<CharT> folder = sourceFolder != nullptr ? sourceFolder : std::basic_string<CharT>();
  ForEachListedName(addList, [&](std::basic_string_view<CharT> name) {
    if (NamesFolder(name, separator)) return true;
    std::optional<Candidate<CharT>> candidate =
        ExamineCandidate(folder + std::basic_string<CharT>(name), existing.File.Get());
    if (candidate) candidates.push_back(std::move(*candidate));
    return true;
  });

  // Of several images with one key, from one file or several, the first in list order
  // is packed.
  std::unordered_set<ImageKey> packedKeys;
  std::vector<size_t> leftOut(candidates.size(), 0);
  std::vector<Placed<CharT>> added;
  for (size_t i = 0; i < candidates.size(); ++i) {
    for (const CandidateImage& image : candidates[i].Images) {
      if (!packedKeys.insert(image.Key).second) {
        ++leftOut[i];
        continue;
      }
      const BitmapLayout* bitmap = image.Bitmap ? &*image.Bitmap : nullptr;
      added.push_back({EntryIn(image, existing.Images.Type), image.Key, image.Dir.ImageOffset, &candidates[i], bitmap});
    }
  }
  if (added.empty()) return Outcome::NoFiles;

  // Existing images in catalogue order, then the packed ones in list order; a stable sort
  // by descending key keeps equal keys, which only existing images share, in that order.
  std::vector<Placed<CharT>> images;
  images.reserve(existing.Images.Entries.size() + added.size());
  for (const ImageEntry& entry : existing.Images.Entries) {
    if (packedKeys.count(entry.Key) == 0)
      images.push_back({entry.Dir, entry.Key, entry.Dir.ImageOffset, nullptr, nullptr});
  }
  images.insert(images.end(), added.begin(), added.end());
  if (images.size() > kMostImages) return Outcome::TooManyImages;
  std::stable_sort(images.begin(), images.end(), [](const auto& a, const auto& b) { return a.Key > b.Key; });

  // Every size is known before any data moves: the directory goes first and each image
  // straight to its place behind it, so the new container is written once.
  uint64_t end = IconDirHeader::kBytes + IconDirEntry::kBytes * images.size();
  std::vector<uint8_t> header(end);
  IconDirHeader{0, static_cast<uint16_t>(existing.Images.Type), static_cast<uint16_t>(images.size())}.Store(
      header.data());
  for (size_t i = 0; i < images.size(); ++i) {
    if (end + images[i].Dir.BytesInRes > UINT32_MAX)
      return images[i].Source ? Outcome::TooLarge
                              : OversizeOutcome(existing.File.Get(), images[i].From, images[i].Dir.BytesInRes);
    images[i].Dir.ImageOffset = uint32_t(end);
    images[i].Dir.Store(header.data() + IconDirHeader::kBytes + i * IconDirEntry::kBytes);
    end += images[i].Dir.BytesInRes;
  }

  std::optional<TempFile> target = CreateTempBeside(nativePath, "ZEB1");
  if (!target) return Outcome::CreateFailed;
  if (!WriteAt(target->Get(), header.data(), 0, uint32_t(header.size()))) return Outcome::WriteShort;
  SourceFiles<CharT> sources;
  for (const Placed<CharT>& image : images) {
    if (Outcome copied = CopyImage(image, existing.File.Get(), target->Get(), sources, progress);
        copied != Outcome::Done)
      return copied;
  }
  return ReplaceAndRemoveMoved(existing, sources, *target, nativePath, flags, candidates, leftOut);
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
