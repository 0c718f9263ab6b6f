// What the fuzz targets share: a reader over the input, a scratch folder per process,
// the checks that stop the run when an invariant breaks, and the fault switch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "container/icon_format.h"
#include "tests/fault_sweep.h"
#include "tests/fixtures.h"

namespace zeb::fuzz {

namespace fs = std::filesystem;
using test::Bytes;

// Larger inputs are ignored: every input is written to disk, often more than once.
constexpr size_t kMaxInput = 64 * 1024;

// Prints what broke and traps, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what);
inline void Require(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// Takes the input from the front; past its end every byte reads as 0.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Le16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  Bytes Take(size_t count);
  Bytes Rest() { return Take(size_ - at_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The process's own folder under the temporary folder, emptied for each input and
// removed when the process ends.
const fs::path& FreshScratch();

// The host's list form: each name ended by a NUL, the whole ended by an empty name.
// UTF-8 text in the form of the call's kind.
template <class CharT>
std::basic_string<CharT> TextOf(const std::string& utf8) {
  if constexpr (sizeof(CharT) == 1) {
    return utf8;
  } else {
    return test::WidePath(fs::u8path(utf8));
  }
}

template <class CharT>
std::basic_string<CharT> HostList(const std::vector<std::basic_string<CharT>>& names) {
  std::basic_string<CharT> list;
  for (const auto& name : names) list.append(name).push_back(CharT(0));
  list.push_back(CharT(0));
  return list;
}

// The first 22 bytes of a file as a container test sees them; none when it is shorter.
ContainerType TypeOf(const Bytes& file);
// Whether the bytes begin as an animated cursor does.
bool IsAnimatedCursor(const Bytes& file);
// The image's directory entry, read from the bytes of a container already known to hold it.
IconDirEntry DirEntryOf(const Bytes& container, size_t index);
bool InRange(const Bytes& file, uint64_t offset, uint64_t count);
Bytes Slice(const Bytes& file, uint64_t offset, uint64_t count);

// What opening must report for these bytes: the header test, the directory, then 44
// readable bytes at every image.
int ExpectedOpenResult(const Bytes& container);

// The file's bytes, or none when there is no such file.
std::optional<Bytes> ReadIfThere(const fs::path& path);
// The permission bits, or none when there is no such file.
std::optional<fs::perms> PermsOf(const fs::path& path);

// The progress callbacks of the test driver, with a byte of the input choosing when to
// cancel: 0 never, 255 no callbacks at all, else that call.
void InstallProgress(uint8_t choice);
// Callbacks seen so far.
size_t ProgressCalls();
// Whether a callback since `before` calls asked to cancel; checks on the way that none
// came after it and that every reported size lies in [smallest, largest] (by default no
// negative one, which the host reads as a percentage).
bool CancelledSince(size_t before, int largest = 65536, int smallest = 0);

// The fault switch as the tests arm it; a byte of the input is the k (0: none).
using test::ArmFault;
using test::DisarmFault;
using test::FaultReport;
unsigned FaultsSoFar();

// The invariants of every entry point on every path: no file left open, no catalogue
// held, no temporary file left in the folder (unless a removal was made to fail).
void RequireCleanAfterCall(const fs::path& folder, const FaultReport& fault);

}  // namespace zeb::fuzz
