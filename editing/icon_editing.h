// What deleting from and packing into an icon or cursor file make of it.
#pragma once

#include <vector>

#include "container/outcome.h"
#include "editing/rewrite_inputs.h"

namespace zeb {

// The file without its deleted images, the others in their order.
template <class CharT>
Outcome PlanIconDeletion(const EditedContainer<CharT>& old, const std::vector<bool>& deleted, RewritePlan& plan);

// The file with the listed files' images: an image with the key of a packed one is
// dropped for it, and of several packed images with one key the first in list order
// goes in. All are written in descending key order, equal keys (which only the old
// file's images share) in their order. `taken` tells the files whose images all went in.
// NoFiles when none did, TooManyImages past a directory's count.
template <class CharT>
Outcome PlanIconPacking(const EditedContainer<CharT>& old, const std::vector<ListedFile<CharT>>& files,
                        RewritePlan& plan, std::vector<bool>& taken);

}  // namespace zeb
