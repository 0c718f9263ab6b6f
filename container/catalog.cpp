#include "container/catalog.h"

#include "container/positioned_io.h"

namespace zeb {

template <class CharT>
bool BuildCatalog(const uint8_t (&head)[kContainerHeadBytes], platform::FileHandle file, TextView<CharT> nameBase,
                  ContainerType type, Catalog<CharT>& out) {
  uint32_t count = IconDirHeader::Load(head).Count;
  // The header test guarantees that the first image offset is 6 + 16 * count. A header
  // that announces more images than the file holds costs no allocation.
  uint32_t directoryBytes = count * uint32_t(IconDirEntry::kBytes);
  uint8_t lastByte;
  if (count != 0 && !ReadAt(file, &lastByte, uint32_t(IconDirHeader::kBytes) + directoryBytes - 1, 1)) return false;
  std::vector<uint8_t> directory(directoryBytes);
  Catalog<CharT> catalog;
  catalog.NameBase.assign(nameBase.data(), nameBase.size());
  catalog.Entries.reserve(count);
  if (!ReadAt(file, directory.data(), IconDirHeader::kBytes, directoryBytes)) return false;

  uint32_t pngOrdinal = 0;
  for (uint32_t i = 0; i < count; ++i) {
    IconDirEntry dir = IconDirEntry::Load(directory.data() + size_t(i) * IconDirEntry::kBytes);
    // Even an image smaller than this must have 44 readable bytes at its offset.
    uint8_t imageHead[kImageHeadBytes];
    if (!ReadAt(file, imageHead, dir.ImageOffset, kImageHeadBytes)) return false;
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
