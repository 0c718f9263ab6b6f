#include "container/byte_source.h"

#include <cstring>

#include "container/positioned_io.h"

namespace zeb {

ByteSource ByteSource::Slice(uint64_t offset, uint64_t size) const {
  if (offset > size_) return ByteSource(memory_, file_, base_ + size_, 0);
  return ByteSource(memory_, file_, base_ + offset, size <= size_ - offset ? size : size_ - offset);
}

bool ByteSource::Read(uint64_t position, void* out, uint32_t count) const {
  if (position > size_ || count > size_ - position) return false;
  if (count == 0) return true;
  uint64_t at = base_ + position;
  if (memory_ != nullptr) {
    std::memcpy(out, memory_ + at, count);
    return true;
  }
  return at <= UINT32_MAX && ReadAt(file_, out, uint32_t(at), count);
}

}  // namespace zeb
