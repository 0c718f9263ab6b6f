#include "plugin/archive_registry.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace zeb {

namespace {

struct Registry {
  std::mutex Lock;
  uintptr_t LastHandle = 0;
  std::unordered_map<uintptr_t, std::shared_ptr<ArchiveState>> Live;
};

// Made on first use, so that no open depends on the order of static initialisation.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

uintptr_t Key(wcx::Handle handle) { return reinterpret_cast<uintptr_t>(handle); }

}  // namespace

wcx::Handle RegisterArchive(std::shared_ptr<ArchiveState> state) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.Lock);
  // Neither 0 (no handle) nor -1, which hosts pass when they mean none.
  uintptr_t handle = registry.LastHandle + 1;
  if (handle == UINTPTR_MAX) handle = 1;
  registry.Live.emplace(handle, std::move(state));
  registry.LastHandle = handle;
  return reinterpret_cast<wcx::Handle>(handle);
}

std::shared_ptr<ArchiveState> FindArchive(wcx::Handle handle) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.Lock);
  auto found = registry.Live.find(Key(handle));
  return found == registry.Live.end() ? nullptr : found->second;
}

bool UnregisterArchive(wcx::Handle handle) {
  std::shared_ptr<ArchiveState> closing;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.Lock);
  auto found = registry.Live.find(Key(handle));
  if (found == registry.Live.end()) return false;
  // Released after the lock: closing the file is no reason to hold up other handles.
  closing = std::move(found->second);
  registry.Live.erase(found);
  return true;
}

size_t LiveArchiveCount() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.Lock);
  return registry.Live.size();
}

}  // namespace zeb
