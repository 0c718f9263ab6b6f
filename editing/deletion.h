// Removing images from a container by rewriting it without them.
#pragma once

#include "container/catalog.h"
#include "container/outcome.h"
#include "wcx/host_conventions.h"

namespace zeb {

// Deletes the entries that the host's list names, reporting to `progress`. A container
// of fewer than two images, or a list that names none of its entries, is left as it is;
// so is one whose png folder (listed as `shown` asks) the list names any of. The
// catalogue is the call's own: an open container's listing is not disturbed.
template <class CharT>
Outcome DeleteEntries(const CharT* containerPath, const CharT* deleteList, const ListingOptions& shown,
                      wcx::ProgressProcOf<CharT> progress);

}  // namespace zeb
