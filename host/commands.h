// The host's commands, each driving the plug-in in the order a file manager uses.
#pragma once

#include <string>
#include <vector>

namespace zeb::host {

// Runs the whole command line (UTF-8 arguments, program name excluded); returns the exit
// status: the plug-in's result code, or kHostErrorStatus for an error of the host's own.
int RunHost(const std::vector<std::string>& arguments);

}  // namespace zeb::host
