// The one way image data moves between files, or out of a file into memory or a check: in
// chunks of at most 64 KiB, with a report to a sink after each chunk, which can stop it.
#pragma once

#include <cstdint>

#include "io/byte_source.h"
#include "io/function_ref.h"
#include "platform/file.h"

namespace zeb {

constexpr uint32_t kCopyChunkBytes = 65536;

// Hears the bytes of each chunk a copy has moved, and answers whether it goes on. The
// chunks are whole ones from the range's start, the last one shorter. An empty sink hears
// nothing, and the copy runs to its end.
using CopySink = FunctionRef<bool(uint32_t chunkBytes)>;

// Takes the bytes a read hands it, piece by piece: at most a chunk at a time, in order.
using RangeTaker = FunctionRef<void(const uint8_t* bytes, uint32_t count)>;

enum class CopyResult {
  Copied,
  SourceEnded,  // the source ends before the range does (or a position is out of reach)
  ReadFailed,   // the source holds the range but would not give it
  WriteShort,   // the destination took less
  Cancelled,    // the sink answered false
};

// Copies `count` bytes from one position to another.
CopyResult CopyRange(platform::FileHandle source, platform::FileHandle destination, uint32_t sourcePosition,
                     uint32_t destinationPosition, uint32_t count, CopySink sink = {});

// Writes `count` bytes made in memory, reported in the chunks of a copy.
CopyResult WriteChunks(platform::FileHandle destination, uint32_t position, const uint8_t* bytes, uint32_t count,
                       CopySink sink = {});

// Hands the `count` bytes at `position` to `take`, with the reports a copy of them gives.
// Where the source ends inside the range, `take` gets what there is and the result is
// SourceEnded; a read that fails where the source holds the bytes is ReadFailed.
CopyResult ReadRange(const ByteSource& source, uint64_t position, uint32_t count, RangeTaker take, CopySink sink = {});

}  // namespace zeb
