// How a call's progress reaches the host's callback: what each kind of report says, with
// the hosts' quirks in this one place. Without a callback nothing is heard and every
// report answers "go on".
#pragma once

#include <climits>
#include <cstdint>

#include "wcx/host_conventions.h"

namespace zeb::wcx {

template <class CharT>
class HostProgress {
 public:
  explicit HostProgress(ProgressProcOf<CharT> callback) : callback_(callback) {}

  // A deletion's reports. Where deletions report total percentages, each says how much of
  // `entryBytes`, the bytes of all the container's entries, the deletion has passed.
  static HostProgress ForDeletion(ProgressProcOf<CharT> callback, uint64_t entryBytes) {
    HostProgress progress(callback);
    progress.shares_ = kDeletionReportsTotalPercent;
    progress.total_ = entryBytes;
    return progress;
  }

  // Bytes the host counts as its own: extracted, tested or packed. Each answer is false
  // when the host asks to cancel.
  bool Added(const CharT* name, uint32_t bytes) const { return Report(name, int(bytes)); }
  // Bytes carried over into a rewritten file, which are not the host's to count.
  bool Kept(const CharT* name, uint32_t bytes) { return Report(name, shares_ ? Passed(bytes) : 0); }
  // An entry deleted, of `bytes`. The host reads a negative size as a percentage: a
  // damaged size must not become one.
  bool Deleted(const CharT* name, uint32_t bytes) {
    int size = bytes > uint32_t(INT_MAX) ? INT_MAX : int(bytes);
    return Report(name, shares_ ? Passed(bytes) : size);
  }

 private:
  // The host's form of a total percentage once `bytes` more are passed: -1000 for
  // nothing done ... -1100 for all.
  int Passed(uint32_t bytes) {
    done_ += bytes;
    return total_ == 0 || done_ >= total_ ? -1100 : -1000 - int(done_ * 100 / total_);
  }
  bool Report(const CharT* name, int size) const {
    return callback_ == nullptr || callback_(const_cast<CharT*>(name), size) != 0;
  }

  ProgressProcOf<CharT> callback_;
  bool shares_ = false;
  uint64_t done_ = 0;
  uint64_t total_ = 0;
};

}  // namespace zeb::wcx
