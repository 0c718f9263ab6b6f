#include "host/result_name.h"

#include <cstdio>

#include "wcx/wcx_interface.h"

namespace zeb::host {
namespace {

struct NamedCode {
  int Code;
  const char* Name;
};

constexpr NamedCode kNames[] = {
    {wcx::E_SUCCESS, "success"},
    {wcx::E_END_ARCHIVE, "E_END_ARCHIVE"},
    {wcx::E_NO_MEMORY, "E_NO_MEMORY"},
    {wcx::E_BAD_DATA, "E_BAD_DATA"},
    {wcx::E_BAD_ARCHIVE, "E_BAD_ARCHIVE"},
    {wcx::E_UNKNOWN_FORMAT, "E_UNKNOWN_FORMAT"},
    {wcx::E_EOPEN, "E_EOPEN"},
    {wcx::E_ECREATE, "E_ECREATE"},
    {wcx::E_ECLOSE, "E_ECLOSE"},
    {wcx::E_EREAD, "E_EREAD"},
    {wcx::E_EWRITE, "E_EWRITE"},
    {wcx::E_SMALL_BUF, "E_SMALL_BUF"},
    {wcx::E_EABORTED, "E_EABORTED"},
    {wcx::E_NO_FILES, "E_NO_FILES"},
    {wcx::E_TOO_MANY_FILES, "E_TOO_MANY_FILES"},
    {wcx::E_NOT_SUPPORTED, "E_NOT_SUPPORTED"},
};

}  // namespace

std::string ResultName(int code) {
  const char* name = "unknown code";
  for (const NamedCode& entry : kNames) {
    if (entry.Code == code) name = entry.Name;
  }
  return std::string(name) + " (" + std::to_string(code) + ")";
}

void ReportFailure(const std::string& file, const std::string& entry, const char* call, int code) {
  std::string where = file + ": ";
  if (!entry.empty()) where += entry + ": ";
  std::fprintf(stderr, "wcxhost: %s%s: %s\n", where.c_str(), call, ResultName(code).c_str());
}

}  // namespace zeb::host
