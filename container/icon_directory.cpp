#include "container/icon_directory.h"

#include "container/container_head.h"

namespace zeb {

DirectoryRead IconDirectory::ReadFrom(const ByteSource& source) {
  *this = IconDirectory();
  uint8_t head[kContainerHeadBytes];
  ContainerType type = source.Read(0, head, sizeof head) ? ProbeContainerHead(head, source) : ContainerType::None;
  if (type != ContainerType::Icon && type != ContainerType::Cursor) return DirectoryRead::NotIconFile;
  type_ = type;
  count_ = IconDirHeader::Load(head).Count;
  uint32_t bytes = count_ * uint32_t(IconDirEntry::kBytes);
  if (IconDirHeader::kBytes + uint64_t(bytes) > source.Size()) return DirectoryRead::CutShort;
  records_.resize(bytes);
  if (!source.Read(IconDirHeader::kBytes, records_.data(), bytes)) {
    records_.clear();
    return DirectoryRead::CutShort;
  }
  return DirectoryRead::Read;
}

}  // namespace zeb
