#include "fuzz/harness.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "container/ani_format.h"
#include "reading/archive_registry.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::fuzz {

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::fflush(stderr);
  __builtin_trap();
}

Bytes InputReader::Take(size_t count) {
  size_t n = count < size_ - at_ ? count : size_ - at_;
  Bytes taken(data_ + at_, data_ + at_ + n);
  at_ += n;
  return taken;
}

const fs::path& FreshScratch() {
  static test::TempFolder folder;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder.Path(), ignored)) {
    // Read-only files and folders made by an input must go as well.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(entry.path(), ignored);
  }
  return folder.Path();
}

ContainerType TypeOf(const Bytes& file) {
  if (file.size() < kContainerHeadBytes) return ContainerType::None;
  uint8_t head[kContainerHeadBytes];
  std::copy(file.begin(), file.begin() + kContainerHeadBytes, head);
  uint32_t probe = FirstImageToProbe(head);
  bool probed = probe != 0 && InRange(file, probe, kImageSignatureBytes);
  return IsIconContainerHeader(head, probed ? file.data() + probe : nullptr);
}

bool IsAnimatedCursor(const Bytes& file) {
  uint8_t head[kRiffHeadBytes];
  if (file.size() < sizeof head) return false;
  std::copy(file.begin(), file.begin() + sizeof head, head);
  return IsAniContainerHeader(head);
}

IconDirEntry DirEntryOf(const Bytes& container, size_t index) {
  return IconDirEntry::Load(container.data() + IconDirHeader::kBytes + IconDirEntry::kBytes * index);
}

bool InRange(const Bytes& file, uint64_t offset, uint64_t count) { return offset + count <= file.size(); }

Bytes Slice(const Bytes& file, uint64_t offset, uint64_t count) {
  if (!InRange(file, offset, count)) return {};
  return Bytes(file.begin() + offset, file.begin() + offset + count);
}

int ExpectedOpenResult(const Bytes& container) {
  if (TypeOf(container) == ContainerType::None) return wcx::E_UNKNOWN_FORMAT;
  size_t count = LoadLe16(container.data() + 4);
  if (!InRange(container, IconDirHeader::kBytes, IconDirEntry::kBytes * count)) return wcx::E_BAD_DATA;
  for (size_t i = 0; i < count; ++i) {
    if (!InRange(container, DirEntryOf(container, i).ImageOffset, kImageHeadBytes)) return wcx::E_BAD_DATA;
  }
  return wcx::E_SUCCESS;
}

std::optional<Bytes> ReadIfThere(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read a file of the scratch folder");
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<fs::perms> PermsOf(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (error || !fs::exists(status)) return std::nullopt;
  return status.permissions();
}

void InstallProgress(uint8_t choice) { test::InstallProgress(choice == 255 ? 0 : choice, choice == 255); }

size_t ProgressCalls() { return test::Progress().Calls.size(); }

bool CancelledSince(size_t before, int largest, int smallest) {
  const test::ProgressLog& log = test::Progress();
  for (size_t i = before; i < log.Calls.size(); ++i) {
    Require(log.Calls[i].second >= smallest && log.Calls[i].second <= largest, "a progress size is out of range");
  }
  size_t cancelAt = size_t(log.CancelAt);
  bool cancelled = log.CancelAt > 0 && before < cancelAt && log.Calls.size() >= cancelAt;
  Require(!cancelled || log.Calls.size() == cancelAt, "a progress call came after the host cancelled");
  return cancelled;
}

unsigned FaultsSoFar() { return platform::faults::FaultsInjected(); }

void RequireCleanAfterCall(const fs::path& folder, const FaultReport& fault) {
  Require(platform::faults::OpenFiles() == 0, "a file was left open");
  Require(LiveArchiveCount() == 0, "a container was left open");
  if (fault.Failed == platform::faults::Call::RemoveFile) return;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    Require(entry.path().filename().string().rfind("ZEB", 0) != 0, "a temporary file was left behind");
  }
}

}  // namespace zeb::fuzz
