#include "io/byte_source.h"

namespace zeb {

ByteSource ByteSource::Slice(uint64_t offset, uint64_t size) const {
  if (offset > size_) return ByteSource(memory_, file_, base_ + size_, 0);
  return ByteSource(memory_, file_, base_ + offset, size <= size_ - offset ? size : size_ - offset);
}

}  // namespace zeb
