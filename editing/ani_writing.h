// Carrying out the rewrite plan of an animated cursor into a new file.
#pragma once

#include "container/ani_plan.h"
#include "container/copy_outcome.h"
#include "container/positioned_io.h"

namespace zeb {

// Writes the plan's own bytes into `target` and hands every other piece, with its
// position there, to `copy`, which returns an outcome. Stops at the first failure.
template <class CopyPiece>
Outcome WriteAniPlan(const AniPlan& plan, platform::FileHandle target, CopyPiece copy) {
  uint32_t at = 0;
  for (const AniPiece& piece : plan.Pieces) {
    if (piece.Source == AniPiece::From::Plan) {
      if (!WriteAt(target, plan.Bytes.data() + piece.Offset, at, piece.Size)) return Outcome::WriteShort;
    } else if (Outcome copied = copy(piece, at); copied != Outcome::Done) {
      return copied;
    }
    at += piece.Size;
  }
  return Outcome::Done;
}

}  // namespace zeb
