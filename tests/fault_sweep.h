// Sweeps of platform faults: a run per platform call that a piece of work makes, that call
// failing, then a run in which nothing fails. Tests only; the switch counts without locks.
#pragma once

#include <functional>
#include <optional>

#include "platform/fault_switch.h"

namespace zeb::test {

// What a run with a fault armed saw.
struct FaultReport {
  bool Injected = false;
  std::optional<platform::faults::Call> Failed;  // the kind of the call that failed
};

// Fails the k-th platform call from now (0: none), counting afresh.
void ArmFault(unsigned k);
// What happened since ArmFault; no call fails after it.
FaultReport DisarmFault();

// One run of a sweep: its k-th platform call inside Armed fails.
class FaultRun {
 public:
  explicit FaultRun(unsigned k) : k_(k) {}

  // What `call` returns, run with the fault armed; only the calls made in it count.
  template <class Call>
  decltype(auto) Armed(Call call) {
    Disarm disarm{*this};
    ArmFault(k_);
    return call();
  }
  bool Injected() const { return report_.Injected; }
  std::optional<platform::faults::Call> Failed() const { return report_.Failed; }

 private:
  struct Disarm {
    FaultRun& Run;
    ~Disarm() { Run.report_ = DisarmFault(); }
  };

  unsigned k_;
  FaultReport report_;
};

// Calls `run` for k = 1, 2, ... until a run in which nothing failed, which is the last;
// each run prepares, calls Armed and checks what came of it. After every run (traced with
// its k) no more files are open than before the sweep.
void SweepFaults(const std::function<void(FaultRun&)>& run);

}  // namespace zeb::test
