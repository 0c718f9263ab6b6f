// Adding PNG and BMP files and the images of icon and cursor files to a container, or
// making a new one of them.
#pragma once

#include "container/outcome.h"
#include "wcx/host_conventions.h"

namespace zeb {

// Packs the listed files (relative to `sourceFolder`) into the container as the editor
// of its kind plans it (editing/container_editors.h), reporting to `progress`. With
// PK_PACK_MOVE_FILES the files that went in whole are deleted once the container is
// replaced. The catalogue is the call's own: an open container's listing is not disturbed.
template <class CharT>
Outcome PackEntries(const CharT* containerPath, const CharT* sourceFolder, const CharT* addList, int flags,
                    wcx::ProgressProcOf<CharT> progress);

}  // namespace zeb
