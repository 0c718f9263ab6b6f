#include "container/copy_range.h"

#include "container/positioned_io.h"

namespace zeb {

namespace {

// One report after `chunk` bytes; false when the host asks to cancel.
template <class CharT>
bool ReportChunk(const CopyProgress<CharT>& progress, uint32_t chunk) {
  int size = 0;
  switch (progress.Sizes) {
    case SizeReport::ChunkBytes:
      size = int(chunk);
      break;
    case SizeReport::Nothing:
      break;
    case SizeReport::Share:
      progress.Share->Done += chunk;
      size = progress.Share->Report();
      break;
  }
  return progress.Report(progress.Name, size);
}

// A damaged directory promises data past the end; a file that holds it and still does
// not give it failed to read. A size that can't be told is a read that failed.
CopyResult ShortReadCause(platform::FileHandle source, uint64_t end) {
  std::optional<uint64_t> size = platform::SizeOf(source);
  return size && *size < end ? CopyResult::SourceEnded : CopyResult::ReadFailed;
}

}  // namespace

template <class CharT>
CopyResult CopyRange(platform::FileHandle source, platform::FileHandle destination, uint32_t sourcePosition,
                     uint32_t destinationPosition, uint32_t count, const CopyProgress<CharT>& progress) {
  if (count == 0) return CopyResult::Copied;
  if (!IsReachable(sourcePosition)) return CopyResult::SourceEnded;
  if (!IsReachable(destinationPosition)) return CopyResult::WriteShort;
  uint8_t buffer[kCopyChunkBytes];
  uint32_t copied = 0, reported = 0;
  while (copied < count) {
    // Writes end on the destination's chunk boundaries, which the page cache takes
    // fastest; the host still hears of the range in whole chunks from its start.
    uint32_t toBoundary = kCopyChunkBytes - uint32_t((uint64_t(destinationPosition) + copied) % kCopyChunkBytes);
    uint32_t piece = count - copied < toBoundary ? count - copied : toBoundary;
    if (platform::PositionedRead(source, buffer, piece, uint64_t(sourcePosition) + copied) != piece)
      return ShortReadCause(source, uint64_t(sourcePosition) + count);
    if (platform::PositionedWrite(destination, buffer, piece, uint64_t(destinationPosition) + copied) != piece)
      return CopyResult::WriteShort;
    copied += piece;
    while (progress.Callback != nullptr &&
           (copied - reported >= kCopyChunkBytes || (copied == count && reported < count))) {
      uint32_t chunk = count - reported < kCopyChunkBytes ? count - reported : kCopyChunkBytes;
      reported += chunk;
      if (!ReportChunk(progress, chunk)) return CopyResult::Cancelled;
    }
  }
  return CopyResult::Copied;
}

template <class CharT>
CopyResult WriteChunks(platform::FileHandle destination, uint32_t position, const uint8_t* bytes, uint32_t count,
                       const CopyProgress<CharT>& progress) {
  if (!IsReachable(position)) return CopyResult::WriteShort;
  for (uint32_t written = 0; written < count;) {
    uint32_t chunk = count - written < kCopyChunkBytes ? count - written : kCopyChunkBytes;
    if (platform::PositionedWrite(destination, bytes + written, chunk, uint64_t(position) + written) != chunk)
      return CopyResult::WriteShort;
    written += chunk;
    if (progress.Callback != nullptr && !ReportChunk(progress, chunk)) return CopyResult::Cancelled;
  }
  return CopyResult::Copied;
}

template CopyResult CopyRange(platform::FileHandle, platform::FileHandle, uint32_t, uint32_t, uint32_t,
                              const CopyProgress<char>&);
template CopyResult CopyRange(platform::FileHandle, platform::FileHandle, uint32_t, uint32_t, uint32_t,
                              const CopyProgress<platform::WideChar>&);

template CopyResult WriteChunks(platform::FileHandle, uint32_t, const uint8_t*, uint32_t, const CopyProgress<char>&);
template CopyResult WriteChunks(platform::FileHandle, uint32_t, const uint8_t*, uint32_t,
                                const CopyProgress<platform::WideChar>&);

}  // namespace zeb
