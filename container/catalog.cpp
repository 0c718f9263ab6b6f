#include "container/catalog.h"

#include <cstring>

#include "container/positioned_io.h"

namespace zeb {

namespace {
constexpr uint32_t kHeadWindowBytes = 65536;
// A head joins the window only this close behind the previous one, so that the bytes
// read between heads are no more than the pages a read of each head would touch.
constexpr uint32_t kHeadGapBytes = 4096;
}  // namespace

template <class CharT>
bool BuildCatalog(const uint8_t (&head)[kContainerHeadBytes], platform::FileHandle file, TextView<CharT> nameBase,
                  ContainerType type, Catalog<CharT>& out) {
  uint32_t count = IconDirHeader::Load(head).Count;
  // The header test guarantees that the first image offset is at least 6 + 16 * count. A
  // header that announces more images than the file holds costs no allocation.
  uint32_t directoryBytes = count * uint32_t(IconDirEntry::kBytes);
  uint8_t lastByte;
  if (count != 0 && !ReadAt(file, &lastByte, uint32_t(IconDirHeader::kBytes) + directoryBytes - 1, 1)) return false;
  std::vector<uint8_t> directory(directoryBytes);
  Catalog<CharT> catalog;
  catalog.NameBase.assign(nameBase.data(), nameBase.size());
  catalog.Type = type;
  catalog.Entries.reserve(count);
  if (!ReadAt(file, directory.data(), IconDirHeader::kBytes, directoryBytes)) return false;

  auto entryAt = [&](uint32_t i) { return IconDirEntry::Load(directory.data() + size_t(i) * IconDirEntry::kBytes); };
  // Heads that lie close together come in one read: small images packed back to back
  // would otherwise cost a system call each. Images far apart still cost one read of
  // their 44 bytes each.
  std::vector<uint8_t> window(kHeadWindowBytes);
  uint32_t windowStart = 0, windowBytes = 0;
  uint32_t pngOrdinal = 0;
  for (uint32_t i = 0; i < count; ++i) {
    IconDirEntry dir = entryAt(i);
    uint32_t offset = dir.ImageOffset;
    bool inWindow = offset >= windowStart && uint64_t(offset) + kImageHeadBytes <= uint64_t(windowStart) + windowBytes;
    if (!inWindow) {
      // Even an image smaller than this must have 44 readable bytes at its offset.
      if (!IsReachable(offset)) return false;
      uint32_t last = offset;
      for (uint32_t j = i + 1; j < count; ++j) {
        uint32_t next = entryAt(j).ImageOffset;
        if (next < last || next - last > kHeadGapBytes || !IsReachable(next) ||
            next + kImageHeadBytes - offset > kHeadWindowBytes)
          break;
        last = next;
      }
      uint32_t end = last + kImageHeadBytes;
      windowStart = offset;
      windowBytes = uint32_t(platform::PositionedRead(file, window.data(), end - offset, offset));
      if (windowBytes < kImageHeadBytes) return false;
    }
    uint8_t imageHead[kImageHeadBytes];
    std::memcpy(imageHead, window.data() + (offset - windowStart), kImageHeadBytes);
    catalog.Entries.push_back(DescribeImage(dir, imageHead, type, pngOrdinal));
  }
  out = std::move(catalog);
  return true;
}

template bool BuildCatalog(const uint8_t (&)[kContainerHeadBytes], platform::FileHandle, TextView<char>, ContainerType,
                           Catalog<char>&);
template bool BuildCatalog(const uint8_t (&)[kContainerHeadBytes], platform::FileHandle, TextView<platform::WideChar>,
                           ContainerType, Catalog<platform::WideChar>&);

}  // namespace zeb
