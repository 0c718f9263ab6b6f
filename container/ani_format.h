// The on-disk records of animated cursors (.ani): a RIFF file of form type "ACON" whose
// chunks are the header ("anih"), the optional step rates ("rate") and order ("seq "),
// and a "LIST" of type "fram" holding one "icon" chunk per frame, each a complete icon or
// cursor file. All values are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "container/icon_format.h"

namespace zeb {

constexpr uint32_t FourCc(const char (&id)[5]) {
  return uint32_t(uint8_t(id[0])) | (uint32_t(uint8_t(id[1])) << 8) | (uint32_t(uint8_t(id[2])) << 16) |
         (uint32_t(uint8_t(id[3])) << 24);
}

constexpr uint32_t kRiffId = FourCc("RIFF");
constexpr uint32_t kAconForm = FourCc("ACON");
constexpr uint32_t kListId = FourCc("LIST");
constexpr uint32_t kFrameListType = FourCc("fram");
constexpr uint32_t kAniHeaderId = FourCc("anih");
constexpr uint32_t kRateId = FourCc("rate");
constexpr uint32_t kSequenceId = FourCc("seq ");
constexpr uint32_t kFrameId = FourCc("icon");

// A step's length where a file gives none: 1/6 s.
constexpr uint32_t kDefaultDisplayRate = 10;

// "RIFF", the size of what follows, "ACON".
constexpr size_t kRiffHeadBytes = 12;

struct ChunkHeader {
  static constexpr size_t kBytes = 8;
  uint32_t Id = 0;
  uint32_t Size = 0;

  static ChunkHeader Load(const uint8_t* p) { return {LoadLe32(p), LoadLe32(p + 4)}; }
  void Store(uint8_t* p) const {
    StoreLe32(p, Id);
    StoreLe32(p + 4, Size);
  }
};

// The "anih" chunk's data. Rates are in jiffies of 1/60 s.
struct AniHeader {
  static constexpr size_t kBytes = 36;
  static constexpr uint32_t kIconFrames = 1;  // frames are icon or cursor files, not raw bitmaps
  static constexpr uint32_t kSequence = 2;    // a "seq " chunk orders the steps
  uint32_t CbSize = kBytes;
  uint32_t Frames = 0;
  uint32_t Steps = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t BitCount = 0;
  uint32_t Planes = 0;
  uint32_t DisplayRate = 0;
  uint32_t Flags = 0;

  static AniHeader Load(const uint8_t* p) {
    AniHeader h;
    uint32_t* fields[] = {&h.CbSize,   &h.Frames, &h.Steps,       &h.Width, &h.Height,
                          &h.BitCount, &h.Planes, &h.DisplayRate, &h.Flags};
    for (size_t i = 0; i < 9; ++i) *fields[i] = LoadLe32(p + 4 * i);
    return h;
  }
  void Store(uint8_t* p) const {
    const uint32_t fields[] = {CbSize, Frames, Steps, Width, Height, BitCount, Planes, DisplayRate, Flags};
    for (size_t i = 0; i < 9; ++i) StoreLe32(p + 4 * i, fields[i]);
  }
};

// "RIFF" at 0 and "ACON" at 8; the size between them is not trusted.
bool IsAniContainerHeader(const uint8_t (&head)[kRiffHeadBytes]);

}  // namespace zeb
