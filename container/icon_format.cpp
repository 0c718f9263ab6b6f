#include "container/icon_format.h"

#include <cstring>

#include "container/dib_format.h"
#include "container/png_head.h"

namespace zeb {

static_assert(kImageSignatureBytes == sizeof kPngSignature, "the probe reads a whole PNG signature");

namespace {

uint32_t DirectoryEnd(const IconDirHeader& header) {
  return uint32_t(header.Count) * IconDirEntry::kBytes + IconDirHeader::kBytes;
}

uint32_t FirstOffset(const uint8_t (&head)[kContainerHeadBytes]) {
  return IconDirEntry::Load(head + IconDirHeader::kBytes).ImageOffset;
}

}  // namespace

bool BeginsImage(const uint8_t (&bytes)[kImageSignatureBytes]) {
  return HasPngSignature(bytes) || IsDibHeaderSize(LoadLe32(bytes));
}

uint32_t FirstImageToProbe(const uint8_t (&head)[kContainerHeadBytes]) {
  IconDirHeader header = IconDirHeader::Load(head);
  // A directory of no images has no first image: its offset word is not one.
  if (header.Kind() == ContainerType::None || header.Count == 0) return 0;
  uint32_t first = FirstOffset(head);
  return first > DirectoryEnd(header) ? first : 0;
}

ContainerType IsIconContainerHeader(const uint8_t (&head)[kContainerHeadBytes], const uint8_t* firstImage) {
  IconDirHeader header = IconDirHeader::Load(head);
  ContainerType type = header.Kind();
  if (FirstOffset(head) == DirectoryEnd(header)) return type;
  if (FirstImageToProbe(head) == 0 || firstImage == nullptr) return ContainerType::None;
  uint8_t signature[kImageSignatureBytes];
  std::memcpy(signature, firstImage, sizeof signature);
  return BeginsImage(signature) ? type : ContainerType::None;
}

}  // namespace zeb
