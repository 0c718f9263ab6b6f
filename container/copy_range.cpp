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

// Reads the range chunk by chunk and hands each piece to `take` (buffer, bytes, bytes
// before it), which answers false when it could not take them all. Pieces end on the
// chunk boundaries of `alignment` plus the bytes taken; the host still hears of the
// range in whole chunks from its start.
template <class CharT, class Take>
CopyResult StreamRange(platform::FileHandle source, uint32_t sourcePosition, uint32_t count, uint64_t alignment,
                       const CopyProgress<CharT>& progress, Take take) {
  if (count == 0) return CopyResult::Copied;
  if (!IsReachable(sourcePosition)) return CopyResult::SourceEnded;
  uint8_t buffer[kCopyChunkBytes];
  uint32_t copied = 0, reported = 0;
  while (copied < count) {
    uint32_t toBoundary = kCopyChunkBytes - uint32_t((alignment + copied) % kCopyChunkBytes);
    uint32_t piece = count - copied < toBoundary ? count - copied : toBoundary;
    if (platform::PositionedRead(source, buffer, piece, uint64_t(sourcePosition) + copied) != piece)
      return ShortReadCause(source, uint64_t(sourcePosition) + count);
    if (!take(buffer, piece, copied)) return CopyResult::WriteShort;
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

}  // namespace

template <class CharT>
CopyResult CopyRange(platform::FileHandle source, platform::FileHandle destination, uint32_t sourcePosition,
                     uint32_t destinationPosition, uint32_t count, const CopyProgress<CharT>& progress) {
  if (count != 0 && IsReachable(sourcePosition) && !IsReachable(destinationPosition)) return CopyResult::WriteShort;
  // Writes end on the destination's chunk boundaries, which the page cache takes fastest.
  return StreamRange(source, sourcePosition, count, destinationPosition, progress,
                     [&](const uint8_t* bytes, uint32_t piece, uint32_t before) {
                       return platform::PositionedWrite(destination, bytes, piece,
                                                        uint64_t(destinationPosition) + before) == piece;
                     });
}

template <class CharT>
CopyResult CheckRange(platform::FileHandle source, uint32_t sourcePosition, uint32_t count, ImageCheck& check,
                      const CopyProgress<CharT>& progress) {
  return StreamRange(source, sourcePosition, count, 0, progress, [&](const uint8_t* bytes, uint32_t piece, uint32_t) {
    check.Feed(bytes, piece);
    return true;
  });
}

template <class CharT>
CopyResult CollectRange(platform::FileHandle source, uint32_t sourcePosition, uint32_t count, std::vector<uint8_t>& out,
                        const CopyProgress<CharT>& progress) {
  out.clear();
  out.reserve(count);
  return StreamRange(source, sourcePosition, count, 0, progress, [&](const uint8_t* bytes, uint32_t piece, uint32_t) {
    out.insert(out.end(), bytes, bytes + piece);
    return true;
  });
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
template CopyResult CheckRange(platform::FileHandle, uint32_t, uint32_t, ImageCheck&, const CopyProgress<char>&);
template CopyResult CheckRange(platform::FileHandle, uint32_t, uint32_t, ImageCheck&,
                               const CopyProgress<platform::WideChar>&);

template CopyResult CollectRange(platform::FileHandle, uint32_t, uint32_t, std::vector<uint8_t>&,
                                 const CopyProgress<char>&);
template CopyResult CollectRange(platform::FileHandle, uint32_t, uint32_t, std::vector<uint8_t>&,
                                 const CopyProgress<platform::WideChar>&);
template CopyResult WriteChunks(platform::FileHandle, uint32_t, const uint8_t*, uint32_t, const CopyProgress<char>&);
template CopyResult WriteChunks(platform::FileHandle, uint32_t, const uint8_t*, uint32_t,
                                const CopyProgress<platform::WideChar>&);

}  // namespace zeb
