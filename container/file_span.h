// A stretch of a file: where it starts and how many bytes it holds.
#pragma once

#include <cstdint>

namespace zeb {

struct FileSpan {
  uint32_t Offset = 0;
  uint32_t Size = 0;
};

}  // namespace zeb
