// The bytes of a file, or of a stretch of memory, read by position: the readers of
// images run alike over a listed file and over bytes held in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "io/positioned_io.h"
#include "platform/file.h"

namespace zeb {

class ByteSource {
 public:
  static ByteSource OfMemory(const uint8_t* bytes, size_t size) { return ByteSource(bytes, nullptr, 0, size); }
  static ByteSource OfFile(platform::FileHandle file, uint64_t size) { return ByteSource(nullptr, file, 0, size); }

  uint64_t Size() const { return size_; }
  // The `size` bytes from `offset` on, as a source of their own; empty past the end.
  ByteSource Slice(uint64_t offset, uint64_t size) const;
  // True when all `count` bytes at `position` were read.
  bool Read(uint64_t position, void* out, uint32_t count) const {
    if (position > size_ || count > size_ - position) return false;
    return count == 0 || ReadSome(position, out, count) == count;
  }
  // Up to `count` bytes at `position` in one read: fewer where the source ends, none when
  // the read fails. The count read. Both are inline: a program's listing is mostly such
  // reads, and a call level around each one cost it a few percent.
  uint32_t ReadSome(uint64_t position, void* out, uint32_t count) const {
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

 private:
  ByteSource(const uint8_t* memory, platform::FileHandle file, uint64_t base, uint64_t size)
      : memory_(memory), file_(file), base_(base), size_(size) {}

  const uint8_t* memory_;
  platform::FileHandle file_;
  uint64_t base_;
  uint64_t size_;
};

}  // namespace zeb
