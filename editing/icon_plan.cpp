#include "editing/icon_plan.h"

namespace zeb {

namespace {

// Images too large together for the new file: damage when the file does not hold one of
// the old ones among them.
Outcome OversizeOutcome(platform::FileHandle container, const std::vector<PlacedImage>& images, size_t last) {
  std::optional<uint64_t> size = platform::SizeOf(container);
  for (size_t i = 0; size && i <= last; ++i) {
    const Piece& data = images[i].Data;
    if (data.Source == Piece::From::Container && *size < uint64_t(data.Offset) + data.Size)
      return Outcome::ImageMissing;
  }
  return Outcome::TooLarge;
}

}  // namespace

Outcome PlanIconFile(ContainerType type, const std::vector<PlacedImage>& images, platform::FileHandle container,
                     RewritePlan& out) {
  PlanBuilder plan;
  if (images.empty()) {
    uint8_t header[OneImageHeader::kBytes];
    OneImageHeader::Empty(type).Store(header);
    plan.Write(header, sizeof header);
    out = plan.Take();
    return Outcome::Done;
  }
  // Every size is known before any data moves: the directory goes first and each image
  // straight to its place behind it, so the new file is written once.
  uint64_t end = IconDirHeader::kBytes + IconDirEntry::kBytes * images.size();
  uint8_t* directory = plan.WriteSpace(size_t(end));
  IconDirHeader{0, static_cast<uint16_t>(type), static_cast<uint16_t>(images.size())}.Store(directory);
  plan.Reserve(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    IconDirEntry dir = images[i].Dir;
    if (end + dir.BytesInRes > UINT32_MAX) return OversizeOutcome(container, images, i);
    dir.ImageOffset = uint32_t(end);
    dir.Store(directory + IconDirHeader::kBytes + i * IconDirEntry::kBytes);
    plan.Add(images[i].Data);
    end += dir.BytesInRes;
  }
  out = plan.Take();
  return Outcome::Done;
}

}  // namespace zeb
