// A copy that did not run through, as the outcome of the call that made it.
#pragma once

#include "container/copy_range.h"
#include "container/outcome.h"

namespace zeb {

inline Outcome OutcomeOf(CopyResult result) {
  switch (result) {
    case CopyResult::Copied:
      return Outcome::Done;
    case CopyResult::SourceEnded:
      return Outcome::ImageMissing;
    case CopyResult::ReadFailed:
      return Outcome::ReadFailed;
    case CopyResult::WriteShort:
      return Outcome::WriteShort;
    case CopyResult::Cancelled:
      break;
  }
  return Outcome::Cancelled;
}

// An old image that would carry the result past the format's 32-bit offsets: damage
// when the file does not hold it (a size that lies), else a result too large.
inline Outcome OversizeOutcome(platform::FileHandle source, uint32_t position, uint32_t count) {
  std::optional<uint64_t> size = platform::SizeOf(source);
  return size && *size < uint64_t(position) + count ? Outcome::ImageMissing : Outcome::TooLarge;
}

}  // namespace zeb
