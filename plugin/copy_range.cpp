#include "plugin/copy_range.h"

#include "container/positioned_io.h"

namespace zeb {

template <class CharT>
int64_t CopyRange(platform::FileHandle source, platform::FileHandle destination, uint32_t sourcePosition,
                  uint32_t destinationPosition, uint32_t count, typename HostText<CharT>::ProgressProc progress,
                  const CharT* name, bool reportSizes) {
  if (count == 0) return 0;
  if (!IsReachable(sourcePosition) || !IsReachable(destinationPosition)) return 0;
  uint8_t buffer[kCopyChunkBytes];
  uint32_t copied = 0;
  while (copied < count) {
    uint32_t chunk = count - copied < kCopyChunkBytes ? count - copied : kCopyChunkBytes;
    if (platform::PositionedRead(source, buffer, chunk, uint64_t(sourcePosition) + copied) != chunk) break;
    if (platform::PositionedWrite(destination, buffer, chunk, uint64_t(destinationPosition) + copied) != chunk) break;
    copied += chunk;
    if (progress != nullptr && progress(const_cast<CharT*>(name), reportSizes ? int(chunk) : 0) == 0)
      return kCopyCancelled;
  }
  return copied;
}

template int64_t CopyRange(platform::FileHandle, platform::FileHandle, uint32_t, uint32_t, uint32_t,
                           HostText<char>::ProgressProc, const char*, bool);
template int64_t CopyRange(platform::FileHandle, platform::FileHandle, uint32_t, uint32_t, uint32_t,
                           HostText<platform::WideChar>::ProgressProc, const platform::WideChar*, bool);

}  // namespace zeb
