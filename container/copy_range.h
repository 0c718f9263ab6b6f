// The one way image data moves between files, or into the image check: in chunks of at
// most 64 KiB, with a progress report after each chunk through which the host can cancel.
#pragma once

#include <cstdint>
#include <vector>

#include "container/image_check.h"
#include "platform/file.h"
#include "wcx/host_conventions.h"

namespace zeb {

constexpr uint32_t kCopyChunkBytes = 65536;

// How far a whole operation has come, in the host's form of a total percentage:
// -1000 for nothing done ... -1100 for all.
struct TotalShare {
  uint64_t Done = 0;
  uint64_t Total = 0;
  int Report() const { return Total == 0 || Done >= Total ? -1100 : -1000 - int(Done * 100 / Total); }
};

// What each report of a copy says besides its name.
enum class SizeReport {
  ChunkBytes,  // the bytes of the chunk
  Nothing,     // 0: the bytes are not the host's to count
  Share,       // the share of the whole passed, the chunk added to it
};

// Where a copy's reports go; without a callback it runs unreported.
template <class CharT>
struct CopyProgress {
  wcx::ProgressProcOf<CharT> Callback = nullptr;
  const CharT* Name = nullptr;
  SizeReport Sizes = SizeReport::ChunkBytes;
  TotalShare* Share = nullptr;  // with SizeReport::Share

  // False when the host asks to cancel.
  bool Report(const CharT* name, int size) const {
    return Callback == nullptr || Callback(const_cast<CharT*>(name), size) != 0;
  }
};

enum class CopyResult {
  Copied,
  SourceEnded,  // the source ends before the range does (or a position is out of reach)
  ReadFailed,   // the source holds the range but would not give it
  WriteShort,   // the destination took less
  Cancelled,    // the host's callback answered 0
};

// Copies `count` bytes from one position to another.
template <class CharT>
CopyResult CopyRange(platform::FileHandle source, platform::FileHandle destination, uint32_t sourcePosition,
                     uint32_t destinationPosition, uint32_t count, const CopyProgress<CharT>& progress);

// Writes `count` bytes made in memory, reported in the chunks of a copy.
template <class CharT>
CopyResult WriteChunks(platform::FileHandle destination, uint32_t position, const uint8_t* bytes, uint32_t count,
                       const CopyProgress<CharT>& progress);

// Reads `count` bytes from a position into `out`, with the reports a copy of them gives;
// SourceEnded or ReadFailed when they are not all there.
template <class CharT>
CopyResult CollectRange(platform::FileHandle source, uint32_t sourcePosition, uint32_t count, std::vector<uint8_t>& out,
                        const CopyProgress<CharT>& progress);

// Reads `count` bytes from a position into the check, with the reports a copy of them
// gives; SourceEnded or ReadFailed when they are not all there.
template <class CharT>
CopyResult CheckRange(platform::FileHandle source, uint32_t sourcePosition, uint32_t count, ImageCheck& check,
                      const CopyProgress<CharT>& progress);

}  // namespace zeb
