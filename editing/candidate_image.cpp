#include "editing/candidate_image.h"

#include <algorithm>

#include "container/container_format.h"
#include "container/icon_directory.h"
#include "container/image_check.h"
#include "container/png_head.h"
#include "io/positioned_io.h"

namespace zeb {

namespace {

uint32_t IconPlanesAndBitCount(uint16_t bitCount) { return 1u | (uint32_t(bitCount) << 16); }

// Bytes 0-3 of an icon entry: width and height (0 for 256 and more), colour count.
uint32_t IconSizeBytes(uint32_t width, uint32_t height, uint16_t bitCount) {
  auto side = [](uint32_t v) { return v >= 256 ? 0u : v; };
  uint32_t colors = bitCount < 8 ? 1u << bitCount : 0;
  return side(width) | (side(height) << 8) | (colors << 16);
}

std::optional<CandidateImage> ReadPngFile(const ByteSource& file) {
  ImageFacts png;
  if (file.Size() < kImageHeadBytes || CheckImageAt(file, 0, uint32_t(file.Size()), &png) != ImageFault::None)
    return std::nullopt;
  CandidateImage image;
  image.BitCount = uint16_t(EntryDepth(png));
  image.Dir = {IconSizeBytes(png.Width, png.Height, 32), IconPlanesAndBitCount(image.BitCount), uint32_t(file.Size()),
               0};
  image.Key = MakeImageKey(DibDepthByte(image.BitCount), png.Width, png.Height);
  return image;
}

std::optional<CandidateImage> ReadBitmapFile(const uint8_t* head, size_t size, uint64_t fileSize) {
  std::optional<BitmapLayout> layout = ReadBitmapLayout(head, size, fileSize);
  if (!layout) return std::nullopt;
  CandidateImage image;
  image.BitCount = layout->BitCount;
  image.Dir = {IconSizeBytes(layout->Width, layout->Height, layout->BitCount), IconPlanesAndBitCount(layout->BitCount),
               layout->DibBytes(), 0};
  image.Key = MakeImageKey(DibDepthByte(layout->BitCount), layout->Width, layout->Height);
  image.Bitmap = layout;
  return image;
}

std::optional<std::vector<CandidateImage>> ReadIconFile(const ByteSource& file, ContainerType* fileType) {
  IconDirectory directory;
  // An animated cursor is no image to pack.
  if (directory.ReadFrom(file) != DirectoryRead::Read || directory.Count() == 0) return std::nullopt;
  ContainerType type = directory.Type();
  std::vector<CandidateImage> images;
  images.reserve(directory.Count());
  uint32_t pngOrdinal = 0;
  for (uint32_t i = 0; i < directory.Count(); ++i) {
    IconDirEntry dir = directory.Entry(i);
    uint8_t imageHead[kImageHeadBytes];
    if (dir.BytesInRes < kImageHeadBytes || uint64_t(dir.ImageOffset) + dir.BytesInRes > file.Size() ||
        !file.Read(dir.ImageOffset, imageHead, sizeof imageHead))
      return std::nullopt;
    if (CheckImageAt(file, dir.ImageOffset, dir.BytesInRes) != ImageFault::None) return std::nullopt;
    // Keyed as it would be alone: the ordinal no longer takes part in a key.
    ImageEntry entry = DescribeImage(dir, imageHead, type, pngOrdinal);
    CandidateImage image;
    image.Dir = dir;
    image.Key = entry.Key;
    image.Kind = type;
    image.BitCount = uint16_t(entry.Depth);
    images.push_back(image);
  }
  if (fileType != nullptr) *fileType = type;
  return images;
}

}  // namespace

std::optional<std::vector<CandidateImage>> ReadCandidateImages(const ByteSource& file, ContainerType* fileType) {
  // Positions stay below 2^31, where reads reach.
  if (file.Size() > kMostReachable) return std::nullopt;
  uint8_t head[kBitmapHeadBytes] = {};
  size_t size = size_t(std::min<uint64_t>(file.Size(), sizeof head));
  if (!file.Read(0, head, uint32_t(size))) return std::nullopt;
  std::optional<CandidateImage> single;
  if (size >= 4 && StartsAsPng(head)) {
    single = ReadPngFile(file);
  } else if (size >= 2 && head[0] == 'B' && head[1] == 'M') {
    single = ReadBitmapFile(head, size, file.Size());
  } else {
    return ReadIconFile(file, fileType);
  }
  if (!single) return std::nullopt;
  if (fileType != nullptr) *fileType = ContainerType::None;
  return std::vector<CandidateImage>{*single};
}

IconDirEntry EntryIn(const CandidateImage& image, ContainerType type) {
  IconDirEntry entry = image.Dir;
  entry.ImageOffset = 0;
  if (image.Kind == type) return entry;
  // A hotspot read as planes and bit count, or those read as a hotspot, would be nonsense.
  entry.Opaque1 = type == ContainerType::Cursor ? 0 : IconPlanesAndBitCount(image.BitCount);
  return entry;
}

}  // namespace zeb
