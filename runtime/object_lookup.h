// Which loaded object holds an address, and where its unwind table lies.
#pragma once

#include <cstdint>

namespace zeb::platform {

struct LoadedObject {
  uintptr_t MapStart = 0;
  uintptr_t MapEnd = 0;
  // The object's PT_GNU_EH_FRAME, or 0 when it has none.
  uintptr_t EhFrame = 0;
};

// True when `address` lies in a loaded object's mapping, which it then describes.
bool FindLoadedObject(const void* address, LoadedObject& object);

}  // namespace zeb::platform
