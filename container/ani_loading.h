// How the system's loader takes an animated cursor that this reader reads: what keeps it
// from loading the file at all, and where it loads another animation than the one listed.
// The loader (user32's, and Wine's after it) finds the top-level chunks by their padded
// sizes inside the RIFF size, needs the icon flag and a frame list, then takes the
// header's count of frame chunks one after another from the list's start without
// skipping pad bytes or looking at ids, and trusts the header's step count.
#pragma once

#include <vector>

#include "container/ani_layout.h"

namespace zeb {

enum class AniLoadFault : uint8_t {
  None,
  RiffSize,        // the RIFF size ends the file before a chunk the loader needs
  PadMissing,      // an odd chunk without its pad byte before one the loader needs
  NoIconFlag,      // the header does not say the frames are icon or cursor files
  NoFrameList,     // there is no frame list
  FrameListStart,  // the frame list starts with a chunk that is no frame
  FrameCount,      // the header's frame count is not the frames'
  StepCount,       // the header's step count is not the steps'
  NoSteps,         // the animation shows nothing
};

enum class AniLoadWarning : uint8_t {
  PaddedOddFrame,      // a frame of odd size, padded, before another: the loader reads one still step
  ChunkAmongFrames,    // a chunk that is no frame between frames: the loader keeps the first frame only
  StepPastFrames,      // a step shows a frame past the last: the loader shows the last one
  SequenceNotFlagged,  // a "seq " chunk the header does not flag: the loader shows the frames in order
};

struct AniLoading {
  AniLoadFault Fault = AniLoadFault::None;
  std::vector<AniLoadWarning> Warnings;
};

AniLoading JudgeAniLoading(const AniLayout& layout);

// A whole animated cursor, as a program holds one: sound when it reads, the system loads
// it whole, and every frame is a sound icon or cursor file.
bool IsSoundAniFile(const uint8_t* data, size_t count);

}  // namespace zeb
