#include "reading/archive_registry.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace zeb {

namespace {

using Entry = std::pair<uintptr_t, std::shared_ptr<ArchiveState>>;

// Constant-initialised, so no open depends on the order of static initialisation. Hosts
// keep a handful of containers open at a time: a short list scanned is faster to look
// up in than a hash table, and every call on a handle looks it up.
struct Registry {
  std::mutex Lock;
  uintptr_t LastHandle = 0;
  std::vector<Entry> Live;

  std::vector<Entry>::iterator Find(wcx::Handle handle) {
    uintptr_t key = reinterpret_cast<uintptr_t>(handle);
    return std::find_if(Live.begin(), Live.end(), [key](const Entry& e) { return e.first == key; });
  }
};
Registry registry;

}  // namespace

wcx::Handle RegisterArchive(std::shared_ptr<ArchiveState> state) {
  std::lock_guard<std::mutex> lock(registry.Lock);
  // Neither 0 (no handle) nor -1, which hosts pass when they mean none.
  uintptr_t handle = registry.LastHandle + 1;
  if (handle == UINTPTR_MAX) handle = 1;
  registry.Live.emplace_back(handle, std::move(state));
  registry.LastHandle = handle;
  return reinterpret_cast<wcx::Handle>(handle);
}

std::shared_ptr<ArchiveState> FindArchive(wcx::Handle handle) {
  std::lock_guard<std::mutex> lock(registry.Lock);
  auto found = registry.Find(handle);
  return found == registry.Live.end() ? nullptr : found->second;
}

HeldArchive::HeldArchive(wcx::Handle handle) : lock_(registry.Lock) {
  auto found = registry.Find(handle);
  if (found != registry.Live.end()) state_ = found->second.get();
}

bool UnregisterArchive(wcx::Handle handle) {
  std::shared_ptr<ArchiveState> closing;
  std::lock_guard<std::mutex> lock(registry.Lock);
  auto found = registry.Find(handle);
  if (found == registry.Live.end()) return false;
  // Released after the lock: closing the file is no reason to hold up other handles.
  closing = std::move(found->second);
  *found = std::move(registry.Live.back());
  registry.Live.pop_back();
  return true;
}

size_t LiveArchiveCount() {
  std::lock_guard<std::mutex> lock(registry.Lock);
  return registry.Live.size();
}

}  // namespace zeb
