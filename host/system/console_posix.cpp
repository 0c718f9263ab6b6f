#include <filesystem>

#include "host/system/console.h"

namespace zeb::platform {

void UseBinaryOutput() {}

std::optional<std::string> NarrowFromUtf8(const std::string& text) { return text; }
std::optional<std::string> Utf8FromNarrow(const std::string& text) { return text; }

std::optional<WideString> WideFromUtf8(const std::string& text) {
  try {
    return std::filesystem::u8path(text).u16string();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> Utf8FromWide(const WideString& text) { return ToNativePath(text.c_str()); }

}  // namespace zeb::platform
