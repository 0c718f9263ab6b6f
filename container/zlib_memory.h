// zlib's blocks come from operator new, so that exhausted memory is seen as everywhere
// else: a stream that cannot be set up throws std::bad_alloc from the code that set it up.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <limits>
#include <new>

namespace zeb {

inline voidpf ZlibAllocate(voidpf, uInt items, uInt size) {
  if (size != 0 && items > std::numeric_limits<size_t>::max() / size) return Z_NULL;
  return ::operator new(size_t(items) * size, std::nothrow);
}
inline void ZlibFree(voidpf, voidpf block) { ::operator delete(block); }

}  // namespace zeb
