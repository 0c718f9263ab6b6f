#include "host/callbacks.h"

#include <cstdio>

namespace zeb::host {
namespace {

bool printProgress = false;
int cancelAt = 0;
int progressCalls = 0;

template <class CharT>
int Progress(CharT* name, int size) {
  ++progressCalls;
  if (printProgress) {
    std::string shown = "-";
    if (name != nullptr) shown = HostForm<CharT>::ToUtf8(HostString<CharT>(name)).value_or("?");
    std::fprintf(stderr, "progress\t%s\t%d\n", shown.c_str(), size);
  }
  return progressCalls == cancelAt ? 0 : 1;
}

int WCX_API OnProgress(char* name, int size) { return Progress(name, size); }
int WCX_API OnProgress(WideChar* name, int size) { return Progress(name, size); }

// One volume is all there is: a request for the next one is answered "no".
int WCX_API OnChangeVolume(char*, int) { return 0; }
int WCX_API OnChangeVolume(WideChar*, int) { return 0; }

}  // namespace

void ConfigureProgress(bool print, int cancelAtCall) {
  printProgress = print;
  cancelAt = cancelAtCall;
  progressCalls = 0;
}

template <class CharT>
CallbackSetters<CharT>::CallbackSetters(const PluginLibrary& plugin)
    : setChangeVol_(plugin.Require<SetChangeVol>(HostForm<CharT>::kSetChangeVolProc)),
      setProgress_(plugin.Require<SetProgress>(HostForm<CharT>::kSetProcessDataProc)) {
  if constexpr (!std::is_same_v<CharT, char>) {
    setChangeVolNarrow_ = plugin.Find<SetChangeVolNarrow>(HostForm<char>::kSetChangeVolProc);
    setProgressNarrow_ = plugin.Find<SetProgressNarrow>(HostForm<char>::kSetProcessDataProc);
  }
}

template <class CharT>
void CallbackSetters<CharT>::Install(wcx::Handle handle) const {
  setChangeVol_(handle, &OnChangeVolume);
  setProgress_(handle, &OnProgress);
  if (setChangeVolNarrow_ != nullptr) setChangeVolNarrow_(handle, &OnChangeVolume);
  if (setProgressNarrow_ != nullptr) setProgressNarrow_(handle, &OnProgress);
}

template class CallbackSetters<char>;
template class CallbackSetters<WideChar>;

}  // namespace zeb::host
