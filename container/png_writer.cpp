#include "container/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "container/icon_format.h"
#include "container/zlib_memory.h"

namespace zeb {

namespace {

// The most a stored block holds; each segment of the rows is one block's worth.
constexpr size_t kSegmentBytes = 65535;
// A stored block's own bytes: its header byte, LEN and NLEN.
constexpr size_t kStoredBlockHead = 5;
constexpr size_t kZlibHeaderBytes = 2, kAdlerBytes = 4;
// A chunk's length, type and CRC.
constexpr size_t kChunkFrame = 12;
constexpr size_t kIhdrBytes = 13;
constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// A 32 KiB window, deflate, the default level; the check bits make the pair a multiple of 31.
constexpr uint8_t kZlibHeader[kZlibHeaderBytes] = {0x78, 0x9C};

void StoreBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

uint64_t RowStreamBytes(uint32_t width, uint32_t height) { return uint64_t(height) * (1 + uint64_t(width) * 4); }

uint64_t SegmentCount(uint64_t rowStreamBytes) { return (rowStreamBytes + kSegmentBytes - 1) / kSegmentBytes; }

// Appends a chunk frame around `data` bytes already written at `start` + 8.
void CloseChunk(std::vector<uint8_t>& out, size_t start, size_t dataBytes) {
  uint8_t* chunk = out.data() + start;
  StoreBe32(chunk, uint32_t(dataBytes));
  StoreBe32(chunk + 8 + dataBytes, uint32_t(crc32(0, chunk + 4, uInt(4 + dataBytes))));
  out.resize(start + kChunkFrame + dataBytes);
}

// Grows `out` by a chunk of `dataBytes` at most, its type written; returns where it starts.
size_t OpenChunk(std::vector<uint8_t>& out, const char (&type)[5], size_t dataBytes) {
  size_t start = out.size();
  out.resize(start + kChunkFrame + dataBytes);
  std::memcpy(out.data() + start + 4, type, 4);
  return start;
}

}  // namespace

uint64_t StoredPngSize(uint32_t width, uint32_t height) {
  uint64_t rows = RowStreamBytes(width, height);
  uint64_t segments = SegmentCount(rows);
  uint64_t zlibStream = kZlibHeaderBytes + rows + segments * kStoredBlockHead + kAdlerBytes;
  return sizeof kSignature + (kChunkFrame + kIhdrBytes) + segments * kChunkFrame + zlibStream + kChunkFrame;
}

PngWriter::PngWriter(uint32_t width, uint32_t height) : stream_(std::make_unique<z_stream_s>()) {
  z_stream_s& s = *stream_;
  s.zalloc = ZlibAllocate;
  s.zfree = ZlibFree;
  s.opaque = Z_NULL;
  // The buffers first: once the stream is open, nothing may throw before the constructor
  // ends, or no destructor would close it.
  segment_.resize(size_t(std::min<uint64_t>(kSegmentBytes, RowStreamBytes(width, height))));
  output_.reserve(sizeof kSignature + kChunkFrame + kIhdrBytes + kChunkFrame + kZlibHeaderBytes + kSegmentBytes +
                  kStoredBlockHead + kAdlerBytes + kChunkFrame);
  // Raw deflate: the zlib header and the Adler-32 are written here, around segments that
  // may be stored instead of deflated.
  if (deflateInit2(&s, kPngDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  streamOpen_ = true;

  output_.assign(kSignature, kSignature + sizeof kSignature);
  size_t ihdr = OpenChunk(output_, "IHDR", kIhdrBytes);
  uint8_t* fields = output_.data() + ihdr + 8;
  StoreBe32(fields, width);
  StoreBe32(fields + 4, height);
  const uint8_t depthAndKind[] = {8, 6, 0, 0, 0};  // 8-bit RGBA; deflate, adaptive filters, no interlace
  std::memcpy(fields + 8, depthAndKind, sizeof depthAndKind);
  CloseChunk(output_, ihdr, kIhdrBytes);
}

PngWriter::~PngWriter() {
  if (streamOpen_) deflateEnd(stream_.get());
}

void PngWriter::BeginRow() {
  const uint8_t noFilter = 0;
  Add(&noFilter, 1);
}

void PngWriter::AddPixels(const uint8_t* rgba, size_t count) { Add(rgba, count * 4); }

void PngWriter::Add(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    // A full segment is written only once more bytes come, so that the last one is never empty.
    if (segmentBytes_ == segment_.size()) {
      WriteSegment(false);
      segmentBytes_ = 0;
    }
    size_t take = std::min(count, segment_.size() - segmentBytes_);
    std::memcpy(segment_.data() + segmentBytes_, bytes, take);
    segmentBytes_ += take;
    bytes += take;
    count -= take;
  }
}

void PngWriter::Finish() {
  WriteSegment(true);
  size_t end = OpenChunk(output_, "IEND", 0);
  CloseChunk(output_, end, 0);
}

void PngWriter::WriteSegment(bool last) {
  const size_t count = segmentBytes_;
  const size_t storedBytes = kStoredBlockHead + count;
  adler_ = uint32_t(adler32(adler_, segment_.data(), uInt(count)));
  size_t head = firstSegment_ ? kZlibHeaderBytes : 0, tail = last ? kAdlerBytes : 0;
  size_t chunk = OpenChunk(output_, "IDAT", head + storedBytes + tail);
  uint8_t* data = output_.data() + chunk + 8;
  if (firstSegment_) std::memcpy(data, kZlibHeader, sizeof kZlibHeader);
  firstSegment_ = false;
  uint8_t* blocks = data + head;

  // A segment ends byte-aligned (a sync flush, or the end of the stream), so a stored
  // block can take its place: the window the next segment refers back to is the same rows.
  z_stream_s& s = *stream_;
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  s.next_in = segment_.data();
  s.avail_in = uInt(count);
  s.next_out = blocks;
  s.avail_out = uInt(storedBytes);
  int result = deflate(&s, flush);
  auto flushed = [&] { return s.avail_in == 0 && (last ? result == Z_STREAM_END : s.avail_out != 0); };
  size_t blockBytes = storedBytes - s.avail_out;
  if (!flushed()) {
    // Deflate needs more than storing: let it finish into scratch, and store the segment.
    uint8_t scratch[4096];
    while (!flushed() && result != Z_STREAM_ERROR) {
      s.next_out = scratch;
      s.avail_out = sizeof scratch;
      result = deflate(&s, flush);
    }
    blocks[0] = last ? 1 : 0;
    StoreLe16(blocks + 1, uint16_t(count));
    StoreLe16(blocks + 3, uint16_t(~count));
    std::memcpy(blocks + kStoredBlockHead, segment_.data(), count);
    blockBytes = storedBytes;
  }
  if (last) StoreBe32(blocks + blockBytes, adler_);
  CloseChunk(output_, chunk, head + blockBytes + tail);
}

}  // namespace zeb
