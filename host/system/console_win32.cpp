#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "host/system/console.h"

namespace zeb::platform {
namespace {

std::optional<WideString> Decode(UINT codePage, DWORD flags, const std::string& text) {
  if (text.empty()) return WideString();
  int size = static_cast<int>(text.size());
  int units = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (units <= 0) return std::nullopt;
  WideString out(static_cast<size_t>(units), L'\0');
  if (MultiByteToWideChar(codePage, flags, text.data(), size, out.data(), units) != units) return std::nullopt;
  return out;
}

// With `exact`, a character the code page lacks fails instead of becoming '?' or a look-alike.
std::optional<std::string> Encode(UINT codePage, bool exact, const WideString& text) {
  if (text.empty()) return std::string();
  int size = static_cast<int>(text.size());
  // UTF-8 and the other code pages without a default character take no such checks.
  bool checked = exact && codePage != CP_UTF8;
  DWORD flags = checked ? WC_NO_BEST_FIT_CHARS : (codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0);
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = checked ? &usedDefault : nullptr;
  int bytes = WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, usedDefaultOut);
  if (bytes <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(codePage, flags, text.data(), size, out.data(), bytes, nullptr, nullptr) != bytes)
    return std::nullopt;
  return out;
}

}  // namespace

void UseBinaryOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::optional<std::string> NarrowFromUtf8(const std::string& text) {
  std::optional<WideString> wide = WideFromUtf8(text);
  if (!wide) return std::nullopt;
  return Encode(GetACP(), true, *wide);
}

std::optional<std::string> Utf8FromNarrow(const std::string& text) {
  std::optional<WideString> wide = Decode(CP_ACP, 0, text);
  if (!wide) return std::nullopt;
  return Utf8FromWide(*wide);
}

std::optional<WideString> WideFromUtf8(const std::string& text) { return Decode(CP_UTF8, MB_ERR_INVALID_CHARS, text); }

std::optional<std::string> Utf8FromWide(const WideString& text) { return Encode(CP_UTF8, false, text); }

}  // namespace zeb::platform
