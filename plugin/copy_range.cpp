#include "plugin/copy_range.h"

#include "container/positioned_io.h"

namespace zeb {

namespace {

// `sizeFor` turns a reported chunk's byte count into the size the host is given.
template <class CharT, class SizeFor>
int64_t Copy(platform::FileHandle source, platform::FileHandle destination, uint32_t sourcePosition,
             uint32_t destinationPosition, uint32_t count, typename HostText<CharT>::ProgressProc progress,
             const CharT* name, SizeFor sizeFor) {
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
      if (progress(const_cast<CharT*>(name), sizeFor(chunk)) == 0) return kCopyCancelled;
    }
  }
  return copied;
}

}  // namespace

template <class CharT>
int64_t CopyRange(platform::FileHandle source, platform::FileHandle destination, uint32_t sourcePosition,
                  uint32_t destinationPosition, uint32_t count, typename HostText<CharT>::ProgressProc progress,
                  const CharT* name, bool reportSizes) {
  return Copy<CharT>(source, destination, sourcePosition, destinationPosition, count, progress, name,
                     [&](uint32_t chunk) { return reportSizes ? int(chunk) : 0; });
}

template <class CharT>
int64_t CopyRange(platform::FileHandle source, platform::FileHandle destination, uint32_t sourcePosition,
                  uint32_t destinationPosition, uint32_t count, typename HostText<CharT>::ProgressProc progress,
                  const CharT* name, TotalShare& share) {
  return Copy<CharT>(source, destination, sourcePosition, destinationPosition, count, progress, name,
                     [&](uint32_t chunk) {
                       share.Done += chunk;
                       return share.Report();
                     });
}

template int64_t CopyRange(platform::FileHandle, platform::FileHandle, uint32_t, uint32_t, uint32_t,
                           HostText<char>::ProgressProc, const char*, bool);
template int64_t CopyRange(platform::FileHandle, platform::FileHandle, uint32_t, uint32_t, uint32_t,
                           HostText<platform::WideChar>::ProgressProc, const platform::WideChar*, bool);
template int64_t CopyRange(platform::FileHandle, platform::FileHandle, uint32_t, uint32_t, uint32_t,
                           HostText<char>::ProgressProc, const char*, TotalShare&);
template int64_t CopyRange(platform::FileHandle, platform::FileHandle, uint32_t, uint32_t, uint32_t,
                           HostText<platform::WideChar>::ProgressProc, const platform::WideChar*, TotalShare&);

}  // namespace zeb
