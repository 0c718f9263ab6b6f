// How the host reports a failing call of the plug-in.
#pragma once

#include <string>

namespace zeb::host {

// "E_EOPEN (15)"; a code outside the interface shows as "unknown code (N)".
std::string ResultName(int code);
// Prints "wcxhost: CALL: NAME (CODE)" on standard error.
void ReportFailure(const char* call, int code);

}  // namespace zeb::host
