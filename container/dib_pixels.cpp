#include "container/dib_pixels.h"

#include <algorithm>

#include "container/icon_format.h"
#include "container/image_check.h"

namespace zeb {

namespace {

constexpr uint32_t kCoreHeaderBytes = 12, kInfoHeaderBytes = 40;
constexpr uint32_t kRgb = 0, kBitFields = 3;
// The header and the three masks that follow an info header with bit fields.
constexpr uint32_t kHeadBytes = 136;
// Rows are read in blocks of about this many bytes (one row at least).
constexpr uint32_t kBlockBytes = 65536;

// The header fields that lay the pixels out: the one place here that reads a DIB header.
// Whether they are sound is the image check's to say.
struct DibFields {
  uint32_t HeaderBytes = 0;
  bool Core = false;
  int64_t Width = 0;
  uint32_t Rows = 0;  // half the stored height: the colour rows and the mask's are stacked
  bool TopDown = false;
  uint32_t BitCount = 0;
  uint32_t Compression = kRgb;
  uint32_t ColoursUsed = 0;
  // Red, green, blue and alpha: behind an info header with bit fields, or within a larger
  // header (alpha from 56 bytes on).
  uint32_t Masks[4] = {};
};

DibFields LoadDibFields(const uint8_t* head, size_t headBytes) {
  DibFields f;
  f.HeaderBytes = LoadLe32(head);
  f.Core = f.HeaderBytes == kCoreHeaderBytes;
  if (f.Core) {
    f.Width = LoadLe16(head + 4);
    f.Rows = LoadLe16(head + 6) / 2u;
    f.BitCount = LoadLe16(head + 10);
    return f;
  }
  f.Width = int32_t(LoadLe32(head + 4));
  int64_t height = int32_t(LoadLe32(head + 8));
  f.TopDown = height < 0;
  f.Rows = uint32_t((f.TopDown ? -height : height) / 2);
  f.BitCount = LoadLe16(head + 14);
  f.Compression = LoadLe32(head + 16);
  f.ColoursUsed = LoadLe32(head + 32);
  uint32_t maskEnd = f.HeaderBytes == kInfoHeaderBytes ? kInfoHeaderBytes + 12 : std::min(f.HeaderBytes, 56u);
  for (uint32_t i = 0; i < 4 && kInfoHeaderBytes + 4 * i + 4 <= std::min<size_t>(maskEnd, headBytes); ++i)
    f.Masks[i] = LoadLe32(head + kInfoHeaderBytes + 4 * i);
  return f;
}

uint32_t RowBytes(uint64_t width, uint32_t bits) { return uint32_t((width * bits + 31) / 32 * 4); }

uint32_t PaletteColours(uint32_t bits, uint32_t coloursUsed) {
  if (bits > 8) return 0;
  uint32_t full = 1u << bits;
  return coloursUsed == 0 ? full : std::min(full, coloursUsed);
}

// A field of `bits` bits as 8: the top 8 of a wider one, a narrower one repeated.
uint8_t Widen(uint32_t value, uint32_t bits) {
  if (bits >= 8) return uint8_t(value >> (bits - 8));
  uint32_t wide = 0, filled = 0;
  while (filled < 8) {
    wide = (wide << bits) | value;
    filled += bits;
  }
  return uint8_t(wide >> (filled - 8));
}

}  // namespace

std::optional<DibSides> DibPixelSides(const uint8_t* head, size_t count) {
  if (count < kInfoHeaderBytes && !(count >= kCoreHeaderBytes && LoadLe32(head) == kCoreHeaderBytes))
    return std::nullopt;
  DibFields fields = LoadDibFields(head, count);
  if (fields.Width <= 0 || fields.Rows == 0) return std::nullopt;
  return DibSides{uint32_t(fields.Width), fields.Rows};
}

uint8_t DibPixels::Channel::Of(uint32_t pixel) const { return Bits == 0 ? 0 : Widen((pixel & Mask) >> Shift, Bits); }

DibPixelsFault DibPixels::Open(const ByteSource& source, uint64_t offset, uint32_t size) {
  ImageCheck check(size);
  uint8_t chunk[16384];
  uint64_t end = std::min<uint64_t>(offset + size, source.Size());
  for (uint64_t at = offset; at < end;) {
    uint32_t want = uint32_t(std::min<uint64_t>(sizeof chunk, end - at));
    if (!source.Read(at, chunk, want)) return DibPixelsFault::ReadFailed;
    check.Feed(chunk, want);
    at += want;
  }
  if (check.Finish() != ImageFault::None) return DibPixelsFault::Damaged;
  if (check.Facts().Png) return DibPixelsFault::NoPixels;

  image_ = source.Slice(offset, size);
  uint8_t head[kHeadBytes] = {};
  uint32_t headBytes = std::min<uint32_t>(size, kHeadBytes);
  if (!image_.Read(0, head, headBytes)) return DibPixelsFault::ReadFailed;
  DibFields fields = LoadDibFields(head, headBytes);
  if (fields.Rows == 0) return DibPixelsFault::NoPixels;
  // Sound: the check has found a width above 0, a known bit count, and the rows (and the
  // mask where it says so) inside the image.
  width_ = uint32_t(fields.Width);
  height_ = fields.Rows;
  bits_ = fields.BitCount;
  topDown_ = fields.TopDown;
  if (fields.Compression != kRgb && !(fields.Compression == kBitFields && (bits_ == 16 || bits_ == 32)))
    return DibPixelsFault::NoPixels;
  SetUpChannels(fields.Compression, fields.Masks);

  uint32_t colours = PaletteColours(bits_, fields.ColoursUsed);
  uint32_t entryBytes = fields.Core ? 3 : 4;
  bool masksBehind = fields.Compression == kBitFields && fields.HeaderBytes == kInfoHeaderBytes;
  uint64_t paletteAt = fields.HeaderBytes + (masksBehind ? 12 : 0);
  uint8_t table[256 * 4];
  if (!image_.Read(paletteAt, table, colours * entryBytes)) return DibPixelsFault::ReadFailed;
  for (uint32_t i = 0; i < colours; ++i) {
    const uint8_t* bgr = table + i * entryBytes;
    palette_[i][0] = bgr[2];
    palette_[i][1] = bgr[1];
    palette_[i][2] = bgr[0];
  }

  colour_.Offset = paletteAt + uint64_t(colours) * entryBytes;
  colour_.RowBytes = RowBytes(width_, bits_);
  mask_.Offset = colour_.Offset + uint64_t(colour_.RowBytes) * height_;
  mask_.RowBytes = RowBytes(width_, 1);
  auto allocate = [&](RowBlock& block) {
    block.RowsPerBlock = std::min(height_, std::max<uint32_t>(1, kBlockBytes / block.RowBytes));
    block.Bytes.resize(size_t(block.RowsPerBlock) * block.RowBytes);
  };
  allocate(colour_);
  if (alpha_.Mask != 0) {
    DibPixelsFault scan = ScanAlpha();
    if (scan != DibPixelsFault::None) return scan;
  }
  // Alpha, where there is any, takes the mask's place.
  maskUsed_ = check.Facts().HasMask && !useAlpha_;
  if (maskUsed_) allocate(mask_);
  return DibPixelsFault::None;
}

void DibPixels::SetUpChannels(uint32_t compression, const uint32_t (&fieldMasks)[4]) {
  auto channel = [](uint32_t mask) {
    Channel c;
    c.Mask = mask;
    if (mask == 0) return c;
    while (((mask >> c.Shift) & 1) == 0) ++c.Shift;
    for (uint32_t rest = mask >> c.Shift; rest != 0; rest >>= 1) ++c.Bits;
    return c;
  };
  uint32_t masks[4] = {};
  if (bits_ <= 8) {
    format_ = Format::Indexed;
  } else if (bits_ == 24) {
    format_ = Format::Bgr;
  } else if (compression == kBitFields) {
    format_ = Format::Masked;
    std::copy(fieldMasks, fieldMasks + (bits_ == 32 ? 4 : 3), masks);
  } else if (bits_ == 16) {
    format_ = Format::Masked;
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else {
    format_ = Format::Bgra;
    masks[3] = 0xFF000000;
  }
  red_ = channel(masks[0]);
  green_ = channel(masks[1]);
  blue_ = channel(masks[2]);
  alpha_ = channel(masks[3]);
}

DibPixelsFault DibPixels::ScanAlpha() {
  // 32-bit rows have no padding: the colour data is one run of pixels.
  uint8_t chunk[16384];
  uint64_t total = uint64_t(colour_.RowBytes) * height_;
  for (uint64_t at = 0; at < total;) {
    uint32_t want = uint32_t(std::min<uint64_t>(sizeof chunk, total - at));
    if (!image_.Read(colour_.Offset + at, chunk, want)) return DibPixelsFault::ReadFailed;
    for (uint32_t i = 0; i < want; i += 4) {
      if ((LoadLe32(chunk + i) & alpha_.Mask) != 0) {
        useAlpha_ = true;
        return DibPixelsFault::None;
      }
    }
    at += want;
  }
  return DibPixelsFault::None;
}

bool DibPixels::HoldRow(RowBlock& block, uint32_t stored) {
  if (stored >= block.First && stored - block.First < block.Held) return true;
  // Bottom-up images are asked for from their last stored row down.
  uint32_t n = block.RowsPerBlock;
  block.First = topDown_ ? stored : (stored + 1 >= n ? stored + 1 - n : 0);
  block.Held = std::min(n, height_ - block.First);
  if (image_.Read(block.Offset + uint64_t(block.First) * block.RowBytes, block.Bytes.data(),
                  block.Held * block.RowBytes))
    return true;
  block.Held = 0;
  return false;
}

bool DibPixels::ReadRow(uint32_t y) {
  current_ = topDown_ ? y : height_ - 1 - y;
  return HoldRow(colour_, current_) && (!maskUsed_ || HoldRow(mask_, current_));
}

void DibPixels::Pixels(uint32_t first, uint32_t count, uint8_t* rgba) const {
  const uint8_t* row = colour_.Bytes.data() + size_t(current_ - colour_.First) * colour_.RowBytes;
  uint8_t* out = rgba;
  for (uint32_t x = first; x < first + count; ++x, out += 4) {
    switch (format_) {
      case Format::Indexed: {
        uint32_t bit = x * bits_;
        uint32_t index = (row[bit / 8] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
        out[0] = palette_[index][0];
        out[1] = palette_[index][1];
        out[2] = palette_[index][2];
        out[3] = 255;
        break;
      }
      case Format::Bgr: {
        const uint8_t* p = row + size_t(x) * 3;
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = 255;
        break;
      }
      case Format::Bgra: {
        const uint8_t* p = row + size_t(x) * 4;
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = useAlpha_ ? p[3] : 255;
        break;
      }
      case Format::Masked: {
        uint32_t pixel = bits_ == 16 ? LoadLe16(row + size_t(x) * 2) : LoadLe32(row + size_t(x) * 4);
        out[0] = red_.Of(pixel);
        out[1] = green_.Of(pixel);
        out[2] = blue_.Of(pixel);
        out[3] = useAlpha_ ? alpha_.Of(pixel) : 255;
        break;
      }
    }
  }
  if (!maskUsed_) return;
  const uint8_t* mask = mask_.Bytes.data() + size_t(current_ - mask_.First) * mask_.RowBytes;
  out = rgba;
  for (uint32_t x = first; x < first + count; ++x, out += 4) {
    if ((mask[x / 8] >> (7 - x % 8)) & 1) out[3] = 0;
  }
}

}  // namespace zeb
