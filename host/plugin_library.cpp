#include "host/plugin_library.h"

namespace zeb::host {

PluginLibrary::PluginLibrary(const std::string& path) {
  std::string error;
  library_ = platform::LoadPluginLibrary(path, error);
  if (library_ == nullptr) throw HostError("cannot load " + path + ": " + error);
}

PluginLibrary::~PluginLibrary() { platform::UnloadPluginLibrary(library_); }

}  // namespace zeb::host
