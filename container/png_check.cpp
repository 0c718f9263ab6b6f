#include "container/png_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "container/byte_order.h"
#include "container/png_head.h"
#include "container/zlib_memory.h"

namespace zeb {

namespace {

constexpr uint32_t kPlte = 0x504C5445, kIdat = 0x49444154, kIend = 0x49454E44;
constexpr uint8_t kPaletteColorType = 3;
constexpr size_t kScratchBytes = 32768;

uint64_t SaturatingProduct(uint64_t a, uint64_t b) {
  if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
  return a * b;
}

// Filter types 0 (none) to 4 (Paeth).
constexpr uint8_t kLastFilterType = 4;

// Where a pass's pixels start and how far apart they stand; an image that is not
// interlaced is one pass of every pixel.
struct Pass {
  uint32_t X, Y, StepX, StepY;
};
constexpr Pass kWhole[] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

uint32_t PassCount(bool interlaced) { return interlaced ? std::size(kAdam7) : std::size(kWhole); }

// A pass's rows in the inflated stream, each its filter byte and its pixels' bytes.
struct PassRows {
  uint64_t Rows = 0;
  uint64_t RowBytes = 0;
};

PassRows RowsOfPass(uint32_t width, uint32_t height, uint32_t bitsPerPixel, bool interlaced, uint32_t pass) {
  const Pass& p = interlaced ? kAdam7[pass] : kWhole[pass];
  if (width <= p.X || height <= p.Y) return {};
  uint64_t columns = (uint64_t(width) - p.X + p.StepX - 1) / p.StepX;
  uint64_t rows = (uint64_t(height) - p.Y + p.StepY - 1) / p.StepY;
  return {rows, 1 + (columns * bitsPerPixel + 7) / 8};
}

}  // namespace

uint64_t PngInflatedBytes(uint32_t width, uint32_t height, uint32_t bitsPerPixel, bool interlaced) {
  uint64_t total = 0;
  for (uint32_t pass = 0; pass < PassCount(interlaced); ++pass) {
    PassRows rows = RowsOfPass(width, height, bitsPerPixel, interlaced, pass);
    uint64_t passBytes = SaturatingProduct(rows.RowBytes, rows.Rows);
    total = passBytes > std::numeric_limits<uint64_t>::max() - total ? std::numeric_limits<uint64_t>::max()
                                                                     : total + passBytes;
  }
  return total;
}

PngRows::PngRows(uint32_t width, uint32_t height, uint32_t bitsPerPixel, bool interlaced)
    : width_(width), height_(height), bitsPerPixel_(bitsPerPixel), interlaced_(interlaced) {
  StartPass(0);
}

void PngRows::StartPass(uint32_t pass) {
  // A pass with no pixels has no rows, not even filter bytes.
  for (pass_ = pass; pass_ < PassCount(interlaced_); ++pass_) {
    PassRows rows = RowsOfPass(width_, height_, bitsPerPixel_, interlaced_, pass_);
    if (rows.Rows != 0) {
      rowsLeft_ = rows.Rows;
      rowBytes_ = rows.RowBytes;
      rowAt_ = 0;
      return;
    }
  }
}

bool PngRows::Follow(const uint8_t* data, size_t count) {
  while (count > 0 && pass_ < PassCount(interlaced_)) {
    if (rowAt_ == 0 && data[0] > kLastFilterType) return false;
    size_t take = size_t(std::min<uint64_t>(count, rowBytes_ - rowAt_));
    data += take;
    count -= take;
    rowAt_ += take;
    if (rowAt_ < rowBytes_) continue;
    rowAt_ = 0;
    if (--rowsLeft_ == 0) StartPass(pass_ + 1);
  }
  return true;
}

PngCheck::PngCheck(ImageFacts& facts) : facts_(facts) {}

PngCheck::~PngCheck() {
  if (streamOpen_) inflateEnd(stream_.get());
}

void PngCheck::Feed(const uint8_t* data, size_t count) {
  // Fills the field up to `want` bytes; true once it holds them all.
  auto fill = [&](uint32_t want) {
    size_t take = std::min<size_t>(want - fieldBytes_, count);
    std::memcpy(field_ + fieldBytes_, data, take);
    fieldBytes_ += uint32_t(take);
    data += take;
    count -= take;
    return fieldBytes_ == want;
  };
  while (count > 0 && fault_ == ImageFault::None && stage_ != Stage::Ended) {
    switch (stage_) {
      case Stage::Signature:
        if (!fill(sizeof kPngSignature)) break;
        if (!HasPngSignature(field_)) {
          fault_ = ImageFault::PngSignature;
          break;
        }
        fieldBytes_ = 0;
        stage_ = Stage::ChunkHead;
        break;
      case Stage::ChunkHead:
        if (fill(8)) EndChunkHead();
        break;
      case Stage::ChunkData: {
        size_t take = std::min<size_t>(chunkLeft_, count);
        ChunkData(data, take);
        chunkLeft_ -= uint32_t(take);
        data += take;
        count -= take;
        if (chunkLeft_ == 0) EndChunkData();
        break;
      }
      case Stage::ChunkCrc:
        if (!fill(4)) break;
        if (LoadBe32(field_) != uint32_t(crc_)) {
          fault_ = ImageFault::PngChunkCrc;
          break;
        }
        EndChunk();
        break;
      case Stage::Ended:
        break;
    }
  }
}

void PngCheck::EndChunkHead() {
  chunkLength_ = LoadBe32(field_);
  chunkType_ = LoadBe32(field_ + 4);
  crc_ = crc32(0, field_ + 4, 4);
  fieldBytes_ = 0;
  if (!sawHeader_ && (chunkType_ != kIhdrType || chunkLength_ != kIhdrDataBytes)) {
    fault_ = ImageFault::PngHeaderFirst;
    return;
  }
  // A palette of 1 to 256 colours; readers refuse a palette image without one before its data.
  if (chunkType_ == kPlte && chunkLength_ % 3 == 0 && chunkLength_ >= 3 && chunkLength_ <= 3 * 256) sawPalette_ = true;
  if (chunkType_ == kIdat && needsPalette_ && !sawPalette_) {
    fault_ = ImageFault::PngNoPalette;
    return;
  }
  if (chunkType_ == kIdat && !streamOpen_) {
    scratch_.resize(kScratchBytes);
    stream_ = std::make_unique<z_stream>();
    stream_->zalloc = ZlibAllocate;
    stream_->zfree = ZlibFree;
    if (inflateInit(stream_.get()) != Z_OK) throw std::bad_alloc();
    streamOpen_ = true;
  }
  if (chunkType_ == kIdat) sawData_ = true;
  chunkLeft_ = chunkLength_;
  stage_ = Stage::ChunkData;
  if (chunkLeft_ == 0) EndChunkData();
}

void PngCheck::ChunkData(const uint8_t* data, size_t count) {
  crc_ = crc32(crc_, data, uInt(count));
  if (chunkType_ == kIhdrType && !sawHeader_) {
    std::memcpy(field_ + fieldBytes_, data, count);
    fieldBytes_ += uint32_t(count);
  } else if (chunkType_ == kIdat) {
    Inflate(data, count);
  }
}

void PngCheck::EndChunkData() {
  if (chunkType_ == kIhdrType && !sawHeader_) {
    sawHeader_ = true;
    PngHead ihdr = PngHead::Load(field_);
    uint32_t bits = PngBitsPerPixel(ihdr.ColorType, ihdr.BitDepth);
    facts_.Width = ihdr.Width;
    facts_.Height = ihdr.Height;
    facts_.BitsPerPixel = bits;
    facts_.PngColorType = ihdr.ColorType;
    facts_.PngBitDepth = ihdr.BitDepth;
    if (!ihdr.IsLegal()) {
      fault_ = ImageFault::PngHeaderFields;
      return;
    }
    expectedBytes_ = PngInflatedBytes(ihdr.Width, ihdr.Height, bits, ihdr.Interlaced());
    rows_ = PngRows(ihdr.Width, ihdr.Height, bits, ihdr.Interlaced());
    needsPalette_ = ihdr.ColorType == kPaletteColorType;
  }
  fieldBytes_ = 0;
  stage_ = Stage::ChunkCrc;
}

void PngCheck::EndChunk() {
  fieldBytes_ = 0;
  stage_ = Stage::ChunkHead;
  if (chunkType_ != kIend) return;
  stage_ = Stage::Ended;
  if (!sawData_) {
    fault_ = ImageFault::PngNoData;
  } else if (inflatedBytes_ != expectedBytes_) {
    fault_ = ImageFault::PngDataSize;
  } else if (!streamEnded_) {
    fault_ = ImageFault::PngInflate;
  }
}

void PngCheck::Inflate(const uint8_t* data, size_t count) {
  // Data after the end of the stream is left alone, as readers do.
  if (streamEnded_ || fault_ != ImageFault::None) return;
  z_stream& s = *stream_;
  s.next_in = const_cast<Bytef*>(data);
  s.avail_in = uInt(count);
  for (;;) {
    s.next_out = scratch_.data();
    s.avail_out = uInt(scratch_.size());
    int rc = inflate(&s, Z_NO_FLUSH);
    size_t produced = scratch_.size() - s.avail_out;
    inflatedBytes_ += produced;
    if (inflatedBytes_ > expectedBytes_) {
      fault_ = ImageFault::PngDataSize;
      return;
    }
    if (!rows_.Follow(scratch_.data(), produced)) {
      fault_ = ImageFault::PngFilterType;
      return;
    }
    if (rc == Z_STREAM_END) {
      streamEnded_ = true;
      return;
    }
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc == Z_BUF_ERROR) return;  // nothing left to take in
    if (rc != Z_OK) {
      fault_ = ImageFault::PngInflate;
      return;
    }
    if (s.avail_in == 0 && s.avail_out != 0) return;
  }
}

ImageFault PngCheck::Finish() const {
  if (fault_ != ImageFault::None) return fault_;
  return stage_ == Stage::Ended ? ImageFault::None : ImageFault::PngNoEnd;
}

}  // namespace zeb
