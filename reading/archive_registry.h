// The handles handed to the host, each naming one open container until it is closed.
// A handle is a number that is never handed out twice, so a stale or foreign one is
// recognised rather than taken for whatever now lives at an address.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

#include "reading/archive_state.h"
#include "wcx/wcx_interface.h"

namespace zeb {

// Makes the state live and returns its new handle. Exhausted memory reaches the caller
// as std::bad_alloc, with nothing registered.
wcx::Handle RegisterArchive(std::shared_ptr<ArchiveState> state);
// The live state of a handle, or none. The state outlives a close made meanwhile by
// another thread until the caller lets go of it.
std::shared_ptr<ArchiveState> FindArchive(wcx::Handle handle);

// The live state of a handle (or none) with the registry held, so that no handle opens
// or closes meanwhile: for short work that calls nothing outside the plug-in, such as
// handing out a header, which is done for every entry and so must not cost more.
class HeldArchive {
 public:
  explicit HeldArchive(wcx::Handle handle);
  ArchiveState* Get() const { return state_; }

 private:
  std::unique_lock<std::mutex> lock_;
  ArchiveState* state_ = nullptr;
};
// Ends a handle; false when it was not live.
bool UnregisterArchive(wcx::Handle handle);
size_t LiveArchiveCount();

}  // namespace zeb
