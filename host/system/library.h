// Loading a plug-in library and finding its exports, for the command-line host.
#pragma once

#include <string>

namespace zeb::platform {

// An HMODULE on Windows, a dlopen handle elsewhere; nullptr is no library.
using LibraryHandle = void*;

// Loads the library at the UTF-8 path; on failure returns nullptr and says why in `error`.
LibraryHandle LoadPluginLibrary(const std::string& path, std::string& error);
// The address of an export, or nullptr when the library has no such name.
void* FindExport(LibraryHandle library, const char* name);
void UnloadPluginLibrary(LibraryHandle library);

}  // namespace zeb::platform
