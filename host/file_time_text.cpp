#include "host/file_time_text.h"

#include <cstdio>
#include <ctime>

namespace zeb::host {

namespace {

std::string Convert(uint32_t value) {
  unsigned year, month, day, hour, minute, second;
#ifdef _WIN32
  year = 1980 + (value >> 25);
  month = (value >> 21) & 0xF;
  day = (value >> 16) & 0x1F;
  hour = (value >> 11) & 0x1F;
  minute = (value >> 5) & 0x3F;
  second = (value & 0x1F) * 2;
#else
  // Unsigned, so that times after 2038 still show. localtime_r reads the time zone once,
  // where localtime looks at its file again on every call.
  std::time_t seconds = static_cast<std::time_t>(value);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) local = std::tm{};
  year = static_cast<unsigned>(local.tm_year + 1900);
  month = static_cast<unsigned>(local.tm_mon + 1);
  day = static_cast<unsigned>(local.tm_mday);
  hour = static_cast<unsigned>(local.tm_hour);
  minute = static_cast<unsigned>(local.tm_min);
  second = static_cast<unsigned>(local.tm_sec);
#endif
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", year, month, day, hour, minute, second);
  return text;
}

}  // namespace

const std::string& FileTimeText(int32_t fileTime) {
  // Every entry of a container carries the container's one time: it is converted once.
  static uint32_t last = 0;
  static std::string lastText = Convert(0);
  const uint32_t value = static_cast<uint32_t>(fileTime);
  if (value != last) {
    lastText = Convert(value);
    last = value;
  }
  return lastText;
}

}  // namespace zeb::host
