#include "container/positioned_io.h"

namespace zeb {

constexpr uint32_t kUnreachable = 0x80000000u;

bool SeekExactly(platform::FileHandle file, uint32_t position) {
  return position < kUnreachable && platform::Seek(file, position) == int64_t(position);
}

bool ReadAt(platform::FileHandle file, void* buffer, uint32_t position, uint32_t count) {
  return position < kUnreachable && platform::PositionedRead(file, buffer, count, position) == count;
}

bool WriteAt(platform::FileHandle file, const void* buffer, uint32_t position, uint32_t count) {
  return position < kUnreachable && platform::PositionedWrite(file, buffer, count, position) == count;
}

}  // namespace zeb
