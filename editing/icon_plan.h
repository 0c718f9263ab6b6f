// The rewrite of an icon or cursor file as a plan: a new directory, and each image's data
// right behind it, in the directory's order.
#pragma once

#include <vector>

#include "container/icon_format.h"
#include "container/outcome.h"
#include "editing/rewrite_plan.h"
#include "platform/file.h"

namespace zeb {

// An image of the new file: its directory entry, whose offset the plan sets, and its data
// (a range of the old file or of a packed file, or an image made of a BMP file).
struct PlacedImage {
  IconDirEntry Dir;
  Piece Data;
};

// The file of `type` with these images in this order; without images, the 22 bytes of an
// empty one. An image that would carry the file past the format's 32-bit offsets is
// ImageMissing when it is one of the old file's (read from `container`) and that file
// does not hold it, a size that lies; otherwise TooLarge.
Outcome PlanIconFile(ContainerType type, const std::vector<PlacedImage>& images, platform::FileHandle container,
                     RewritePlan& out);

}  // namespace zeb
