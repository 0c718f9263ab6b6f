// Drives the exported entry points as a host does, in narrow or wide text, and records
// the progress callbacks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exports/exports.h"
#include "reading/settings.h"
#include "tests/fixtures.h"

namespace zeb::test {

enum class TextKind { Narrow, Wide };
inline const char* KindName(TextKind kind) { return kind == TextKind::Narrow ? "Narrow" : "Wide"; }

// Both progress callbacks record (name as UTF-8, or "-" for none; size) and return 0 on
// the call numbered `cancelAt` (1-based; 0: never).
struct ProgressLog {
  std::vector<std::pair<std::string, int>> Calls;
  int CancelAt = 0;
};
ProgressLog& Progress();
// Installs the recording callbacks with a fresh log; `none` removes the callbacks instead.
void InstallProgress(int cancelAt = 0, bool none = false);

struct Header {
  std::string Name;  // UTF-8
  uint32_t PackSize = 0;
  uint32_t UnpSize = 0;
  int32_t FileTime = 0;
};

// An open container; closed when it goes.
class OpenedArchive {
 public:
  OpenedArchive(const std::filesystem::path& path, TextKind kind);
  ~OpenedArchive();
  OpenedArchive(const OpenedArchive&) = delete;
  OpenedArchive& operator=(const OpenedArchive&) = delete;

  int OpenResult() const { return openResult_; }
  bool IsOpen() const { return handle_ != nullptr; }
  wcx::Handle Handle() const { return handle_; }
  // ReadHeader (narrow: ReadHeaderEx) / ReadHeaderExW; none at the end.
  std::optional<Header> Next();
  int Process(int operation, const std::filesystem::path& destination);
  // The host's other form: a folder in DestPath and a file name in DestName.
  int Process(int operation, const std::filesystem::path& folder, const std::string& name);
  std::vector<Header> ListAll();
  // CloseArchive's result; 0 when nothing is open.
  int Close();

 private:
  TextKind kind_;
  int openResult_ = 0;
  wcx::Handle handle_ = nullptr;
};

// All entries' headers of a container, or none when it does not open.
std::optional<std::vector<Header>> ListEntries(const std::filesystem::path& path, TextKind kind = TextKind::Wide);

// DeleteFiles(W) and PackFiles(W) with their text made beforehand, so that a call runs
// the export and nothing else.
class DeleteCall {
 public:
  DeleteCall(const std::filesystem::path& container, const std::vector<std::string>& names, TextKind kind);
  int operator()();

 private:
  TextKind kind_;
  std::string path_, list_;
  WideString widePath_, wideList_;
};

class PackCall {
 public:
  // The source folder is given its trailing separator, as the host passes it.
  // The sub-path is the folder the host shows inside the container; none when empty.
  PackCall(const std::filesystem::path& container, const std::filesystem::path& sourceFolder,
           const std::vector<std::string>& names, int flags, TextKind kind, const std::string& subPath = "");
  int operator()();

 private:
  TextKind kind_;
  int flags_;
  std::string path_, folder_, list_, subPath_;
  WideString widePath_, wideFolder_, wideList_, wideSubPath_;
};

// Runs `call` as a host that keeps the plug-in's defaults would, with the png folder
// listed; the suite's own settings are back afterwards.
template <class Call>
auto WithPngFolder(Call call) {
  struct Restore {
    Settings Saved = CurrentSettings();
    ~Restore() { UseSettings(Saved); }
  } restore;
  Settings shown = restore.Saved;
  shown.PngFolder = true;
  UseSettings(shown);
  return call();
}

}  // namespace zeb::test
