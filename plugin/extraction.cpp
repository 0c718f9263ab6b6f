#include "plugin/extraction.h"

#include <new>
#include <string>

#include "container/positioned_io.h"
#include "plugin/copy_range.h"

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
int WriteEntry(platform::FileHandle container, platform::FileHandle destination, const ImageEntry& entry,
               const CharT* reportedName) {
  uint32_t dataPosition = 0;
  if (!IsPng(entry.Kind)) {
    ContainerType type = entry.Kind == EntryKind::CursorDib ? ContainerType::Cursor : ContainerType::Icon;
    uint8_t header[OneImageHeader::kBytes];
    OneImageHeader::For(type, entry.Dir).Store(header);
    if (!WriteAt(destination, header, 0, sizeof header)) return wcx::E_BAD_DATA;
    dataPosition = sizeof header;
  }
  int64_t copied = CopyRange<CharT>(container, destination, entry.Dir.ImageOffset, dataPosition, entry.Dir.BytesInRes,
                                    HostText<CharT>::ProgressOf(TheArchive), reportedName, true);
  if (copied == kCopyCancelled) return wcx::E_EABORTED;
  if (copied != entry.Dir.BytesInRes) return wcx::E_BAD_DATA;
  return wcx::E_SUCCESS;
}

}  // namespace

template <class CharT>
int ExtractEntry(wcx::Handle container, int operation, const CharT* destPath, const CharT* destName) {
  if (operation == wcx::PK_SKIP || operation == wcx::PK_TEST) return wcx::E_SUCCESS;
  const Catalog<CharT>& catalog = HostText<CharT>::CatalogOf(TheArchive);
  uint32_t index = TheArchive.ReadIndex;
  // Nothing handed out since the open: there is no entry to act on.
  if (index == 0 || index > catalog.Entries.size()) return wcx::E_BAD_DATA;
  const ImageEntry& entry = catalog.Entries[index - 1];
  if (destName == nullptr) return wcx::E_ECREATE;

  std::basic_string<CharT> target;
  std::optional<platform::NativePath> nativeTarget;
  try {
    target = JoinDestination(destPath, destName);
    nativeTarget = platform::ToNativePath(target.c_str());
  } catch (const std::bad_alloc&) {
    // Exhausted memory, not a destination that could not be made.
    return wcx::E_BAD_DATA;
  }
  platform::FileHandle destination = nativeTarget ? platform::CreateForWriting(*nativeTarget) : nullptr;
  if (destination == nullptr) return wcx::E_ECREATE;

  int result = WriteEntry(static_cast<platform::FileHandle>(container), destination, entry, target.c_str());
  if (result == wcx::E_SUCCESS) {
    // The copy keeps the container's dates (when they could be read); a file system that
    // refuses them is no reason to fail.
    if (TheArchive.Times.LastWrite != 0) platform::WriteTimes(destination, TheArchive.Times);
    platform::Close(destination);
    return result;
  }
  platform::Close(destination);
  platform::RemoveFile(*nativeTarget);
  return result;
}

template int ExtractEntry(wcx::Handle, int, const char*, const char*);
template int ExtractEntry(wcx::Handle, int, const platform::WideChar*, const platform::WideChar*);

}  // namespace zeb
