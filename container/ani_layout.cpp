#include "container/ani_layout.h"

#include <algorithm>
#include <optional>

namespace zeb {

namespace {

// Chunk ids are four printable characters; anything else is where the chunks end.
bool IsChunkId(const uint8_t* p) {
  return std::all_of(p, p + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

struct Walked {
  uint32_t Id = 0;
  FileSpan Data;
  uint32_t Next = 0;  // where the next chunk starts
};

// One step of a chunk walk over [position, end). `head` holds what could be read there,
// at least the chunk header. None when a read fails: the walk must not end early then.
std::optional<Walked> WalkChunk(const ByteSource& bytes, const uint8_t* head, uint32_t position, uint32_t end) {
  ChunkHeader header = ChunkHeader::Load(head);
  Walked w;
  w.Id = header.Id;
  w.Data.Offset = position + uint32_t(ChunkHeader::kBytes);
  w.Data.Size = std::min(header.Size, end - w.Data.Offset);
  w.Next = w.Data.Offset + w.Data.Size;
  // Writers forget the pad byte after an odd size: it is skipped when it is zero, or when
  // a chunk id starts only one byte further on.
  if ((header.Size & 1) != 0 && w.Data.Size == header.Size && w.Next < end) {
    uint8_t after[5] = {};
    uint32_t available = std::min<uint32_t>(sizeof after, end - w.Next);
    if (!bytes.Read(w.Next, after, available)) return std::nullopt;
    if (after[0] == 0 || (available == 5 && !IsChunkId(after) && IsChunkId(after + 1))) ++w.Next;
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
    if (!IsChunkId(head)) break;
    std::optional<Walked> walked = WalkChunk(bytes, head, position, end);
    if (!walked) return AniReadOutcome::Damaged;
    const Walked& w = *walked;
    if (w.Id == kFrameId) {
      IconDirHeader icon = IconDirHeader::Load(head + ChunkHeader::kBytes);
      bool iconFile = w.Data.Size >= IconDirHeader::kBytes && icon.Reserved == 0 &&
                      (icon.Type == uint16_t(ContainerType::Icon) || icon.Type == uint16_t(ContainerType::Cursor));
      if (!iconFile) return AniReadOutcome::Unknown;
      if (layout.Frames.size() == kMostAniFrames) return AniReadOutcome::Damaged;
      layout.Frames.push_back({w.Data, ContainerType(icon.Type)});
    } else {
      layout.FrameListKept.push_back({{AniPart::Kept, w.Id, w.Data}, uint32_t(layout.Frames.size())});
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
  bool hasHeader = false, hasFrames = false;
  // Offsets stay below 2^31, where positioned reads reach.
  uint32_t end = uint32_t(std::min<uint64_t>(bytes.Size(), 0x7FFFFFFF));
  uint32_t position = kRiffHeadBytes;
  while (end - position >= ChunkHeader::kBytes) {
    uint8_t head[ChunkHeader::kBytes + 4] = {};
    uint32_t available = std::min<uint32_t>(sizeof head, end - position);
    if (!bytes.Read(position, head, available)) return AniReadOutcome::Damaged;
    if (!IsChunkId(head)) break;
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
    layout.Chunks.push_back({part, w.Id, part == AniPart::Kept ? w.Data : FileSpan{}});
    position = w.Next;
  }
  if (!hasHeader) return AniReadOutcome::Damaged;
  out = std::move(layout);
  return AniReadOutcome::Read;
}

}  // namespace zeb
