#include "platform/fault_switch.h"

#ifdef ZEB_FAULT_INJECTION

#include <optional>

namespace zeb::platform::faults {
namespace {

struct Switch {
  unsigned Calls = 0;
  unsigned FailAt = 0;  // 0: no countdown
  std::optional<Call> FailKind;
  unsigned Injected = 0;
  std::optional<Call> LastInjected;
  int Open = 0;
};

Switch& State() {
  static Switch state;
  return state;
}

}  // namespace

bool ShouldFail(Call call) {
  Switch& s = State();
  ++s.Calls;
  bool fail = (s.FailAt != 0 && s.Calls == s.FailAt) || (s.FailKind && *s.FailKind == call);
  if (fail) {
    ++s.Injected;
    s.LastInjected = call;
  }
  return fail;
}

void NoteOpened() { ++State().Open; }
void NoteClosed() { --State().Open; }

void FailNthCall(unsigned k) {
  Switch& s = State();
  s.Calls = 0;
  s.FailAt = k;
  s.Injected = 0;
}

void FailEveryCall(Call call) {
  Switch& s = State();
  s.FailKind = call;
  s.Injected = 0;
}

void Reset() {
  Switch& s = State();
  int open = s.Open;
  s = Switch{};
  s.Open = open;
}

unsigned CallsMade() { return State().Calls; }
unsigned FaultsInjected() { return State().Injected; }
std::optional<Call> LastInjected() { return State().LastInjected; }
int OpenFiles() { return State().Open; }

}  // namespace zeb::platform::faults

#endif
