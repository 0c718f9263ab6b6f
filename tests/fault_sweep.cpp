#include "tests/fault_sweep.h"

#include <gtest/gtest.h>

#include <string>

namespace zeb::test {

void ArmFault(unsigned k) {
  platform::faults::Reset();
  platform::faults::FailNthCall(k);
}

FaultReport DisarmFault() {
  FaultReport report;
  report.Injected = platform::faults::FaultsInjected() > 0;
  report.Failed = platform::faults::LastInjected();
  platform::faults::Reset();
  return report;
}

void SweepFaults(const std::function<void(FaultRun&)>& run) {
  int openBefore = platform::faults::OpenFiles();
  for (unsigned k = 1;; ++k) {
    SCOPED_TRACE("failing call " + std::to_string(k));
    FaultRun faulty(k);
    run(faulty);
    EXPECT_EQ(platform::faults::OpenFiles(), openBefore);
    if (::testing::Test::HasFatalFailure()) return;
    if (!faulty.Injected()) {
      // A sweep that ends at its first run swept nothing.
      EXPECT_GT(k, 1u) << "no platform call was made inside Armed";
      return;
    }
  }
}

}  // namespace zeb::test
