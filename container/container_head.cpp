#include "container/container_head.h"

#include <cstring>

#include "container/ani_format.h"
#include "container/positioned_io.h"

namespace zeb {
namespace {

bool ProbeAniHead(const uint8_t (&head)[kContainerHeadBytes]) {
  uint8_t riff[kRiffHeadBytes];
  std::memcpy(riff, head, sizeof riff);
  return IsAniContainerHeader(riff);
}

}  // namespace

std::optional<ContainerType> ReadContainerHead(platform::FileHandle file, uint8_t (&head)[kContainerHeadBytes]) {
  size_t read = platform::PositionedRead(file, head, kContainerHeadBytes, 0);
  // An animated cursor is told by its first 12 bytes, even when it is cut shorter than 22.
  if (read >= kRiffHeadBytes && ProbeAniHead(head)) return ContainerType::Animated;
  if (read != kContainerHeadBytes) return std::nullopt;
  // Offsets are 32-bit, and a read past the file's end fails.
  return ProbeContainerHead(head, ByteSource::OfFile(file, UINT32_MAX));
}

ContainerType ProbeContainerHead(const uint8_t (&head)[kContainerHeadBytes], const ByteSource& source) {
  if (ProbeAniHead(head)) return ContainerType::Animated;
  uint32_t probe = FirstImageToProbe(head);
  uint8_t firstImage[kImageSignatureBytes];
  bool probed = probe != 0 && source.Read(probe, firstImage, sizeof firstImage);
  return IsIconContainerHeader(head, probed ? firstImage : nullptr);
}

}  // namespace zeb
