#include "exports/progress_callbacks.h"

#include <atomic>

#include "reading/archive_registry.h"

namespace zeb {

namespace {

template <class CharT>
struct UnboundCallbacks {
  static thread_local wcx::ProgressProcOf<CharT> ThisThread;
  static std::atomic<wcx::ProgressProcOf<CharT>> MostRecent;
};
template <class CharT>
thread_local wcx::ProgressProcOf<CharT> UnboundCallbacks<CharT>::ThisThread = nullptr;
template <class CharT>
std::atomic<wcx::ProgressProcOf<CharT>> UnboundCallbacks<CharT>::MostRecent{nullptr};

}  // namespace

template <class CharT>
void SetProgressCallback(wcx::Handle handle, wcx::ProgressProcOf<CharT> callback) {
  {
    HeldArchive held(handle);
    if (held.Get() != nullptr) {
      ProgressOf<CharT>(*held.Get()).store(callback);
      return;
    }
  }
  UnboundCallbacks<CharT>::ThisThread = callback;
  UnboundCallbacks<CharT>::MostRecent.store(callback);
}

template <class CharT>
wcx::ProgressProcOf<CharT> EditingProgress() {
  wcx::ProgressProcOf<CharT> own = UnboundCallbacks<CharT>::ThisThread;
  return own != nullptr ? own : UnboundCallbacks<CharT>::MostRecent.load();
}

template <class CharT>
wcx::ProgressProcOf<CharT> ExtractionProgress(ArchiveState& state) {
  wcx::ProgressProcOf<CharT> own = ProgressOf<CharT>(state).load();
  return own != nullptr ? own : EditingProgress<CharT>();
}

template void SetProgressCallback<char>(wcx::Handle, wcx::tProcessDataProc);
template void SetProgressCallback<platform::WideChar>(wcx::Handle, wcx::tProcessDataProcW);
template wcx::tProcessDataProc EditingProgress<char>();
template wcx::tProcessDataProcW EditingProgress<platform::WideChar>();
template wcx::tProcessDataProc ExtractionProgress<char>(ArchiveState&);
template wcx::tProcessDataProcW ExtractionProgress<platform::WideChar>(ArchiveState&);

}  // namespace zeb
