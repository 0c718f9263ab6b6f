#include <dlfcn.h>

#include "host/system/library.h"

namespace zeb::platform {

LibraryHandle LoadPluginLibrary(const std::string& path, std::string& error) {
  // Resolving every symbol now reports a broken plug-in at load, not in mid-command.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    error = reason != nullptr ? reason : "dlopen failed";
  }
  return library;
}

void* FindExport(LibraryHandle library, const char* name) { return dlsym(library, name); }

void UnloadPluginLibrary(LibraryHandle library) {
  if (library != nullptr) dlclose(library);
}

}  // namespace zeb::platform
