// What the system itself makes of a cursor file, for tests that take it as the judge.
// Windows builds only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/file.h"

namespace zeb::platform {

struct SystemCursor {
  bool TellsSteps = false;      // whether the system says how it animates the cursor
  std::vector<uint32_t> Rates;  // then one per step, in jiffies of 1/60 s
};

// None when the system does not load the file as a cursor.
std::optional<SystemCursor> LoadSystemCursor(const NativePath& path);

}  // namespace zeb::platform
