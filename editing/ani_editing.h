// What deleting from and packing into an animated cursor make of it.
#pragma once

#include <vector>

#include "container/outcome.h"
#include "editing/rewrite_inputs.h"

namespace zeb {

// Reads the old file's catalogue and its chunks, which its planners rewrite.
template <class CharT>
Outcome ReadAniForRewrite(const uint8_t (&head)[kContainerHeadBytes], ContainerType kind, TextView<CharT> nameBase,
                          EditedContainer<CharT>& old);

// The file without its deleted frames and their steps; NoFramesLeft when no frame, or no
// step that shows one, would stay.
template <class CharT>
Outcome PlanAniDeletion(const EditedContainer<CharT>& old, const std::vector<bool>& deleted, RewritePlan& plan);

// The file with the listed files as frames: one listed under a frame's name takes that
// frame's place and keeps its steps (of several for one frame, the first); every other
// becomes a new last frame with a step of its own. An icon or cursor file is a frame
// whole; a PNG or BMP file becomes the one-image file of the frames' kind. `taken` tells
// the files that went in. NoFiles when none did, TooManyImages past the frame limit.
template <class CharT>
Outcome PlanAniPacking(const EditedContainer<CharT>& old, const std::vector<ListedFile<CharT>>& files,
                       RewritePlan& plan, std::vector<bool>& taken);

}  // namespace zeb
