#include "container/container_head.h"

#include "container/positioned_io.h"

namespace zeb {

std::optional<ContainerType> ReadContainerHead(platform::FileHandle file, uint8_t (&head)[kContainerHeadBytes]) {
  if (!ReadAt(file, head, 0, kContainerHeadBytes)) return std::nullopt;
  // Offsets are 32-bit, and a read past the file's end fails.
  return ProbeContainerHead(head, ByteSource::OfFile(file, UINT32_MAX));
}

ContainerType ProbeContainerHead(const uint8_t (&head)[kContainerHeadBytes], const ByteSource& source) {
  uint32_t probe = FirstImageToProbe(head);
  uint8_t firstImage[kImageSignatureBytes];
  bool probed = probe != 0 && source.Read(probe, firstImage, sizeof firstImage);
  return IsIconContainerHeader(head, probed ? firstImage : nullptr);
}

}  // namespace zeb
