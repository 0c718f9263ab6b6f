// The seam through which tests make platform calls fail. Built into the test libraries
// only (ZEB_FAULT_INJECTION); in the plug-in every check is a constant false. It counts
// without locks: tests that run several threads link the production layer instead.
#pragma once

#include <optional>

namespace zeb::platform::faults {

enum class Call {
  OpenForReading,
  CreateForWriting,
  SameFile,
  SizeOf,
  Read,
  Write,
  Flush,
  ReadTimes,
  WriteTimes,
  ReadAttributes,
  WriteAttributes,
  CreateTempFile,
  ReplaceWithNewVersion,
  RemoveFile,
  KindOf,
  FinalTarget,
  CopyOwner,
};

#ifdef ZEB_FAULT_INJECTION
// True when this call is to fail; counts every call.
bool ShouldFail(Call call);
void NoteOpened();
void NoteClosed();

// Test controls. Fail only the k-th call from now (1-based), or every call of one kind.
void FailNthCall(unsigned k);
void FailEveryCall(Call call);
void Reset();
unsigned CallsMade();
unsigned FaultsInjected();
// The kind of the call that failed last.
std::optional<Call> LastInjected();
int OpenFiles();
#else
inline bool ShouldFail(Call) { return false; }
inline void NoteOpened() {}
inline void NoteClosed() {}
#endif

}  // namespace zeb::platform::faults
