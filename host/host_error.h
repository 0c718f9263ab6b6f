// A usage or loading error of the host itself, as opposed to a result code of the plug-in.
#pragma once

#include <stdexcept>

namespace zeb::host {

// The exit status for every error of the host's own, told apart from the plug-in's codes.
constexpr int kHostErrorStatus = 100;

// Explained on standard error; the host then exits with kHostErrorStatus.
struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A malformed command line: the usage text follows the explanation.
struct UsageError : HostError {
  using HostError::HostError;
};

}  // namespace zeb::host
