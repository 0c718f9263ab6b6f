// Which progress callback a call reports to.
//
// Hosts set callbacks with the open handle before an extraction, and with -1 (no handle)
// right before DeleteFiles and PackFiles, on the thread that then makes the call; a host
// with several worker threads sets one per thread. So a callback set with a live handle
// belongs to that handle; one set with any other handle belongs to the calling thread,
// and is also kept as the process's most recent one. An edit reports to its thread's
// callback, or to the most recent one when its thread set none; an extraction to its
// handle's, or else the same fallback. No call can hear of another thread's work while
// that thread has set its own.
#pragma once

#include "reading/archive_state.h"
#include "wcx/host_conventions.h"

namespace zeb {

template <class CharT>
void SetProgressCallback(wcx::Handle handle, wcx::ProgressProcOf<CharT> callback);

template <class CharT>
wcx::ProgressProcOf<CharT> EditingProgress();

template <class CharT>
wcx::ProgressProcOf<CharT> ExtractionProgress(ArchiveState& state);

}  // namespace zeb
