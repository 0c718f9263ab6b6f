#include "container/icon_format.h"

namespace zeb {

ContainerType IsIconContainerHeader(const uint8_t (&head)[kContainerHeadBytes]) {
  IconDirHeader header = IconDirHeader::Load(head);
  uint32_t firstOffset = LoadLe32(head + 18);
  if (uint32_t(header.Count) * IconDirEntry::kBytes + IconDirHeader::kBytes != firstOffset) return ContainerType::None;
  switch (LoadLe32(head)) {
    case 0x10000:
      return ContainerType::Icon;
    case 0x20000:
      return ContainerType::Cursor;
    default:
      return ContainerType::None;
  }
}

}  // namespace zeb
