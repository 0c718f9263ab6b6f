#include "io/positioned_io.h"

namespace zeb {

bool IsReachable(uint32_t position) { return position <= kMostReachable; }

bool ReadAt(platform::FileHandle file, void* buffer, uint32_t position, uint32_t count) {
  return IsReachable(position) && platform::PositionedRead(file, buffer, count, position) == count;
}

bool WriteAt(platform::FileHandle file, const void* buffer, uint32_t position, uint32_t count) {
  return IsReachable(position) && platform::PositionedWrite(file, buffer, count, position) == count;
}

}  // namespace zeb
