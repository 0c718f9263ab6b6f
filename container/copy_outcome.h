// A copy that did not run through, as the outcome of the call that made it.
#pragma once

#include "container/outcome.h"
#include "io/copy_range.h"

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

}  // namespace zeb
