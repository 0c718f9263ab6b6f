// Copying the entry handed out last into a file of its own, or testing it.
#pragma once

#include "container/outcome.h"
#include "reading/archive_state.h"

namespace zeb {

// PK_SKIP does nothing. PK_TEST reads the image through the image check with the reports
// its extraction would give, and writes nothing. Otherwise writes a DIB image as a one-image icon or
// cursor file (in the png folder, as the PNG file it converts to) and a PNG image as its
// bare stream, with the container's times, reporting to `progress`. The destination is `destName`, or `destPath` joined
// with it when `destPath` is not empty. The read position is left as it is, so the host's loop passes every entry once.
template <class CharT>
Outcome ExtractEntry(ArchiveState& state, int operation, const CharT* destPath, const CharT* destName,
                     wcx::ProgressProcOf<CharT> progress);

}  // namespace zeb
