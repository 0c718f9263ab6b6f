// The loaded plug-in. Exports are looked up when a command needs them, as a file manager
// uses whatever a plug-in offers, so a missing one fails only the commands that need it.
#pragma once

#include <string>

#include "host/host_error.h"
#include "host/system/library.h"

namespace zeb::host {

class PluginLibrary {
 public:
  // Throws HostError when the library does not load.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  platform::LibraryHandle Handle() const { return library_; }

  // The export as the given function pointer type, or nullptr.
  template <class Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(platform::FindExport(library_, name));
  }
  // The same; a missing export is a HostError.
  template <class Function>
  Function Require(const char* name) const {
    Function function = Find<Function>(name);
    if (function == nullptr) throw HostError("the plug-in does not export " + std::string(name));
    return function;
  }

 private:
  platform::LibraryHandle library_ = nullptr;
};

}  // namespace zeb::host
