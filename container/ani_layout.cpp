#include "container/ani_layout.h"

#include <algorithm>
#include <optional>

#include "io/positioned_io.h"

namespace zeb {

namespace {

bool IsPrintableId(const uint8_t* p) {
  return std::all_of(p, p + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

struct Walked {
  uint32_t Id = 0;
  FileSpan Data;
  bool CutShort = false;  // its size runs past the end
  bool PadMissing = false;
  bool PadSkipped = false;
  uint32_t Next = 0;  // where the next chunk starts
};

// One step of a chunk walk over [position, end), by the chunk's size alone: its id does
// not matter. `head` holds at least the chunk header. None when a read fails: the walk
// must not end early then.
std::optional<Walked> WalkChunk(const ByteSource& bytes, const uint8_t* head, uint32_t position, uint32_t end) {
  ChunkHeader header = ChunkHeader::Load(head);
  Walked w;
  w.Id = header.Id;
  w.Data.Offset = position + uint32_t(ChunkHeader::kBytes);
  w.Data.Size = std::min(header.Size, end - w.Data.Offset);
  w.CutShort = w.Data.Size < header.Size;
  w.Next = w.Data.Offset + w.Data.Size;
  // Writers forget the pad byte after an odd size: it is taken as there when it is zero,
  // or when a printable chunk id starts only one byte further on.
  if ((header.Size & 1) != 0 && !w.CutShort && w.Next < end) {
    uint8_t after[5] = {};
    uint32_t available = std::min<uint32_t>(sizeof after, end - w.Next);
    if (!bytes.Read(w.Next, after, available)) return std::nullopt;
    w.PadSkipped = after[0] == 0 || (available == 5 && !IsPrintableId(after) && IsPrintableId(after + 1));
    w.PadMissing = !w.PadSkipped;
    w.Next += w.PadSkipped;
  }
  return w;
}

bool ReadWords(const ByteSource& bytes, FileSpan data, std::vector<uint32_t>& out) {
  uint32_t count = data.Size / 4;
  if (count > kMostAniSteps) return false;
  std::vector<uint8_t> raw(size_t(count) * 4);
  if (!bytes.Read(data.Offset, raw.data(), uint32_t(raw.size()))) return false;
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) out[i] = LoadLe32(raw.data() + 4 * size_t(i));
  return true;
}

// The frame list's chunks; each frame's own header comes in the read of its chunk header.
AniReadOutcome ReadFrameList(const ByteSource& bytes, FileSpan list, AniLayout& layout) {
  uint32_t end = list.Offset + list.Size;
  uint32_t position = list.Offset + 4;
  constexpr uint32_t kHeadBytes = uint32_t(ChunkHeader::kBytes + IconDirHeader::kBytes);
  while (end - position >= ChunkHeader::kBytes) {
    uint8_t head[kHeadBytes] = {};
    uint32_t available = std::min(kHeadBytes, end - position);
    if (!bytes.Read(position, head, available)) return AniReadOutcome::Damaged;
    std::optional<Walked> walked = WalkChunk(bytes, head, position, end);
    if (!walked) return AniReadOutcome::Damaged;
    const Walked& w = *walked;
    if (w.Id == kFrameId) {
      ContainerType kind = IconDirHeader::Load(head + ChunkHeader::kBytes).Kind();
      if (w.Data.Size < IconDirHeader::kBytes || kind == ContainerType::None) return AniReadOutcome::Unknown;
      if (layout.Frames.size() == kMostAniFrames) return AniReadOutcome::Damaged;
      layout.Frames.push_back({w.Data, kind, w.PadSkipped});
    } else {
      AniChunk kept{AniPart::Kept, w.Id, w.Data, position, w.PadMissing};
      layout.FrameListKept.push_back({kept, uint32_t(layout.Frames.size())});
    }
    position = w.Next;
  }
  return AniReadOutcome::Read;
}

}  // namespace

AniReadOutcome ReadAniLayout(const ByteSource& bytes, AniLayout& out) {
  uint8_t riff[kRiffHeadBytes];
  if (!bytes.Read(0, riff, sizeof riff) || !IsAniContainerHeader(riff)) return AniReadOutcome::Unknown;
  AniLayout layout;
  layout.RiffSize = LoadLe32(riff + 4);
  bool hasHeader = false, hasFrames = false;
  // Offsets stay below 2^31, where positioned reads reach.
  uint32_t end = uint32_t(std::min<uint64_t>(bytes.Size(), kMostReachable));
  uint32_t position = kRiffHeadBytes;
  while (end - position >= ChunkHeader::kBytes) {
    uint8_t head[ChunkHeader::kBytes + 4] = {};
    uint32_t available = std::min<uint32_t>(sizeof head, end - position);
    if (!bytes.Read(position, head, available)) return AniReadOutcome::Damaged;
    std::optional<Walked> walked = WalkChunk(bytes, head, position, end);
    if (!walked) return AniReadOutcome::Damaged;
    const Walked& w = *walked;
    AniPart part = AniPart::Kept;
    if (w.Id == kAniHeaderId && !hasHeader) {
      uint8_t data[AniHeader::kBytes] = {};
      if (!bytes.Read(w.Data.Offset, data, std::min<uint32_t>(w.Data.Size, sizeof data)))
        return AniReadOutcome::Damaged;
      layout.Header = AniHeader::Load(data);
      hasHeader = true;
      part = AniPart::Header;
    } else if (w.Id == kRateId && !layout.HasRates) {
      if (!ReadWords(bytes, w.Data, layout.Rates)) return AniReadOutcome::Damaged;
      layout.HasRates = true;
      part = AniPart::Rates;
    } else if (w.Id == kSequenceId && !layout.HasSequence) {
      if (!ReadWords(bytes, w.Data, layout.Sequence)) return AniReadOutcome::Damaged;
      layout.HasSequence = true;
      part = AniPart::Sequence;
    } else if (w.Id == kListId && !hasFrames && w.Data.Size >= 4 && LoadLe32(head + 8) == kFrameListType) {
      if (AniReadOutcome o = ReadFrameList(bytes, w.Data, layout); o != AniReadOutcome::Read) return o;
      hasFrames = true;
      part = AniPart::Frames;
    }
    // A size that runs past the end before the frame list may hide the frames in what it
    // swallows: a rewrite would drop them. After the frames it is a cut, read as it is.
    if (w.CutShort && !hasFrames) return AniReadOutcome::Damaged;
    layout.Chunks.push_back({part, w.Id, part == AniPart::Kept ? w.Data : FileSpan{}, position, w.PadMissing});
    position = w.Next;
  }
  if (!hasHeader) return AniReadOutcome::Damaged;
  out = std::move(layout);
  return AniReadOutcome::Read;
}

}  // namespace zeb
