#include "plugin/copy_range.h"

#include "container/positioned_io.h"

namespace zeb {

template <class CharT>
int64_t CopyRange(platform::FileHandle source, platform::FileHandle destination, uint32_t sourcePosition,
                  uint32_t destinationPosition, uint32_t count, typename HostText<CharT>::ProgressProc progress,
                  const CharT* name, bool reportSizes, TotalShare* share) {
  if (count == 0) return 0;
  if (!IsReachable(sourcePosition) || !IsReachable(destinationPosition)) return 0;
  uint8_t buffer[kCopyChunkBytes];
  uint32_t copied = 0, reported = 0;
  while (copied < count) {
    // Writes end on the destination's chunk boundaries, which the page cache takes
    // fastest; the host still hears of the range in whole chunks from its start.
    uint32_t toBoundary = kCopyChunkBytes - uint32_t((uint64_t(destinationPosition) + copied) % kCopyChunkBytes);
    uint32_t piece = count - copied < toBoundary ? count - copied : toBoundary;
    if (platform::PositionedRead(source, buffer, piece, uint64_t(sourcePosition) + copied) != piece) break;
    if (platform::PositionedWrite(destination, buffer, piece, uint64_t(destinationPosition) + copied) != piece) break;
    copied += piece;
    while (progress != nullptr && (copied - reported >= kCopyChunkBytes || (copied == count && reported < count))) {
      uint32_t chunk = count - reported < kCopyChunkBytes ? count - reported : kCopyChunkBytes;
      reported += chunk;
      int size = reportSizes ? int(chunk) : 0;
      if (share != nullptr) {
        share->Done += chunk;
        size = share->Report();
      }
      if (progress(const_cast<CharT*>(name), size) == 0) return kCopyCancelled;
    }
  }
  return copied;
}

template int64_t CopyRange(platform::FileHandle, platform::FileHandle, uint32_t, uint32_t, uint32_t,
                           HostText<char>::ProgressProc, const char*, bool, TotalShare*);
template int64_t CopyRange(platform::FileHandle, platform::FileHandle, uint32_t, uint32_t, uint32_t,
                           HostText<platform::WideChar>::ProgressProc, const platform::WideChar*, bool, TotalShare*);

}  // namespace zeb
