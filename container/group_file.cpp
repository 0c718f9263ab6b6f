#include "container/group_file.h"

#include <algorithm>
#include <cstring>

#include "container/dib_format.h"
#include "container/png_head.h"

namespace zeb {

namespace {

// The bytes of an image head that give its size and depth: a DIB's bit count, a PNG's
// colour type.
constexpr uint32_t kDibFactBytes = 16;
constexpr uint32_t kPngFactBytes = 26;

uint8_t SideByte(uint32_t side) { return side < 256 ? uint8_t(side) : 0; }

uint8_t CursorColours(uint32_t bits) { return bits < 8 ? uint8_t(1u << bits) : 0; }

bool LeftAsItWas(std::vector<ImageEntry>& images, size_t size) {
  images.resize(size);
  return false;
}

}  // namespace

bool DescribeGroupImages(const ByteSource& bytes, const ResourceGroup& group, std::vector<ImageEntry>& out) {
  bool cursor = group.Kind == GroupKind::Cursor;
  size_t first = out.size();
  uint32_t pngOrdinal = 0;
  for (const GroupMember& member : group.Members) {
    // A cursor's hotspot and its image's head are read together.
    uint32_t hotspotBytes = cursor ? uint32_t(CursorHotspot::kBytes) : 0;
    if (member.Image.Size < hotspotBytes) return LeftAsItWas(out, first);
    uint8_t raw[CursorHotspot::kBytes + kImageHeadBytes] = {};
    uint32_t headBytes = std::min<uint32_t>(member.Image.Size - hotspotBytes, kImageHeadBytes);
    if (!bytes.Read(member.Image.Offset, raw, hotspotBytes + headBytes)) return LeftAsItWas(out, first);
    CursorHotspot hotspot = cursor ? CursorHotspot::Load(raw) : CursorHotspot{};
    FileSpan image{member.Image.Offset + hotspotBytes, member.Image.Size - hotspotBytes};
    uint8_t head[kImageHeadBytes];
    std::memcpy(head, raw + hotspotBytes, sizeof head);
    uint8_t signature[kImageSignatureBytes];
    std::memcpy(signature, head, sizeof signature);
    bool png = HasPngSignature(head);
    if (headBytes < (png ? kPngFactBytes : kDibFactBytes) || !BeginsImage(signature)) return LeftAsItWas(out, first);

    ImageEntry e = DescribeImage(IconDirEntry{}, head, ContainerTypeOf(group.Kind), pngOrdinal);
    uint8_t described[8];
    described[0] = SideByte(e.Width);
    described[1] = SideByte(e.Height);
    if (cursor) {
      uint32_t bits = png ? PngBitsPerPixel(head[25], head[24]) : DibHeader::Load(head).BitCount;
      described[2] = CursorColours(bits);
      described[3] = 0;
      StoreLe16(described + 4, hotspot.X);
      StoreLe16(described + 6, hotspot.Y);
    } else {
      std::memcpy(described + 2, member.Entry.Described + 2, 6);
    }
    e.Dir = IconDirEntry{LoadLe32(described), LoadLe32(described + 4), image.Size, image.Offset};
    e.UnpackedSize = png ? image.Size : image.Size + uint32_t(OneImageHeader::kBytes);
    out.push_back(e);
  }
  return true;
}

std::optional<uint32_t> GroupFileSize(const ImageEntry* images, size_t count) {
  constexpr uint64_t kLargestFile = 0x7FFFFFFF;
  uint64_t size = IconDirHeader::kBytes + uint64_t(count) * IconDirEntry::kBytes;
  for (size_t i = 0; i < count; ++i) size += images[i].Dir.BytesInRes;
  if (size > kLargestFile || count > UINT16_MAX) return std::nullopt;
  return uint32_t(size);
}

std::optional<GroupFilePlan> PlanGroupFile(GroupKind kind, const std::vector<ImageEntry>& images) {
  std::optional<uint32_t> size = GroupFileSize(images.data(), images.size());
  if (!size) return std::nullopt;
  GroupFilePlan plan;
  plan.Size = *size;
  plan.Directory.resize(IconDirHeader::kBytes + images.size() * IconDirEntry::kBytes);
  IconDirHeader{0, uint16_t(ContainerTypeOf(kind)), uint16_t(images.size())}.Store(plan.Directory.data());
  uint32_t offset = uint32_t(plan.Directory.size());
  plan.Images.reserve(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    IconDirEntry dir = images[i].Dir;
    plan.Images.push_back({dir.ImageOffset, dir.BytesInRes});
    dir.ImageOffset = offset;
    dir.Store(plan.Directory.data() + IconDirHeader::kBytes + i * IconDirEntry::kBytes);
    offset += dir.BytesInRes;
  }
  return plan;
}

}  // namespace zeb
