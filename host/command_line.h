// The host's command line: options, plug-in, command and the command's arguments.
#pragma once

#include <string>
#include <vector>

namespace zeb::host {

// Which set of entry points the host uses, as a Unicode host, an ANSI host with the
// extended header record, or an old ANSI host would.
enum class Api { Wide, Ex, Narrow };

struct CommandLine {
  Api Interface = Api::Wide;
  bool Help = false;  // --help or -h: the usage, and nothing else
  bool PrintProgress = false;
  int CancelAt = 0;     // the progress callback returns 0 on this call (1-based); 0: never
  std::string IniFile;  // handed to the plug-in as the host's settings file; none when empty
  std::string Plugin;
  std::string Command;
  std::vector<std::string> Arguments;
};

// Throws HostError for a malformed command line; the command's own arguments are checked
// by the command.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char kUsage[];

}  // namespace zeb::host
