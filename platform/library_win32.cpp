#include <windows.h>

#include "platform/console.h"
#include "platform/library.h"

namespace zeb::platform {
namespace {

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = "error " + std::to_string(code);
  if (length > 0 && text != nullptr) {
    WideString described(text, length);
    while (!described.empty() && (described.back() == L'\n' || described.back() == L'\r')) described.pop_back();
    message += ": " + Utf8FromWide(described).value_or("?");
  }
  LocalFree(text);
  return message;
}

}  // namespace

LibraryHandle LoadPluginLibrary(const std::string& path, std::string& error) {
  std::optional<WideString> widePath = WideFromUtf8(path);
  if (!widePath) {
    error = "the path is not valid UTF-8";
    return nullptr;
  }
  // The plug-in's own folder is searched for what it imports, as the file manager does.
  HMODULE library = LoadLibraryExW(widePath->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) error = SystemMessage(GetLastError());
  return library;
}

void* FindExport(LibraryHandle library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadPluginLibrary(LibraryHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace zeb::platform
