#include <windows.h>

#include "host/system/console.h"
#include "host/system/library.h"

namespace zeb::platform {
namespace {

// The system's text keeps its inserts ("%1 is not a valid Win32 application"): the
// library's path goes there.
std::string SystemMessage(DWORD code, const std::string& path) {
  wchar_t* text = nullptr;
  DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = "error " + std::to_string(code);
  if (length > 0 && text != nullptr) {
    WideString described(text, length);
    while (!described.empty() && (described.back() == L'\n' || described.back() == L'\r')) described.pop_back();
    std::string reason = Utf8FromWide(described).value_or("?");
    for (size_t at = reason.find("%1"); at != std::string::npos; at = reason.find("%1", at + path.size())) {
      reason.replace(at, 2, path);
    }
    message += ": " + reason;
  }
  LocalFree(text);
  return message;
}

// The machine a PE file is built for, from its headers; 0 when it is not one.
WORD PeMachine(const WideString& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  unsigned char dos[64] = {}, nt[6] = {};
  DWORD got = 0;
  WORD machine = 0;
  if (ReadFile(file, dos, sizeof dos, &got, nullptr) && got == sizeof dos && dos[0] == 'M' && dos[1] == 'Z') {
    LONG at = LONG(dos[60] | (dos[61] << 8) | (dos[62] << 16) | (DWORD(dos[63]) << 24));
    if (SetFilePointer(file, at, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
        ReadFile(file, nt, sizeof nt, &got, nullptr) && got == sizeof nt && nt[0] == 'P' && nt[1] == 'E' &&
        nt[2] == 0 && nt[3] == 0)
      machine = WORD(nt[4] | (nt[5] << 8));
  }
  CloseHandle(file);
  return machine;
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
  if (library == nullptr) {
    DWORD code = GetLastError();
    error = SystemMessage(code, path);
    constexpr WORD kOtherMachine = sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64;
    if (code == ERROR_BAD_EXE_FORMAT && PeMachine(*widePath) == kOtherMachine) {
      error += sizeof(void*) == 8 ? " It is a 32-bit DLL: load it with wcxhost32.exe, the 32-bit build."
                                  : " It is a 64-bit DLL: load it with wcxhost64.exe, the 64-bit build.";
    }
  }
  return library;
}

void* FindExport(LibraryHandle library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadPluginLibrary(LibraryHandle library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace zeb::platform
