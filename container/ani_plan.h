// The rewrite of an animated cursor as a plan: the new file's pieces in order, each new
// bytes of the plan, a range of the old file, or a packed file. Chunks that are not
// rewritten come over byte for byte; the header, the steps and the frame list are made anew.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "container/ani_layout.h"

namespace zeb {

// A file that becomes a frame whole: which of the packed files, and its size.
struct PackedFrame {
  uint32_t Source = 0;
  uint32_t Size = 0;
};

struct AniEdit {
  std::vector<bool> Deleted;                         // one per frame, or empty for none
  std::vector<std::optional<PackedFrame>> Replaced;  // one per frame, or empty for none
  std::vector<PackedFrame> Appended;                 // each with one step at the end
};

struct AniPiece {
  enum class From : uint8_t { Plan, Container, Packed };
  static constexpr uint32_t kNoFrame = UINT32_MAX;
  From Source = From::Plan;
  uint32_t Offset = 0;  // in the plan's bytes or the old file; 0 for a packed file
  uint32_t Size = 0;
  uint32_t Packed = 0;           // the packed file, for From::Packed
  uint32_t OldFrame = kNoFrame;  // the old frame whose data this is, if any
};

struct AniPlan {
  std::vector<uint8_t> Bytes;
  std::vector<AniPiece> Pieces;
  uint32_t Size = 0;   // of the new file
  uint32_t Steps = 0;  // of its animation
};

// Steps that show a deleted frame go with it (without "seq ", the frame's own step), as
// do steps that point past the frames; rates are kept for the steps that stay and
// appended steps get the header's display rate (the default when it is 0). Odd frames
// are evened with a zero byte, and chunks inside the frame list that are no frames move
// to the top level after it. A layout without chunks (a new file) gets the header and a
// frame list. None when the new file would be too large.
std::optional<AniPlan> PlanAniRewrite(const AniLayout& layout, const AniEdit& edit);

}  // namespace zeb
