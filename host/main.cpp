// wcxhost: loads a packer plug-in and drives it as a file manager does.
#include <cstdio>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/host_error.h"
#include "host/system/console.h"

namespace {

// The host speaks UTF-8 throughout; Windows hands the command line over as UTF-16.
template <class CharT>
int Main(int argc, CharT** argv) {
  zeb::platform::UseBinaryOutput();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    std::optional<std::string> argument;
    if constexpr (sizeof(CharT) == 1) {
      argument = argv[i];
    } else {
      argument = zeb::platform::Utf8FromWide(argv[i]);
    }
    if (!argument) {
      std::fprintf(stderr, "wcxhost: argument %d is not valid text\n", i);
      return zeb::host::kHostErrorStatus;
    }
    arguments.push_back(*argument);
  }
  return zeb::host::RunHost(arguments);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return Main(argc, argv); }
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
