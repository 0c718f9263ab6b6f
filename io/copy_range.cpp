#include "io/copy_range.h"

#include "io/positioned_io.h"

namespace zeb {

namespace {

// A damaged directory promises data past the end; a file that holds it and still does
// not give it failed to read. A size that can't be told is a read that failed.
CopyResult ShortReadCause(platform::FileHandle source, uint64_t end) {
  std::optional<uint64_t> size = platform::SizeOf(source);
  return size && *size < end ? CopyResult::SourceEnded : CopyResult::ReadFailed;
}

// Reads the range piece by piece with `read` (buffer, bytes, bytes before them), which
// answers Copied when it read them all, and hands each to `take` (the same), which
// answers false when it could not take them all. Pieces end on the chunk boundaries of
// `alignment` plus the bytes taken; the sink still hears of the range in whole chunks
// from its start.
template <class Read, class Take>
CopyResult StreamRange(uint32_t count, uint64_t alignment, CopySink sink, Read read, Take take) {
  uint8_t buffer[kCopyChunkBytes];
  uint32_t copied = 0, reported = 0;
  while (copied < count) {
    uint32_t toBoundary = kCopyChunkBytes - uint32_t((alignment + copied) % kCopyChunkBytes);
    uint32_t piece = count - copied < toBoundary ? count - copied : toBoundary;
    if (CopyResult got = read(buffer, piece, copied); got != CopyResult::Copied) return got;
    if (!take(buffer, piece, copied)) return CopyResult::WriteShort;
    copied += piece;
    while (sink && (copied - reported >= kCopyChunkBytes || (copied == count && reported < count))) {
      uint32_t chunk = count - reported < kCopyChunkBytes ? count - reported : kCopyChunkBytes;
      reported += chunk;
      if (!sink(chunk)) return CopyResult::Cancelled;
    }
  }
  return CopyResult::Copied;
}

}  // namespace

CopyResult CopyRange(platform::FileHandle source, platform::FileHandle destination, uint32_t sourcePosition,
                     uint32_t destinationPosition, uint32_t count, CopySink sink) {
  if (count == 0) return CopyResult::Copied;
  if (!IsReachable(sourcePosition)) return CopyResult::SourceEnded;
  if (!IsReachable(destinationPosition)) return CopyResult::WriteShort;
  // Writes end on the destination's chunk boundaries, which the page cache takes fastest.
  return StreamRange(
      count, destinationPosition, sink,
      [&](uint8_t* bytes, uint32_t piece, uint32_t before) {
        return platform::PositionedRead(source, bytes, piece, uint64_t(sourcePosition) + before) == piece
                   ? CopyResult::Copied
                   : ShortReadCause(source, uint64_t(sourcePosition) + count);
      },
      [&](const uint8_t* bytes, uint32_t piece, uint32_t before) {
        return platform::PositionedWrite(destination, bytes, piece, uint64_t(destinationPosition) + before) == piece;
      });
}

CopyResult ReadRange(const ByteSource& source, uint64_t position, uint32_t count, RangeTaker take, CopySink sink) {
  return StreamRange(
      count, 0, sink,
      [&](uint8_t* bytes, uint32_t piece, uint32_t before) {
        uint64_t at = position + before;
        uint64_t held = at < source.Size() ? source.Size() - at : 0;
        if (held >= piece) return source.Read(at, bytes, piece) ? CopyResult::Copied : CopyResult::ReadFailed;
        if (held != 0 && source.Read(at, bytes, uint32_t(held))) take(bytes, uint32_t(held));
        return CopyResult::SourceEnded;
      },
      [&](const uint8_t* bytes, uint32_t piece, uint32_t) {
        take(bytes, piece);
        return true;
      });
}

CopyResult WriteChunks(platform::FileHandle destination, uint32_t position, const uint8_t* bytes, uint32_t count,
                       CopySink sink) {
  if (!IsReachable(position)) return CopyResult::WriteShort;
  for (uint32_t written = 0; written < count;) {
    uint32_t chunk = count - written < kCopyChunkBytes ? count - written : kCopyChunkBytes;
    if (platform::PositionedWrite(destination, bytes + written, chunk, uint64_t(position) + written) != chunk)
      return CopyResult::WriteShort;
    written += chunk;
    if (sink && !sink(chunk)) return CopyResult::Cancelled;
  }
  return CopyResult::Copied;
}

}  // namespace zeb
