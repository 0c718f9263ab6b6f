#include "container/icon_directory.h"

namespace zeb {

ContainerType RecogniseIconFile(const uint8_t (&head)[kContainerHeadBytes], size_t headBytes, const ByteSource& file) {
  if (headBytes != kContainerHeadBytes) return ContainerType::None;
  uint32_t probe = FirstImageToProbe(head);
  uint8_t firstImage[kImageSignatureBytes];
  bool probed = probe != 0 && file.Read(probe, firstImage, sizeof firstImage);
  return IsIconContainerHeader(head, probed ? firstImage : nullptr);
}

DirectoryRead IconDirectory::ReadFrom(const ByteSource& source) {
  *this = IconDirectory();
  uint8_t head[kContainerHeadBytes];
  ContainerType type =
      source.Read(0, head, sizeof head) ? RecogniseIconFile(head, sizeof head, source) : ContainerType::None;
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
