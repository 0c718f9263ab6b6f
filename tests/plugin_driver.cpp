#include "tests/plugin_driver.h"

#include <cstring>

namespace zeb::test {

namespace {

ProgressLog log;

int Record(std::string name, int size) {
  log.Calls.emplace_back(std::move(name), size);
  return int(log.Calls.size()) == log.CancelAt ? 0 : 1;
}

int WCX_API RecordNarrow(char* name, int size) { return Record(name ? name : "-", size); }
int WCX_API RecordWide(platform::WideChar* name, int size) { return Record(name ? ToUtf8(name) : "-", size); }

wcx::Handle kNoContainer = reinterpret_cast<wcx::Handle>(intptr_t(-1));

}  // namespace

ProgressLog& Progress() { return log; }

void InstallProgress(int cancelAt, bool none) {
  log = ProgressLog{};
  log.CancelAt = cancelAt;
  SetProcessDataProc(kNoContainer, none ? nullptr : RecordNarrow);
  SetProcessDataProcW(kNoContainer, none ? nullptr : RecordWide);
}

OpenedArchive::OpenedArchive(const std::filesystem::path& path, TextKind kind) : kind_(kind) {
  if (kind == TextKind::Narrow) {
    std::string name = NarrowPath(path);
    wcx::tOpenArchiveData data{};
    data.ArcName = name.data();
    data.OpenMode = wcx::PK_OM_EXTRACT;
    handle_ = OpenArchive(&data);
    openResult_ = data.OpenResult;
  } else {
    WideString name = WidePath(path);
    wcx::tOpenArchiveDataW data{};
    data.ArcName = name.data();
    data.OpenMode = wcx::PK_OM_EXTRACT;
    handle_ = OpenArchiveW(&data);
    openResult_ = data.OpenResult;
  }
}

OpenedArchive::~OpenedArchive() { Close(); }

int OpenedArchive::Close() {
  int result = handle_ != nullptr ? CloseArchive(handle_) : 0;
  handle_ = nullptr;
  return result;
}

std::optional<Header> OpenedArchive::Next() {
  Header h;
  if (kind_ == TextKind::Narrow) {
    auto record = std::make_unique<wcx::tHeaderDataEx>();
    std::memset(record.get(), 0, sizeof *record);
    if (ReadHeaderEx(handle_, record.get()) != 0) return std::nullopt;
    h = {record->FileName, record->PackSize, record->UnpSize, record->FileTime};
  } else {
    auto record = std::make_unique<wcx::tHeaderDataExW>();
    std::memset(record.get(), 0, sizeof *record);
    if (ReadHeaderExW(handle_, record.get()) != 0) return std::nullopt;
    h = {ToUtf8(record->FileName), record->PackSize, record->UnpSize, record->FileTime};
  }
  return h;
}

int OpenedArchive::Process(int operation, const std::filesystem::path& destination) {
  if (kind_ == TextKind::Narrow) {
    std::string name = NarrowPath(destination);
    return ProcessFile(handle_, operation, nullptr, name.data());
  }
  WideString name = WidePath(destination);
  return ProcessFileW(handle_, operation, nullptr, name.data());
}

int OpenedArchive::Process(int operation, const std::filesystem::path& folder, const std::string& name) {
  if (kind_ == TextKind::Narrow) {
    std::string path = NarrowPath(folder), file = name;
    return ProcessFile(handle_, operation, path.data(), file.data());
  }
  WideString path = WidePath(folder), file = WidePath(std::filesystem::u8path(name));
  return ProcessFileW(handle_, operation, path.data(), file.data());
}

std::vector<Header> OpenedArchive::ListAll() {
  std::vector<Header> all;
  while (auto h = Next()) {
    all.push_back(*h);
    Process(wcx::PK_SKIP, std::filesystem::path());
  }
  return all;
}

std::optional<std::vector<Header>> ListEntries(const std::filesystem::path& path, TextKind kind) {
  OpenedArchive archive(path, kind);
  if (!archive.IsOpen()) return std::nullopt;
  return archive.ListAll();
}

namespace {
// Only the text of the call's kind is made: a path need not have a narrow form.
void MakePath(TextKind kind, const std::filesystem::path& path, std::string& narrow, WideString& wide) {
  if (kind == TextKind::Narrow)
    narrow = NarrowPath(path);
  else
    wide = WidePath(path);
}

// Each name ended by a NUL, the whole by an empty name; the names are UTF-8.
void MakeLists(TextKind kind, const std::vector<std::string>& names, std::string& narrow, WideString& wide) {
  for (const std::string& name : names) {
    if (kind == TextKind::Narrow)
      narrow.append(NarrowPath(std::filesystem::u8path(name))).push_back('\0');
    else
      wide.append(WidePath(std::filesystem::u8path(name))).push_back(0);
  }
  narrow.push_back('\0');
  wide.push_back(0);
}
}  // namespace

DeleteCall::DeleteCall(const std::filesystem::path& container, const std::vector<std::string>& names, TextKind kind)
    : kind_(kind) {
  MakePath(kind, container, path_, widePath_);
  MakeLists(kind, names, list_, wideList_);
}

int DeleteCall::operator()() {
  if (kind_ == TextKind::Narrow) return DeleteFiles(path_.data(), list_.data());
  return DeleteFilesW(widePath_.data(), wideList_.data());
}

PackCall::PackCall(const std::filesystem::path& container, const std::filesystem::path& sourceFolder,
                   const std::vector<std::string>& names, int flags, TextKind kind, const std::string& subPath)
    : kind_(kind), flags_(flags) {
  if (!subPath.empty()) MakePath(kind, std::filesystem::u8path(subPath), subPath_, wideSubPath_);
  MakePath(kind, container, path_, widePath_);
  MakePath(kind, sourceFolder, folder_, wideFolder_);
  folder_ += platform::kSeparator;
  wideFolder_ += platform::WideChar(platform::kSeparator);
  MakeLists(kind, names, list_, wideList_);
}

int PackCall::operator()() {
  if (kind_ == TextKind::Narrow) {
    return PackFiles(path_.data(), subPath_.empty() ? nullptr : subPath_.data(), folder_.data(), list_.data(), flags_);
  }
  return PackFilesW(widePath_.data(), wideSubPath_.empty() ? nullptr : wideSubPath_.data(), wideFolder_.data(),
                    wideList_.data(), flags_);
}

}  // namespace zeb::test
