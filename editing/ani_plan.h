// The rewrite of an animated cursor as a plan. Chunks that are not rewritten come over byte
// for byte; the header, the steps and the frame list are made anew.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "container/ani_layout.h"
#include "container/icon_format.h"
#include "editing/rewrite_plan.h"

namespace zeb {

// A packed file that becomes a frame: an icon or cursor file whole, or a picture made a
// one-image file by the header in front of its image.
struct PackedFrame {
  struct Picture {
    OneImageHeader Head;
    Piece Image;
  };
  uint32_t Source = 0;  // the packed file
  uint32_t Size = 0;    // of the frame
  std::optional<Picture> AsPicture = std::nullopt;
};

struct AniEdit {
  std::vector<bool> Deleted;                         // one per frame, or empty for none
  std::vector<std::optional<PackedFrame>> Replaced;  // one per frame, or empty for none
  std::vector<PackedFrame> Appended;                 // each with one step at the end
};

struct AniPlan : RewritePlan {
  uint32_t Steps = 0;  // of the new file's animation
};

// Steps that show a deleted frame go with it (without "seq ", the frame's own step), as
// do steps that point past the frames; rates are kept for the steps that stay and
// appended steps get the header's display rate (the default when it is 0). Odd frames
// are evened with a zero byte, and chunks inside the frame list that are no frames move
// to the top level after it. A layout without chunks (a new file) gets the header and a
// frame list. Kept frames' pieces name their old frame. None when the new file would be
// too large.
std::optional<AniPlan> PlanAniRewrite(const AniLayout& layout, const AniEdit& edit);

}  // namespace zeb
