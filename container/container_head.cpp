#include "container/container_head.h"

#include "container/positioned_io.h"

namespace zeb {

std::optional<ContainerType> ReadContainerHead(platform::FileHandle file, uint8_t (&head)[kContainerHeadBytes]) {
  if (!ReadAt(file, head, 0, kContainerHeadBytes)) return std::nullopt;
  uint32_t probe = FirstImageToProbe(head);
  uint8_t firstImage[kImageSignatureBytes];
  bool probed = probe != 0 && ReadAt(file, firstImage, probe, sizeof firstImage);
  return IsIconContainerHeader(head, probed ? firstImage : nullptr);
}

}  // namespace zeb
