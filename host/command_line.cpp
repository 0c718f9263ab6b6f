#include "host/command_line.h"

#include <cstdlib>

#include "host/host_error.h"

namespace zeb::host {

const char kUsage[] =
    "usage: wcxhost [--api=wide|ex|narrow] [--progress] [--cancel-at=N] [--ini=FILE] PLUGIN COMMAND ARGS...\n"
    "       wcxhost --help | -h\n"
    "  caps                                   print GetPackerCaps\n"
    "  test FILE                              print yes or no (CanYouHandleThisFile)\n"
    "  list ARCHIVE                           NAME<TAB>PACKSIZE<TAB>UNPSIZE<TAB>DATE TIME per entry\n"
    "  extract ARCHIVE DESTDIR [NAME...]      extract the named entries (all when none named)\n"
    "  verify ARCHIVE...                      test every entry (PK_TEST), one line per archive\n"
    "  delete ARCHIVE NAME...                 DeleteFiles\n"
    "  pack [--move] ARCHIVE SRCDIR NAME...   PackFiles with names relative to SRCDIR\n"
    "  about                                  ConfigurePacker\n"
    "   or: wcxhost check FILE...             what is wrong with each image, which one shows at each size\n"
    "  --ini=FILE names the settings file a host hands the plug-in (PackSetDefaultParams); without it, none\n";

namespace {

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

int PositiveNumber(const std::string& text) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != 0 || value < 1 || value > 1000000000) {
    throw UsageError("--cancel-at wants a positive number, not '" + text + "'");
  }
  return static_cast<int>(value);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  size_t i = 0;
  for (; i < arguments.size() && (StartsWith(arguments[i], "--") || arguments[i] == "-h"); ++i) {
    const std::string& option = arguments[i];
    if (option == "--help" || option == "-h") {
      line.Help = true;
      return line;
    } else if (option == "--api=wide") {
      line.Interface = Api::Wide;
    } else if (option == "--api=ex") {
      line.Interface = Api::Ex;
    } else if (option == "--api=narrow") {
      line.Interface = Api::Narrow;
    } else if (option == "--progress") {
      line.PrintProgress = true;
    } else if (StartsWith(option, "--cancel-at=")) {
      line.CancelAt = PositiveNumber(option.substr(12));
    } else if (StartsWith(option, "--ini=") && option.size() > 6) {
      line.IniFile = option.substr(6);
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  // Checking files needs no plug-in.
  if (i < arguments.size() && arguments[i] == "check") {
    line.Command = arguments[i];
    line.Arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
    return line;
  }
  if (arguments.size() - i < 2) throw UsageError("a plug-in and a command are needed");
  line.Plugin = arguments[i];
  line.Command = arguments[i + 1];
  line.Arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2, arguments.end());
  return line;
}

}  // namespace zeb::host
