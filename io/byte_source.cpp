#include "io/byte_source.h"

#include <algorithm>
#include <cstring>

#include "io/positioned_io.h"

namespace zeb {

ByteSource ByteSource::Slice(uint64_t offset, uint64_t size) const {
  if (offset > size_) return ByteSource(memory_, file_, base_ + size_, 0);
  return ByteSource(memory_, file_, base_ + offset, size <= size_ - offset ? size : size_ - offset);
}

bool ByteSource::Read(uint64_t position, void* out, uint32_t count) const {
  if (position > size_ || count > size_ - position) return false;
  return count == 0 || ReadSome(position, out, count) == count;
}

uint32_t ByteSource::ReadSome(uint64_t position, void* out, uint32_t count) const {
  if (position >= size_) return 0;
  uint32_t want = uint32_t(std::min<uint64_t>(count, size_ - position));
  uint64_t at = base_ + position;
  if (memory_ != nullptr) {
    std::memcpy(out, memory_ + at, want);
    return want;
  }
  if (at > kMostReachable) return 0;
  return uint32_t(platform::PositionedRead(file_, out, want, at));
}

}  // namespace zeb
