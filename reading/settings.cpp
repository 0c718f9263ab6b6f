#include "reading/settings.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/unique_file.h"

namespace zeb {

namespace {

// Settings files are a few lines; a larger file is not one.
constexpr uint64_t kMostIniBytes = 1 << 20;

struct {
  std::mutex Lock;
  Settings Current;
} process;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string_view Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A flag's value: 0 or 1.
void ReadFlag(std::string_view value, bool& flag) {
  if (value == "0" || value == "1") flag = value == "1";
}

// An ini file saved as UTF-16 with its byte-order mark, which the system's profile calls
// read as well, as the ASCII that names and values here are made of; other characters
// become '?'.
std::string FromUtf16(const char* text, size_t size) {
  std::string narrow;
  for (size_t i = 2; i + 1 < size; i += 2) narrow += text[i + 1] == 0 ? text[i] : '?';
  return narrow;
}

}  // namespace

Settings ParseSettings(const char* text, size_t size) {
  if (size >= 2 && std::memcmp(text, "\xFF\xFE", 2) == 0) {
    std::string narrow = FromUtf16(text, size);
    return ParseSettings(narrow.data(), narrow.size());
  }
  std::string_view rest(text, size);
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);

  Settings settings;
  bool inSection = false, pngFolderSeen = false;
  while (!rest.empty()) {
    size_t end = rest.find_first_of("\r\n");
    std::string_view line = Trimmed(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      if (inSection) break;
      size_t close = line.find(']');
      inSection = close != std::string_view::npos && SameName(Trimmed(line.substr(1, close - 1)), "ZEB");
      continue;
    }
    size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    std::string_view key = Trimmed(line.substr(0, equals)), value = Trimmed(line.substr(equals + 1));
    if (SameName(key, "PngFolder") && !pngFolderSeen) {
      pngFolderSeen = true;
      ReadFlag(value, settings.PngFolder);
    }
  }
  return settings;
}

Settings LoadSettings(const wcx::PackDefaultParamStruct& params) {
  // A host that passes less than the whole record passes no file name.
  if (params.size < int32_t(sizeof params)) return {};
  std::string name(params.DefaultIniName, strnlen(params.DefaultIniName, sizeof params.DefaultIniName));
  std::optional<platform::NativePath> path = platform::ToNativePath(name.c_str());
  if (name.empty() || !path) return {};
  platform::UniqueFile file(platform::OpenForReading(*path));
  std::optional<uint64_t> size = file ? platform::SizeOf(file.Get()) : std::nullopt;
  if (!size || *size > kMostIniBytes) return {};
  std::string text(size_t(*size), '\0');
  if (platform::PositionedRead(file.Get(), text.data(), text.size(), 0) != text.size()) return {};
  return ParseSettings(text.data(), text.size());
}

Settings CurrentSettings() {
  std::lock_guard<std::mutex> lock(process.Lock);
  return process.Current;
}

void UseSettings(const Settings& settings) {
  std::lock_guard<std::mutex> lock(process.Lock);
  process.Current = settings;
}

}  // namespace zeb
