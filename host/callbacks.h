// The host's callbacks and their installation with the plug-in's setters.
#pragma once

#include "host/host_forms.h"
#include "host/plugin_library.h"
#include "wcx/host_conventions.h"

namespace zeb::host {

// Whether progress calls are printed, and which one (1-based) answers "cancel"; 0: none.
void ConfigureProgress(bool print, int cancelAt);

// The setters of the text's kind, looked up at once so that a missing one fails before
// anything is opened.
template <class CharT>
class CallbackSetters {
 public:
  explicit CallbackSetters(const PluginLibrary& plugin);
  // Hands the callbacks to the plug-in with the container's handle (-1 before editing calls).
  void Install(wcx::Handle handle) const;

 private:
  using SetChangeVol = void(WCX_API*)(wcx::Handle, typename HostForm<CharT>::ChangeVolProc);
  using SetProgress = void(WCX_API*)(wcx::Handle, wcx::ProgressProcOf<CharT>);
  using SetChangeVolNarrow = void(WCX_API*)(wcx::Handle, wcx::tChangeVolProc);
  using SetProgressNarrow = void(WCX_API*)(wcx::Handle, wcx::tProcessDataProc);
  SetChangeVol setChangeVol_;
  SetProgress setProgress_;
  // A Unicode host also sets the narrow callbacks, after the wide ones, where they exist.
  SetChangeVolNarrow setChangeVolNarrow_ = nullptr;
  SetProgressNarrow setProgressNarrow_ = nullptr;
};

// The handle that the setters get before DeleteFiles and PackFiles.
inline wcx::Handle NoContainer() { return reinterpret_cast<wcx::Handle>(intptr_t{-1}); }

}  // namespace zeb::host
