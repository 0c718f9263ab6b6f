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

}  // namespace zeb::test
