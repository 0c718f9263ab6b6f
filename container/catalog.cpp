#include "container/catalog.h"

#include "container/positioned_io.h"

namespace zeb {

template <class CharT>
bool BuildCatalog(const uint8_t (&head)[kContainerHeadBytes], platform::FileHandle file, TextView<CharT> nameBase,
                  ContainerType type, Catalog<CharT>& out) {
  uint32_t count = IconDirHeader::Load(head).Count;
  // The header test guarantees that the first image offset is 6 + 16 * count.
  std::vector<uint8_t> directory(size_t(count) * IconDirEntry::kBytes);
  Catalog<CharT> catalog;
  catalog.NameBase.assign(nameBase.data(), nameBase.size());
  catalog.Entries.reserve(count);
  if (!ReadAt(file, directory.data(), IconDirHeader::kBytes, uint32_t(directory.size()))) return false;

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
