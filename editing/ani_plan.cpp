#include "editing/ani_plan.h"

#include "io/positioned_io.h"

namespace zeb {

namespace {

// A plan of RIFF chunks.
class ChunkWriter : public PlanBuilder {
 public:
  void Header(uint32_t id, uint64_t size) {
    uint8_t bytes[ChunkHeader::kBytes];
    ChunkHeader{id, uint32_t(size)}.Store(bytes);
    Write(bytes, sizeof bytes);
  }
  void Words(uint32_t id, const std::vector<uint32_t>& words) {
    Header(id, 4 * uint64_t(words.size()));
    for (uint32_t word : words) {
      uint8_t bytes[4];
      StoreLe32(bytes, word);
      Write(bytes, sizeof bytes);
    }
  }
  void PadTo(uint64_t dataSize) {
    if ((dataSize & 1) == 0) return;
    const uint8_t zero = 0;
    Write(&zero, 1);
  }
};

// A frame of the new file: its data, and a picture's one-image header before it.
struct NewFrame {
  uint32_t Size = 0;
  Piece Data;
  const OneImageHeader* Head = nullptr;
};

NewFrame PackedAsFrame(const PackedFrame& packed) {
  if (packed.AsPicture) return {packed.Size, packed.AsPicture->Image, &packed.AsPicture->Head};
  return {packed.Size, {Piece::From::PackedFile, 0, packed.Size, packed.Source}};
}

// What goes into the new file's frame list, in order.
std::vector<NewFrame> NewFrames(const AniLayout& layout, const AniEdit& edit, std::vector<uint32_t>& newIndex) {
  std::vector<NewFrame> frames;
  uint32_t count = uint32_t(layout.Frames.size());
  newIndex.assign(count, UINT32_MAX);
  for (uint32_t i = 0; i < count; ++i) {
    if (!edit.Deleted.empty() && edit.Deleted[i]) continue;
    newIndex[i] = uint32_t(frames.size());
    if (!edit.Replaced.empty() && edit.Replaced[i]) {
      frames.push_back(PackedAsFrame(*edit.Replaced[i]));
    } else {
      const FileSpan& data = layout.Frames[i].Data;
      frames.push_back({data.Size, {Piece::From::Container, data.Offset, data.Size, 0, i}});
    }
  }
  for (const PackedFrame& added : edit.Appended) frames.push_back(PackedAsFrame(added));
  return frames;
}

struct Steps {
  std::vector<uint32_t> Sequence;
  std::vector<uint32_t> Rates;
};

Steps NewSteps(const AniLayout& layout, uint32_t displayRate, const std::vector<uint32_t>& newIndex,
               size_t frameCount) {
  auto rateOf = [&](size_t step) { return step < layout.Rates.size() ? layout.Rates[step] : displayRate; };
  Steps steps;
  if (layout.HasSequence) {
    for (size_t s = 0; s < layout.Sequence.size(); ++s) {
      uint32_t frame = layout.Sequence[s];
      if (frame >= newIndex.size() || newIndex[frame] == UINT32_MAX) continue;
      steps.Sequence.push_back(newIndex[frame]);
      steps.Rates.push_back(rateOf(s));
    }
  } else {
    for (size_t i = 0; i < newIndex.size(); ++i) {
      if (newIndex[i] != UINT32_MAX) steps.Rates.push_back(rateOf(i));
    }
  }
  // Appended frames come after every kept one.
  size_t kept = 0;
  for (uint32_t index : newIndex) kept += index != UINT32_MAX;
  for (size_t f = kept; f < frameCount; ++f) {
    if (layout.HasSequence) steps.Sequence.push_back(uint32_t(f));
    steps.Rates.push_back(displayRate);
  }
  return steps;
}

// A chunk as it was, with the pad byte RIFF asks for after an odd size.
void KeptChunk(ChunkWriter& out, const AniChunk& chunk) {
  // A chunk cut short by the end of the file is stated with the size it has.
  out.Header(chunk.Id, chunk.Data.Size);
  out.Add({Piece::From::Container, chunk.Data.Offset, chunk.Data.Size});
  out.PadTo(chunk.Data.Size);
}

// Whether a chunk from inside the frame list stays there, after the last frame, where
// the system's frame walk, which takes the header's count of chunks, never comes. At the
// top level a header, rates or sequence would be read as the file's own.
bool StaysInFrameList(const AniChunk& chunk) {
  return chunk.Id == kAniHeaderId || chunk.Id == kRateId || chunk.Id == kSequenceId;
}

// Frames of even size only: the system's frame walk does not skip pad bytes, so an odd
// frame gets its zero byte inside its chunk, where readers of an icon file ignore it.
// Chunks that are no frames leave the list for the top level right after it, as that
// walk would take them for frames.
void WriteFrameList(ChunkWriter& out, const AniLayout& layout, const std::vector<NewFrame>& frames) {
  uint64_t listSize = 4;
  for (const NewFrame& frame : frames) listSize += ChunkHeader::kBytes + frame.Size + (frame.Size & 1);
  for (const AniInnerChunk& kept : layout.FrameListKept) {
    if (StaysInFrameList(kept.Chunk))
      listSize += ChunkHeader::kBytes + kept.Chunk.Data.Size + (kept.Chunk.Data.Size & 1);
  }
  out.Header(kListId, listSize);
  uint8_t type[4];
  StoreLe32(type, kFrameListType);
  out.Write(type, sizeof type);
  for (const NewFrame& frame : frames) {
    out.Header(kFrameId, frame.Size + (frame.Size & 1));
    if (frame.Head != nullptr) {
      uint8_t head[OneImageHeader::kBytes];
      frame.Head->Store(head);
      out.Write(head, sizeof head);
    }
    out.Add(frame.Data);
    out.PadTo(frame.Size);
  }
  for (const AniInnerChunk& kept : layout.FrameListKept) {
    if (StaysInFrameList(kept.Chunk)) KeptChunk(out, kept.Chunk);
  }
  for (const AniInnerChunk& kept : layout.FrameListKept) {
    if (!StaysInFrameList(kept.Chunk)) KeptChunk(out, kept.Chunk);
  }
}

}  // namespace

std::optional<AniPlan> PlanAniRewrite(const AniLayout& layout, const AniEdit& edit) {
  std::vector<uint32_t> newIndex;
  std::vector<NewFrame> frames = NewFrames(layout, edit, newIndex);
  // The header is written whole, as the system loads it: a short one's missing fields
  // would read as no icon flag and a rate of 0.
  AniHeader header = layout.Header;
  if (header.DisplayRate == 0) header.DisplayRate = kDefaultDisplayRate;
  Steps steps = NewSteps(layout, header.DisplayRate, newIndex, frames.size());
  header.CbSize = AniHeader::kBytes;
  header.Frames = uint32_t(frames.size());
  header.Steps = uint32_t(steps.Rates.size());
  header.Flags =
      (header.Flags & ~AniHeader::kSequence) | AniHeader::kIconFrames | (layout.HasSequence ? AniHeader::kSequence : 0);

  ChunkWriter out;
  uint8_t riff[kRiffHeadBytes];
  StoreLe32(riff, kRiffId);
  StoreLe32(riff + 8, kAconForm);
  out.Write(riff, sizeof riff);

  auto writeHeader = [&] {
    uint8_t bytes[AniHeader::kBytes];
    header.Store(bytes);
    out.Header(kAniHeaderId, sizeof bytes);
    out.Write(bytes, sizeof bytes);
  };
  bool wroteFrames = false;
  if (layout.Chunks.empty()) writeHeader();
  for (const AniChunk& chunk : layout.Chunks) {
    switch (chunk.Part) {
      case AniPart::Header:
        writeHeader();
        break;
      case AniPart::Rates:
        out.Words(kRateId, steps.Rates);
        break;
      case AniPart::Sequence:
        out.Words(kSequenceId, steps.Sequence);
        break;
      case AniPart::Frames:
        WriteFrameList(out, layout, frames);
        wroteFrames = true;
        break;
      case AniPart::Kept:
        KeptChunk(out, chunk);
        break;
    }
  }
  if (!wroteFrames && !frames.empty()) WriteFrameList(out, layout, frames);
  if (out.Size() > kMostReachable) return std::nullopt;
  AniPlan plan{out.Take(), header.Steps};
  StoreLe32(plan.Bytes.data() + 4, plan.Size - 8);
  return plan;
}

}  // namespace zeb
