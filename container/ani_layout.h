// What an animated cursor holds, read tolerantly: the chunks are walked by their sizes
// inside the file's real size and trusted over the header's counts and the RIFF size.
#pragma once

#include <cstdint>
#include <vector>

#include "container/ani_format.h"
#include "container/file_span.h"
#include "io/byte_source.h"

namespace zeb {

struct AniFrame {
  FileSpan Data;  // the icon or cursor file, cut at the end of the file if it runs past it
  ContainerType Type = ContainerType::Icon;
  bool PadFollows = false;  // odd, with the pad byte after it that RIFF asks for
};

// Where each part sits among the top-level chunks; every chunk not read is kept as it is.
enum class AniPart : uint8_t { Header, Rates, Sequence, Frames, Kept };

struct AniChunk {
  AniPart Part = AniPart::Kept;
  uint32_t Id = 0;
  FileSpan Data;            // of a kept chunk: the data there is, which a damaged size may overstate
  uint32_t At = 0;          // where its header starts
  bool PadMissing = false;  // odd, and the next chunk starts right after its data
};

// A chunk inside the frame list that is no frame, and how many frames come before it.
struct AniInnerChunk {
  AniChunk Chunk;
  uint32_t FramesBefore = 0;
};

// The most frames a file may have, as for icons; the most steps, which may repeat frames.
constexpr uint32_t kMostAniFrames = 65535;
constexpr uint32_t kMostAniSteps = 1u << 20;

struct AniLayout {
  uint32_t RiffSize = 0;  // as the file states it
  AniHeader Header;
  std::vector<AniFrame> Frames;
  bool HasRates = false;
  bool HasSequence = false;
  std::vector<uint32_t> Rates;
  std::vector<uint32_t> Sequence;
  std::vector<AniChunk> Chunks;  // top level, in file order
  std::vector<AniInnerChunk> FrameListKept;
};

enum class AniReadOutcome {
  Read,
  // Not RIFF "ACON", or frames that are no icon or cursor files (the raw bitmaps of
  // files without the icon flag), which the system does not load either.
  Unknown,
  // No "anih" chunk, more frames or steps than the limits, or a chunk before the frame
  // list whose size runs past the end of the file, where frames may hide.
  Damaged,
};

// Fills `out` on success. Exhausted memory reaches the caller as std::bad_alloc.
AniReadOutcome ReadAniLayout(const ByteSource& bytes, AniLayout& out);

}  // namespace zeb
