// The one way image data moves between files: in chunks of at most 64 KiB, with a
// progress report after each chunk through which the host can cancel.
#pragma once

#include <cstdint>

#include "plugin/archive_state.h"

namespace zeb {

constexpr uint32_t kCopyChunkBytes = 65536;
constexpr int64_t kCopyCancelled = -1;

// How far a whole operation has come, in the host's form of a total percentage:
// -1000 for nothing done ... -1100 for all.
struct TotalShare {
  uint64_t Done = 0;
  uint64_t Total = 0;
  int Report() const { return Total == 0 || Done >= Total ? -1100 : -1000 - int(Done * 100 / Total); }
};

// Copies `count` bytes from one position to another. Returns the bytes copied (fewer
// after a short read or write, 0 when a position cannot be reached) or kCopyCancelled
// once the callback returns 0. The callback gets `name` and the chunk's size, or 0 when
// `reportSizes` is false; given a `share`, it gets instead the share of the whole that
// has been passed, the chunk added to its Done. Without a callback the copy runs
// unreported.
template <class CharT>
int64_t CopyRange(platform::FileHandle source, platform::FileHandle destination, uint32_t sourcePosition,
                  uint32_t destinationPosition, uint32_t count, typename HostText<CharT>::ProgressProc progress,
                  const CharT* name, bool reportSizes, TotalShare* share = nullptr);

}  // namespace zeb
