#include "container/icon_format.h"

#include <cstring>

#include "container/dib_format.h"
#include "container/png_head.h"

namespace zeb {

namespace {

ContainerType TypeWordOf(const uint8_t (&head)[kContainerHeadBytes]) {
  switch (LoadLe32(head)) {
    case 0x10000:
      return ContainerType::Icon;
    case 0x20000:
      return ContainerType::Cursor;
    default:
      return ContainerType::None;
  }
}

uint32_t DirectoryEnd(const uint8_t (&head)[kContainerHeadBytes]) {
  return uint32_t(IconDirHeader::Load(head).Count) * IconDirEntry::kBytes + IconDirHeader::kBytes;
}

}  // namespace

bool BeginsImage(const uint8_t (&bytes)[kImageSignatureBytes]) {
  return HasPngSignature(bytes) || IsDibHeaderSize(LoadLe32(bytes));
}

uint32_t FirstImageToProbe(const uint8_t (&head)[kContainerHeadBytes]) {
  uint32_t firstOffset = LoadLe32(head + 18);
  // A directory of no images has no first image: its offset word is not one.
  if (TypeWordOf(head) == ContainerType::None || IconDirHeader::Load(head).Count == 0) return 0;
  return firstOffset > DirectoryEnd(head) ? firstOffset : 0;
}

ContainerType IsIconContainerHeader(const uint8_t (&head)[kContainerHeadBytes], const uint8_t* firstImage) {
  ContainerType type = TypeWordOf(head);
  if (LoadLe32(head + 18) == DirectoryEnd(head)) return type;
  if (FirstImageToProbe(head) == 0 || firstImage == nullptr) return ContainerType::None;
  uint8_t signature[kImageSignatureBytes];
  std::memcpy(signature, firstImage, sizeof signature);
  return BeginsImage(signature) ? type : ContainerType::None;
}

}  // namespace zeb
