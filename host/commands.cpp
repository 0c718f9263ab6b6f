#include "host/commands.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include "host/callbacks.h"
#include "host/check.h"
#include "host/command_line.h"
#include "host/file_time_text.h"
#include "host/host_forms.h"
#include "host/plugin_library.h"
#include "host/result_name.h"
#include "host/system/console.h"

namespace zeb::host {
namespace {

using namespace zeb::wcx;

template <class CharT>
HostString<CharT> ToHost(const std::string& text, const char* what) {
  auto converted = HostForm<CharT>::FromUtf8(text);
  if (!converted) throw HostError(std::string(what) + " '" + text + "' has no form in the plug-in's text");
  return *converted;
}

template <class CharT>
std::string ToUtf8(const HostString<CharT>& text) {
  auto converted = HostForm<CharT>::ToUtf8(text);
  if (!converted) throw HostError("the plug-in gave a name that is not valid text");
  return *converted;
}

// A file manager passes full paths, whatever the user typed.
std::string FullPath(const std::string& path) {
  if (path.empty()) return path;
  try {
    return std::filesystem::absolute(std::filesystem::u8path(path)).u8string();
  } catch (const std::exception&) {
    throw HostError("cannot make a full path of '" + path + "'");
  }
}

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != platform::kSeparator) folder += platform::kSeparator;
  return folder;
}

// Names one after another, each ended by a NUL, the whole by an empty name.
template <class CharT>
HostString<CharT> HostList(const std::vector<std::string>& names) {
  HostString<CharT> list;
  for (const std::string& name : names) {
    list += ToHost<CharT>(name, "name");
    list += CharT{0};
  }
  list += CharT{0};
  return list;
}

void NeedArguments(const CommandLine& line, size_t least, size_t most) {
  size_t count = line.Arguments.size();
  if (count < least || count > most) throw UsageError("wrong number of arguments for " + line.Command);
}

template <class CharT>
struct Entry {
  HostString<CharT> Name;
  uint64_t PackSize = 0;
  uint64_t UnpSize = 0;
  int32_t FileTime = 0;
};

// Opens the container, sets the callbacks, then hands every entry to `choose`, which
// answers with the target path to extract (or, with PK_TEST, test) it to or none to skip it.
template <class Record, class Choose>
int WalkContainer(const PluginLibrary& plugin, const std::string& path, int openMode, Choose choose,
                  int operation = PK_EXTRACT) {
  using CharT = typename RecordForm<Record>::Char;
  using Form = HostForm<CharT>;
  auto open = plugin.Require<OpenArchiveFunction<CharT>>(Form::kOpenArchive);
  auto readHeader = plugin.Require<ReadHeaderFunction<Record>>(RecordForm<Record>::kReadHeader);
  auto process = plugin.Require<ProcessFileFunction<CharT>>(Form::kProcessFile);
  auto close = plugin.Require<CloseArchiveFunction>("CloseArchive");
  CallbackSetters<CharT> setters(plugin);

  HostString<CharT> name = ToHost<CharT>(FullPath(path), "ARCHIVE");
  tOpenArchiveDataOf<CharT> data{};
  data.ArcName = name.data();
  data.OpenMode = openMode;
  Handle container = open(&data);
  if (container == nullptr) {
    if (data.OpenResult == E_SUCCESS)
      throw HostError(std::string(Form::kOpenArchive) + " gave no handle, but no error");
    ReportFailure(path, "", Form::kOpenArchive, data.OpenResult);
    return data.OpenResult;
  }
  int status = E_SUCCESS;
  try {
    setters.Install(container);
    // One record for all entries: clearing its 5 KB for each of 65,535 would take longer
    // than the listing itself.
    auto reused = std::make_unique<Record>();
    Record& record = *reused;
    for (;;) {
      int result = readHeader(container, &record);
      if (result == E_END_ARCHIVE) break;
      if (result != E_SUCCESS) {
        ReportFailure(path, "", RecordForm<Record>::kReadHeader, result);
        status = result;
        break;
      }
      Entry<CharT> entry{FieldText(record.FileName), RecordForm<Record>::PackSize(record),
                         RecordForm<Record>::UnpSize(record), record.FileTime};
      std::optional<HostString<CharT>> target = choose(entry);
      result = target ? process(container, operation, nullptr, target->data())
                      : process(container, PK_SKIP, nullptr, nullptr);
      if (result != E_SUCCESS) {
        ReportFailure(path, ToUtf8(entry.Name), Form::kProcessFile, result);
        status = result;
        break;
      }
    }
  } catch (...) {
    close(container);
    throw;
  }
  int closed = close(container);
  if (closed != E_SUCCESS) {
    ReportFailure(path, "", "CloseArchive", closed);
    if (status == E_SUCCESS) status = closed;
  }
  return status;
}

template <class Record>
int List(const PluginLibrary& plugin, const CommandLine& line) {
  NeedArguments(line, 1, 1);
  using CharT = typename RecordForm<Record>::Char;
  return WalkContainer<Record>(plugin, line.Arguments[0], PK_OM_LIST, [](const Entry<CharT>& entry) {
    std::printf("%s\t%llu\t%llu\t%s\n", ToUtf8(entry.Name).c_str(), static_cast<unsigned long long>(entry.PackSize),
                static_cast<unsigned long long>(entry.UnpSize), FileTimeText(entry.FileTime).c_str());
    return std::optional<HostString<CharT>>();
  });
}

template <class Record>
int Extract(const PluginLibrary& plugin, const CommandLine& line) {
  NeedArguments(line, 2, SIZE_MAX);
  using CharT = typename RecordForm<Record>::Char;
  const HostString<CharT> folder = ToHost<CharT>(WithSeparator(FullPath(line.Arguments[1])), "DESTDIR");
  const std::set<std::string> wanted(line.Arguments.begin() + 2, line.Arguments.end());
  std::set<std::string> found;
  int status = WalkContainer<Record>(plugin, line.Arguments[0], PK_OM_EXTRACT, [&](const Entry<CharT>& entry) {
    std::optional<HostString<CharT>> target;
    std::string name = ToUtf8(entry.Name);
    if (wanted.empty() || wanted.count(name) != 0) {
      found.insert(name);
      target = folder + entry.Name;
      // As a file manager does, the folders an entry lies in are made before it is copied out.
      size_t last = name.rfind(platform::kSeparator);
      if (last != std::string::npos) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::u8path(ToUtf8(folder) + name.substr(0, last)), ignored);
      }
    }
    return target;
  });
  if (status != E_SUCCESS) return status;
  for (const std::string& name : wanted) {
    if (found.count(name) == 0) throw HostError("no entry named " + name);
  }
  return status;
}

// PK_TEST on every entry of each archive, under the entry's name; one line per archive.
template <class Record>
int Verify(const PluginLibrary& plugin, const CommandLine& line) {
  NeedArguments(line, 1, SIZE_MAX);
  using CharT = typename RecordForm<Record>::Char;
  int worst = E_SUCCESS;
  for (const std::string& archive : line.Arguments) {
    int status = WalkContainer<Record>(
        plugin, archive, PK_OM_EXTRACT, [](const Entry<CharT>& entry) { return std::optional(entry.Name); }, PK_TEST);
    std::printf("%s: %s\n", archive.c_str(), status == E_SUCCESS ? "ok" : ResultName(status).c_str());
    if (status != E_SUCCESS) worst = status;
  }
  return worst;
}

template <class CharT>
int Test(const PluginLibrary& plugin, const CommandLine& line) {
  NeedArguments(line, 1, 1);
  auto canHandle = plugin.Require<CanYouHandleThisFileFunction<CharT>>(HostForm<CharT>::kCanYouHandleThisFile);
  HostString<CharT> name = ToHost<CharT>(FullPath(line.Arguments[0]), "FILE");
  int answer = canHandle(name.data());
  // An older Linux host reads only the low byte of the answer.
  if (answer != 0 && answer != 1) std::fprintf(stderr, "wcxhost: the answer was %d, not 1 or 0\n", answer);
  std::printf("%s\n", answer != 0 ? "yes" : "no");
  return E_SUCCESS;
}

template <class CharT>
int Delete(const PluginLibrary& plugin, const CommandLine& line) {
  NeedArguments(line, 2, SIZE_MAX);
  auto deleteFiles = plugin.Require<DeleteFilesFunction<CharT>>(HostForm<CharT>::kDeleteFiles);
  CallbackSetters<CharT> setters(plugin);
  HostString<CharT> archive = ToHost<CharT>(FullPath(line.Arguments[0]), "ARCHIVE");
  HostString<CharT> list = HostList<CharT>({line.Arguments.begin() + 1, line.Arguments.end()});
  setters.Install(NoContainer());
  int result = deleteFiles(archive.data(), list.data());
  if (result != E_SUCCESS) ReportFailure(line.Arguments[0], "", HostForm<CharT>::kDeleteFiles, result);
  return result;
}

template <class CharT>
int Pack(const PluginLibrary& plugin, const CommandLine& line) {
  bool move = !line.Arguments.empty() && line.Arguments[0] == "--move";
  size_t first = move ? 1 : 0;
  if (line.Arguments.size() < first + 3) throw UsageError("wrong number of arguments for pack");
  auto packFiles = plugin.Require<PackFilesFunction<CharT>>(HostForm<CharT>::kPackFiles);
  CallbackSetters<CharT> setters(plugin);
  HostString<CharT> archive = ToHost<CharT>(FullPath(line.Arguments[first]), "ARCHIVE");
  HostString<CharT> source = ToHost<CharT>(WithSeparator(FullPath(line.Arguments[first + 1])), "SRCDIR");
  HostString<CharT> list =
      HostList<CharT>({line.Arguments.begin() + static_cast<std::ptrdiff_t>(first) + 2, line.Arguments.end()});
  setters.Install(NoContainer());
  int flags = PK_PACK_SAVE_PATHS | (move ? PK_PACK_MOVE_FILES : 0);
  int result = packFiles(archive.data(), nullptr, source.data(), list.data(), flags);
  if (result != E_SUCCESS) ReportFailure(line.Arguments[first], "", HostForm<CharT>::kPackFiles, result);
  return result;
}

int Caps(const PluginLibrary& plugin, const CommandLine& line) {
  NeedArguments(line, 0, 0);
  std::printf("%d\n", plugin.Require<GetPackerCapsFunction>("GetPackerCaps")());
  return E_SUCCESS;
}

int About(const PluginLibrary& plugin, const CommandLine& line) {
  NeedArguments(line, 0, 0);
  plugin.Require<ConfigurePackerFunction>("ConfigurePacker")(nullptr, plugin.Handle());
#ifndef _WIN32
  std::fprintf(stderr, "wcxhost: the About box is a Windows dialog; the Linux plug-in has none to show\n");
#endif
  return E_SUCCESS;
}

// As both hosts do right after loading the plug-in: the file where plug-ins keep their
// settings, in the system's narrow encoding; with none given, an empty name, which leaves
// the plug-in its defaults.
void SetDefaultParams(const PluginLibrary& plugin, const std::string& iniFile) {
  auto set = plugin.Find<void(WCX_API*)(wcx::PackDefaultParamStruct*)>("PackSetDefaultParams");
  if (set == nullptr) return;
  wcx::PackDefaultParamStruct params{};
  params.size = sizeof params;
  params.PluginInterfaceVersionLow = 22;
  params.PluginInterfaceVersionHi = 2;
  if (!iniFile.empty()) {
    std::optional<std::string> name = platform::NarrowFromUtf8(FullPath(iniFile));
    if (!name || name->size() >= sizeof params.DefaultIniName)
      throw UsageError("--ini: the name does not fit the host's record");
    std::memcpy(params.DefaultIniName, name->c_str(), name->size() + 1);
  }
  set(&params);
}

// The three interfaces a host may use: wide text with ReadHeaderExW, narrow text with
// ReadHeaderEx, narrow text with ReadHeader.
template <class Record>
int RunWith(const PluginLibrary& plugin, const CommandLine& line) {
  using CharT = typename RecordForm<Record>::Char;
  const std::string& command = line.Command;
  if (command == "caps") return Caps(plugin, line);
  if (command == "test") return Test<CharT>(plugin, line);
  if (command == "list") return List<Record>(plugin, line);
  if (command == "extract") return Extract<Record>(plugin, line);
  if (command == "verify") return Verify<Record>(plugin, line);
  if (command == "delete") return Delete<CharT>(plugin, line);
  if (command == "pack") return Pack<CharT>(plugin, line);
  if (command == "about") return About(plugin, line);
  throw UsageError("unknown command " + command);
}

}  // namespace

int RunHost(const std::vector<std::string>& arguments) {
  try {
    CommandLine line = ParseCommandLine(arguments);
    if (line.Help) {
      std::fputs(kUsage, stdout);
      return E_SUCCESS;
    }
    if (line.Plugin.empty()) {
      if (line.Arguments.empty()) throw UsageError("check wants at least one file");
      return CheckFiles(line.Arguments);
    }
    ConfigureProgress(line.PrintProgress, line.CancelAt);
    PluginLibrary plugin(FullPath(line.Plugin));
    SetDefaultParams(plugin, line.IniFile);
    int status = E_SUCCESS;
    switch (line.Interface) {
      case Api::Wide:
        status = RunWith<tHeaderDataExW>(plugin, line);
        break;
      case Api::Ex:
        status = RunWith<tHeaderDataEx>(plugin, line);
        break;
      case Api::Narrow:
        status = RunWith<tHeaderData>(plugin, line);
        break;
    }
    std::fflush(stdout);
    return status;
  } catch (const HostError& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "wcxhost: %s\n", error.what());
    if (dynamic_cast<const UsageError*>(&error) != nullptr) std::fputs(kUsage, stderr);
    return kHostErrorStatus;
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "wcxhost: %s\n", error.what());
    return kHostErrorStatus;
  }
}

}  // namespace zeb::host
