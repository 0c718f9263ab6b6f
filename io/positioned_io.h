// Reads and writes of exactly N bytes at an absolute position. Positions are those of
// the format's 32-bit offsets, but only those below 2^31 can be reached.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace zeb {

// The last position that reads and writes reach; a file read whole or made stays within it.
constexpr uint32_t kMostReachable = 0x7FFFFFFF;

bool ReadAt(platform::FileHandle file, void* buffer, uint32_t position, uint32_t count);
bool WriteAt(platform::FileHandle file, const void* buffer, uint32_t position, uint32_t count);

// Whether reads and writes can start at this position.
bool IsReachable(uint32_t position);

}  // namespace zeb
