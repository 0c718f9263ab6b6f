#include "container/image_check.h"

#include <algorithm>
#include <cstring>

#include "container/container_format.h"
#include "container/dib_format.h"
#include "container/icon_directory.h"
#include "container/image_entry.h"
#include "container/png_check.h"
#include "container/png_head.h"
#include "io/byte_source.h"
#include "io/copy_range.h"

namespace zeb {

ImageCheck::ImageCheck(uint32_t size) : size_(size) {}
ImageCheck::~ImageCheck() = default;

void ImageCheck::Feed(const uint8_t* data, size_t count) {
  count = std::min<size_t>(count, size_ - fed_);
  if (count == 0) return;
  fed_ += uint32_t(count);
  if (png_) {
    png_->Feed(data, count);
    return;
  }
  uint32_t before = headBytes_;
  size_t keep = std::min<size_t>(count, sizeof head_ - headBytes_);
  std::memcpy(head_ + headBytes_, data, keep);
  headBytes_ += uint32_t(keep);
  if (before < 4 && headBytes_ >= 4 && StartsAsPng(head_)) {
    png_ = std::make_unique<PngCheck>(facts_);
    facts_.Png = true;
    png_->Feed(head_, headBytes_);
    png_->Feed(data + keep, count - keep);
  }
}

ImageFault ImageCheck::Finish() {
  if (fed_ < size_) return ImageFault::CutOff;
  if (png_) return png_->Finish();
  return FinishDib();
}

ImageFault ImageCheck::FinishDib() {
  if (headBytes_ < 4) return ImageFault::DibHeaderSize;
  uint32_t headerBytes = LoadLe32(head_);
  if (!IsDibHeaderSize(headerBytes)) return ImageFault::DibHeaderSize;
  if (size_ < headerBytes) return ImageFault::DibColourBytes;

  DibHeader dib = DibHeader::Load(head_);
  int64_t width = dib.Width, height = dib.Height;
  uint32_t bits = dib.BitCount, compression = dib.Compression;
  // A top-down (negative) height is unusual but read by some; only its size counts.
  uint64_t rows = uint64_t(height < 0 ? -height : height) / 2;
  facts_.Width = width > 0 ? uint32_t(width) : 0;
  facts_.Height = uint32_t(rows);
  facts_.BitsPerPixel = bits;

  if (width <= 0) return ImageFault::DibWidth;
  if (height == 0) return ImageFault::DibHeight;
  // Planes 0 is common in the wild and read everywhere.
  if (dib.Planes > 1) return ImageFault::DibPlanes;
  if (compression != kDibRgb && compression != kDibBitFields && compression != kDibPng)
    return ImageFault::DibCompression;
  if (!IsDibBitCount(bits) && !(compression == kDibPng && bits == 0)) return ImageFault::DibBitCount;
  // Compressed colour data has no row size to check.
  if (compression == kDibPng) return ImageFault::None;

  uint64_t paletteBytes = uint64_t(DibPaletteColours(bits, dib.ColoursUsed)) * dib.PaletteEntryBytes();
  uint64_t colourEnd = headerBytes + paletteBytes + dib.MaskBytes() + DibRowBytes(width, bits) * rows;
  if (colourEnd > size_) return ImageFault::DibColourBytes;
  facts_.HasMask = colourEnd + DibRowBytes(width, 1) * rows <= size_;
  return ImageFault::None;
}

ImageFault CheckImage(const uint8_t* data, size_t count, uint32_t size, ImageFacts* facts) {
  ImageCheck check(size);
  check.Feed(data, count);
  ImageFault fault = check.Finish();
  if (facts != nullptr) *facts = check.Facts();
  return fault;
}

ImageFault CheckImageAt(const ByteSource& source, uint64_t offset, uint32_t size, ImageFacts* facts) {
  ImageCheck check(size);
  // What the source does not hold the check finds missing.
  ReadRange(source, offset, size, [&](const uint8_t* bytes, uint32_t count) { check.Feed(bytes, count); });
  ImageFault fault = check.Finish();
  if (facts != nullptr) *facts = check.Facts();
  return fault;
}

uint32_t EntryDepth(const ImageFacts& facts) { return facts.Png ? PngDepth(facts.PngColorType) : facts.BitsPerPixel; }

bool IsSoundIconFile(const uint8_t* data, size_t count) {
  IconDirectory directory;
  if (directory.ReadFrom(ByteSource::OfMemory(data, count)) != DirectoryRead::Read) return false;
  for (uint32_t i = 0; i < directory.Count(); ++i) {
    IconDirEntry dir = directory.Entry(i);
    if (dir.ImageOffset > count) return false;
    size_t available = std::min<size_t>(dir.BytesInRes, count - dir.ImageOffset);
    if (CheckImage(data + dir.ImageOffset, available, dir.BytesInRes) != ImageFault::None) return false;
  }
  return true;
}

}  // namespace zeb
