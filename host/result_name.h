// How the host reports a failing call of the plug-in.
#pragma once

#include <string>

namespace zeb::host {

// "E_EOPEN (15)"; a code outside the interface shows as "unknown code (N)".
std::string ResultName(int code);
// Prints "wcxhost: FILE: ENTRY: CALL: NAME (CODE)" on standard error; the entry is left
// out when there is none.
void ReportFailure(const std::string& file, const std::string& entry, const char* call, int code);

}  // namespace zeb::host
