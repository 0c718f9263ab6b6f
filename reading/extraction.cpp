#include "reading/extraction.h"

#include <string>
#include <vector>

#include "container/ani_loading.h"
#include "container/copy_outcome.h"
#include "container/dib_png.h"
#include "container/image_check.h"
#include "io/positioned_io.h"
#include "io/replace.h"
#include "wcx/host_progress.h"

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

// Whether `path` is the container being read, which must not be replaced under it. One
// that cannot be told apart is taken to be it.
bool IsTheContainer(platform::FileHandle container, const platform::NativePath& path) {
  platform::UniqueFile other(platform::OpenForReading(path));
  if (!other) return false;  // then it can't be the open container either
  std::optional<bool> same = platform::SameFile(container, other.Get());
  return !same || *same;
}

// A program's group that cannot be rebuilt, or animated resource that is not all in the
// file: it leaves no file.
template <class CharT>
bool IsUnreadableResource(const Catalog<CharT>& catalog, const ImageEntry& entry) {
  bool whole = IsGroup(entry.Kind) || entry.Kind == EntryKind::AnimatedResource;
  return whole && catalog.Groups[entry.Group].State == GroupState::Damaged;
}

// A program's group as the icon or cursor file it is rebuilt into: its directory, then
// its images back to back.
Outcome WriteGroupFile(platform::FileHandle container, platform::FileHandle destination, const GroupFilePlan& file,
                       CopySink sink) {
  CopyResult written = WriteChunks(destination, 0, file.Directory.data(), uint32_t(file.Directory.size()), sink);
  uint32_t position = uint32_t(file.Directory.size());
  for (const FileSpan& image : file.Images) {
    if (written != CopyResult::Copied) break;
    written = CopyRange(container, destination, image.Offset, position, image.Size, sink);
    position += image.Size;
  }
  return OutcomeOf(written);
}

// Converts a DIB image into a PNG file, handing the file to `take` piece by piece as it
// is made. An image the check calls damaged, or one with no pixels to convert, is
// ImageDamaged; a result `take` gives other than Copied ends it.
Outcome ConvertToPng(platform::FileHandle container, const ImageEntry& entry,
                     FunctionRef<CopyResult(const uint8_t* bytes, size_t count)> take) {
  std::optional<uint64_t> size = platform::SizeOf(container);
  if (!size) return Outcome::ReadFailed;
  DibPng png;
  switch (png.Open(ByteSource::OfFile(container, *size), entry.Dir.ImageOffset, entry.Dir.BytesInRes)) {
    case DibPixelsFault::None:
      break;
    case DibPixelsFault::ReadFailed:
      return Outcome::ReadFailed;
    default:
      return Outcome::ImageDamaged;
  }
  const uint8_t* bytes = nullptr;
  size_t count = 0;
  for (DibPng::Step step; (step = png.Next(bytes, count)) != DibPng::Step::End;) {
    if (step == DibPng::Step::ReadFailed) return Outcome::ReadFailed;
    if (CopyResult taken = take(bytes, count); taken != CopyResult::Copied) return OutcomeOf(taken);
  }
  return Outcome::Done;
}

Outcome WritePng(platform::FileHandle container, platform::FileHandle destination, const ImageEntry& entry,
                 CopySink sink) {
  uint64_t at = 0;
  return ConvertToPng(container, entry, [&](const uint8_t* bytes, size_t count) {
    // Writes are placed by 32-bit positions: a PNG file past 4 GiB, which only an image
    // of nearly that size could make, is refused as a write that fell short.
    if (count > UINT32_MAX || at > UINT32_MAX - count) return CopyResult::WriteShort;
    CopyResult written = WriteChunks(destination, uint32_t(at), bytes, uint32_t(count), sink);
    at += count;
    return written;
  });
}

// Writes the entry's file; the destination is removed by the caller on failure.
template <class CharT>
Outcome WriteEntry(platform::FileHandle container, platform::FileHandle destination, const Catalog<CharT>& catalog,
                   const ListedEntry& listed, CopySink sink) {
  const ImageEntry& entry = listed.Image;
  if (listed.AsPng && !IsPng(entry.Kind)) return WritePng(container, destination, entry, sink);
  if (IsGroup(entry.Kind)) return WriteGroupFile(container, destination, catalog.GroupFile(entry), sink);
  uint32_t dataPosition = 0;
  if (!IsStoredWhole(entry.Kind)) {
    ContainerType type = entry.Kind == EntryKind::CursorDib ? ContainerType::Cursor : ContainerType::Icon;
    uint8_t header[OneImageHeader::kBytes];
    OneImageHeader::For(type, entry.Dir).Store(header);
    if (!WriteAt(destination, header, 0, sizeof header)) return Outcome::WriteShort;
    dataPosition = sizeof header;
  }
  return OutcomeOf(CopyRange(container, destination, entry.Dir.ImageOffset, dataPosition, entry.Dir.BytesInRes, sink));
}

// Reads the image through the check, reporting as its extraction would: under the name
// the host gave, or the entry's own when it gave none.
template <class CharT>
Outcome TestEntry(platform::FileHandle container, const Catalog<CharT>& catalog, const ListedEntry& listed,
                  const CharT* destPath, const CharT* destName, wcx::ProgressProcOf<CharT> progress) {
  const ImageEntry& entry = listed.Image;
  std::basic_string<CharT> name;
  if (destName != nullptr) {
    name = JoinDestination(destPath, destName);
  } else {
    name.resize(wcx::HostText<CharT>::kNameCapacity);
    name.resize(catalog.EntryName(listed, name.data(), name.size()));
  }
  wcx::HostProgress<CharT> host(progress);
  auto report = [&](uint32_t bytes) { return host.Added(name.c_str(), bytes); };
  // A conversion is tested by making the PNG file, which goes nowhere.
  if (listed.AsPng && !IsPng(entry.Kind)) {
    return ConvertToPng(container, entry, [&](const uint8_t*, size_t count) {
      return report(uint32_t(count)) ? CopyResult::Copied : CopyResult::Cancelled;
    });
  }
  // A file the system does not load has no sound frame; a group that lacks images is no
  // sound file, though what it has can be copied out.
  if (IsFrame(entry.Kind) && catalog.Unloadable) return Outcome::ImageDamaged;
  if (IsGroup(entry.Kind) && catalog.Groups[entry.Group].State != GroupState::Sound) return Outcome::ImageDamaged;
  std::optional<uint64_t> size = platform::SizeOf(container);
  if (!size) return Outcome::ReadFailed;
  ByteSource file = ByteSource::OfFile(container, *size);
  if (IsFrame(entry.Kind) || entry.Kind == EntryKind::AnimatedResource) {
    // A frame is a whole icon or cursor file, an animated resource a whole animated
    // cursor, checked once it is all read.
    std::vector<uint8_t> whole;
    whole.reserve(entry.Dir.BytesInRes);
    CopyResult read = ReadRange(
        file, entry.Dir.ImageOffset, entry.Dir.BytesInRes,
        [&](const uint8_t* bytes, uint32_t count) { whole.insert(whole.end(), bytes, bytes + count); }, report);
    if (read != CopyResult::Copied) return OutcomeOf(read);
    bool sound =
        IsFrame(entry.Kind) ? IsSoundIconFile(whole.data(), whole.size()) : IsSoundAniFile(whole.data(), whole.size());
    return sound ? Outcome::Done : Outcome::ImageDamaged;
  }
  // A group's directory is made anew; its images are what can be damaged.
  std::vector<FileSpan> images = {{entry.Dir.ImageOffset, entry.Dir.BytesInRes}};
  if (IsGroup(entry.Kind)) images = catalog.GroupFile(entry).Images;
  for (const FileSpan& image : images) {
    ImageCheck check(image.Size);
    CopyResult read = ReadRange(
        file, image.Offset, image.Size, [&](const uint8_t* bytes, uint32_t count) { check.Feed(bytes, count); },
        report);
    if (read != CopyResult::Copied) return OutcomeOf(read);
    if (check.Finish() != ImageFault::None) return Outcome::ImageDamaged;
  }
  return Outcome::Done;
}

}  // namespace

template <class CharT>
Outcome ExtractEntry(ArchiveState& state, int operation, const CharT* destPath, const CharT* destName,
                     wcx::ProgressProcOf<CharT> progress) {
  if (operation == wcx::PK_SKIP) return Outcome::Done;
  const Catalog<CharT>& catalog = CatalogOf<CharT>(state);
  uint32_t index = state.ReadIndex.load(std::memory_order_relaxed);
  if (index == 0 || index > catalog.ListedCount()) return Outcome::NothingHandedOut;
  ListedEntry entry = catalog.Listed(index - 1);
  if (operation == wcx::PK_TEST) return TestEntry(state.File.Get(), catalog, entry, destPath, destName, progress);
  if (destName == nullptr) return Outcome::CreateFailed;
  if (IsUnreadableResource(catalog, entry.Image)) return Outcome::ImageMissing;

  std::basic_string<CharT> target = JoinDestination(destPath, destName);
  std::optional<platform::NativePath> givenTarget = platform::ToNativePath(target.c_str());
  // A link gets the image in the file it points at, as cp does, and stays the link it was.
  std::optional<platform::NativePath> nativeTarget = givenTarget ? platform::FinalTarget(*givenTarget) : std::nullopt;
  if (!nativeTarget) return Outcome::CreateFailed;
  // A file that is there keeps its owner and mode, as one written into would.
  std::optional<uint32_t> attributes;
  switch (platform::KindOf(*nativeTarget)) {
    case platform::PathKind::Missing:
      attributes = platform::NewFileAttributes();
      break;
    case platform::PathKind::File:
      if (!IsTheContainer(state.File.Get(), *nativeTarget)) attributes = platform::ReadAttributes(*nativeTarget);
      break;
    case platform::PathKind::ReadOnlyFile:
    case platform::PathKind::Other:
      break;
  }
  if (!attributes) return Outcome::CreateFailed;

  // The image goes to a file of its own and takes the target's place only when complete,
  // so a failed or cancelled copy leaves the old file as it was.
  std::optional<TempFile> temp = CreateTempBeside(*nativeTarget, "ZEB_");
  if (!temp) return Outcome::CreateFailed;
  wcx::HostProgress<CharT> host(progress);
  Outcome outcome = WriteEntry(state.File.Get(), temp->Get(), catalog, entry,
                               [&](uint32_t bytes) { return host.Added(target.c_str(), bytes); });
  if (outcome != Outcome::Done) return outcome;
  // The copy keeps the container's dates (when they could be read); a file system that
  // refuses them is no reason to fail.
  if (state.Times.LastWrite != 0) platform::WriteTimes(temp->Get(), state.Times);
  return temp->Replace(*nativeTarget, *attributes) ? Outcome::Done : Outcome::ReplaceFailed;
}

template Outcome ExtractEntry(ArchiveState&, int, const char*, const char*, wcx::tProcessDataProc);
template Outcome ExtractEntry(ArchiveState&, int, const platform::WideChar*, const platform::WideChar*,
                              wcx::tProcessDataProcW);

}  // namespace zeb
