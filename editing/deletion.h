// Removing images from a container by rewriting it without them.
#pragma once

#include "platform/file.h"

namespace zeb {

// Deletes the entries that the host's list names. A container of fewer than two images,
// or a list that names none of its entries, is left as it is. The catalogue is the
// call's own: an open container's listing is not disturbed.
template <class CharT>
int DeleteEntries(const CharT* containerPath, const CharT* deleteList);

}  // namespace zeb
