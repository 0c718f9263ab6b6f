// Carrying out a rewrite plan into a new file: the one place where a rewrite's data is
// copied, its progress heard and its faults told.
#pragma once

#include <cstdint>
#include <vector>

#include "container/outcome.h"
#include "editing/bitmap_file.h"
#include "editing/rewrite_plan.h"
#include "io/function_ref.h"
#include "platform/file.h"

namespace zeb {

// A packed file as a plan reads it: where it is, and a BMP file's layout, of which its
// image is made.
struct PackedSource {
  const platform::NativePath* Path = nullptr;
  const BitmapLayout* Bitmap = nullptr;
};

// Hears each chunk that a piece other than the plan's own bytes moves: the piece and the
// chunk's bytes, in whole chunks from the piece's start. Answers false to cancel.
using PieceSink = FunctionRef<bool(const Piece& piece, uint32_t chunkBytes)>;

// Writes the plan into `target`, reading the old file from `container` and the packed
// files from `packed`, and stops at the first fault: WriteShort for a write that fell
// short; ImageMissing or ReadFailed for old data that is not there or will not read;
// PackedFileUnreadable for a packed file that will not open or read again, or whose
// size changed where it is taken whole; Cancelled when the sink says so. The packed
// files are closed again when it returns.
Outcome WritePlan(const RewritePlan& plan, platform::FileHandle container, const std::vector<PackedSource>& packed,
                  platform::FileHandle target, PieceSink sink);

}  // namespace zeb
