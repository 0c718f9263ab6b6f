#include "container/ani_loading.h"

#include <algorithm>

#include "container/image_check.h"

namespace zeb {

namespace {

AniLoadFault FaultOf(const AniLayout& layout) {
  const AniHeader& header = layout.Header;
  if ((header.Flags & AniHeader::kIconFrames) == 0) return AniLoadFault::NoIconFlag;
  auto needed = [](const AniChunk& chunk) { return chunk.Part != AniPart::Kept; };
  const auto& chunks = layout.Chunks;
  if (std::none_of(chunks.begin(), chunks.end(), [](const AniChunk& c) { return c.Part == AniPart::Frames; }))
    return AniLoadFault::NoFrameList;
  // RIFF sizes are walked padded too.
  uint64_t riffEnd = 8 + ((uint64_t(layout.RiffSize) + 1) & ~uint64_t(1));
  auto lastNeeded = std::find_if(chunks.rbegin(), chunks.rend(), needed).base();
  for (auto c = chunks.begin(); c != lastNeeded; ++c) {
    if (needed(*c) && c->At + uint64_t(ChunkHeader::kBytes) > riffEnd) return AniLoadFault::RiffSize;
    if (c + 1 != lastNeeded && c->PadMissing) return AniLoadFault::PadMissing;
  }
  if (!layout.Frames.empty() && !layout.FrameListKept.empty() && layout.FrameListKept.front().FramesBefore == 0)
    return AniLoadFault::FrameListStart;
  if (header.Frames != layout.Frames.size()) return AniLoadFault::FrameCount;
  uint64_t steps = header.Steps;
  if ((header.Flags & AniHeader::kSequence) != 0) {
    if (layout.HasSequence && header.Steps != layout.Sequence.size()) return AniLoadFault::StepCount;
    if (!layout.HasSequence) steps = header.Frames;
  } else if (header.Steps != layout.Frames.size()) {
    return AniLoadFault::StepCount;
  }
  return steps == 0 ? AniLoadFault::NoSteps : AniLoadFault::None;
}

}  // namespace

AniLoading JudgeAniLoading(const AniLayout& layout) {
  AniLoading loading;
  loading.Fault = FaultOf(layout);
  const std::vector<AniFrame>& frames = layout.Frames;
  if (frames.size() > 1 &&
      std::any_of(frames.begin(), frames.end() - 1, [](const AniFrame& f) { return f.PadFollows; }))
    loading.Warnings.push_back(AniLoadWarning::PaddedOddFrame);
  if (std::any_of(layout.FrameListKept.begin(), layout.FrameListKept.end(),
                  [&](const AniInnerChunk& c) { return c.FramesBefore != 0 && c.FramesBefore < frames.size(); }))
    loading.Warnings.push_back(AniLoadWarning::ChunkAmongFrames);
  bool flagged = (layout.Header.Flags & AniHeader::kSequence) != 0;
  if (flagged && std::any_of(layout.Sequence.begin(), layout.Sequence.end(),
                             [&](uint32_t frame) { return frame >= frames.size(); }))
    loading.Warnings.push_back(AniLoadWarning::StepPastFrames);
  if (layout.HasSequence && !flagged) loading.Warnings.push_back(AniLoadWarning::SequenceNotFlagged);
  return loading;
}

bool IsSoundAniFile(const uint8_t* data, size_t count) {
  AniLayout layout;
  if (ReadAniLayout(ByteSource::OfMemory(data, count), layout) != AniReadOutcome::Read) return false;
  if (JudgeAniLoading(layout).Fault != AniLoadFault::None) return false;
  return std::all_of(layout.Frames.begin(), layout.Frames.end(),
                     [&](const AniFrame& frame) { return IsSoundIconFile(data + frame.Data.Offset, frame.Data.Size); });
}

}  // namespace zeb
