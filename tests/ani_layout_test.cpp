// Reading animated cursors: the parts of a sound file, and a table of damaged ones.
#include "container/ani_layout.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/fixtures.h"

namespace zeb::test {
namespace {

AniReadOutcome Read(const Bytes& file, AniLayout& layout) {
  return ReadAniLayout(ByteSource::OfMemory(file.data(), file.size()), layout);
}

Bytes At(const Bytes& file, FileSpan span) {
  return Bytes(file.begin() + span.Offset, file.begin() + span.Offset + span.Size);
}

Bytes OddFrame() {
  Bytes frame = IconFile({16, 32});
  frame.push_back(0xEE);
  return frame;
}

TEST(AniLayoutTest, ReadsEveryPart) {
  AniFixture ani;
  ani.Frames = {CursorFile(32, 1), OddFrame(), CursorFile(16, 4)};
  ani.Rates = {5, 6, 7, 8};
  ani.Sequence = {0, 1, 2, 1};
  ani.Title = "odd";  // an odd chunk inside the list, then an odd list
  ani.UnknownData = {1, 2, 3};
  Bytes file = MakeAni(ani);
  AniLayout layout;
  ASSERT_EQ(Read(file, layout), AniReadOutcome::Read);

  ASSERT_EQ(layout.Frames.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(At(file, layout.Frames[i].Data), ani.Frames[i]) << i;
  EXPECT_EQ(layout.Frames[0].Type, ContainerType::Cursor);
  EXPECT_EQ(layout.Frames[1].Type, ContainerType::Icon);
  EXPECT_EQ(layout.Rates, ani.Rates);
  EXPECT_EQ(layout.Sequence, ani.Sequence);
  EXPECT_EQ(layout.Header.DisplayRate, 10u);

  std::vector<AniPart> parts;
  for (const AniChunk& c : layout.Chunks) parts.push_back(c.Part);
  EXPECT_EQ(parts, (std::vector<AniPart>{AniPart::Kept, AniPart::Header, AniPart::Kept, AniPart::Rates,
                                         AniPart::Sequence, AniPart::Frames}));
  EXPECT_EQ(layout.Chunks[0].Id, kListId);
  EXPECT_EQ(At(file, layout.Chunks[2].Data), ani.UnknownData);
}

struct DamageCase {
  const char* Name;
  std::function<Bytes()> Make;
  AniReadOutcome Outcome;
  std::vector<uint32_t> FrameSizes;  // when read
};

const Bytes kCursor = CursorFile(32, 1);
const Bytes kOdd = OddFrame();
const uint32_t kCursorSize = uint32_t(kCursor.size());
const uint32_t kOddSize = uint32_t(kOdd.size());

Bytes TwoFrames(std::vector<uint32_t> sequence = {}) {
  AniFixture ani;
  ani.Frames = {kCursor, kCursor};
  ani.Sequence = std::move(sequence);
  return MakeAni(ani);
}
// Chunks are 12 (RIFF) + 44 (anih) + frame list; anih's fields start at 20.
constexpr size_t kAnihFields = 20;

Bytes FramesAfter(std::vector<Bytes> before, std::vector<Bytes> frames) {
  before.insert(before.begin(), AniHeaderChunk(2, 2, 10, AniHeader::kIconFrames));
  before.push_back(RiffList("fram", frames));
  return RiffFile(before);
}

const DamageCase kDamage[] = {
    {"RiffSizeTooLarge",
     [] { return Patched(TwoFrames(), 4, 0xFFFFFF00u); },
     AniReadOutcome::Read,
     {kCursorSize, kCursorSize}},
    {"RiffSizeTooSmall", [] { return Patched(TwoFrames(), 4, 20); }, AniReadOutcome::Read, {kCursorSize, kCursorSize}},
    {"FramesTooMany",
     [] { return Patched(TwoFrames(), kAnihFields + 4, 9); },
     AniReadOutcome::Read,
     {kCursorSize, kCursorSize}},
    {"FramesTooFew",
     [] { return Patched(TwoFrames(), kAnihFields + 4, 0); },
     AniReadOutcome::Read,
     {kCursorSize, kCursorSize}},
    {"CbSizeZero",
     [] { return Patched(TwoFrames(), kAnihFields, 0); },
     AniReadOutcome::Read,
     {kCursorSize, kCursorSize}},
    {"MissingPadAfterChunk",
     [] {
       return FramesAfter({RiffChunk("zebX", {1, 2, 3}, false)}, {RiffChunk("icon", kCursor)});
     },
     AniReadOutcome::Read,
     {kCursorSize}},
    {"MissingPadAfterFrame",
     [] {
       return FramesAfter({}, {RiffChunk("icon", kOdd, false), RiffChunk("icon", kCursor)});
     },
     AniReadOutcome::Read,
     {kOddSize, kCursorSize}},
    {"NonZeroPad",
     [] {
       Bytes odd = RiffChunk("icon", kOdd);
       odd.back() = 0x7F;
       return FramesAfter({}, {odd, RiffChunk("icon", kCursor)});
     },
     AniReadOutcome::Read,
     {kOddSize, kCursorSize}},
    {"SequencePastFrames",
     [] {
       return TwoFrames({0, 7, 1});
     },
     AniReadOutcome::Read,
     {kCursorSize, kCursorSize}},
    {"CutInLastFrame",
     [] {
       Bytes file = TwoFrames();
       file.resize(file.size() - 10);
       return file;
     },
     AniReadOutcome::Read,
     {kCursorSize, kCursorSize - 10}},
    {"CutInLastFramesHeader",
     [] {
       Bytes file = TwoFrames();
       file.resize(file.size() - kCursorSize + 3);
       return file;
     },
     AniReadOutcome::Unknown,
     {}},
    {"FrameListPastEnd",
     [] {
       Bytes file = TwoFrames();
       return Patched(file, 12 + 44 + 4, 0x7FFF0000u);
     },
     AniReadOutcome::Read,
     {kCursorSize, kCursorSize}},
    {"JunkAfterChunks",
     [] {
       Bytes file = TwoFrames();
       file.insert(file.end(), {0, 0xFF, 0x10, 0, 1, 2, 3, 4, 5});
       return file;
     },
     AniReadOutcome::Read,
     {kCursorSize, kCursorSize}},
    {"RawBitmapFrames",
     [] { return FramesAfter({}, {RiffChunk("icon", MakeDib(32, 32, 1))}); },
     AniReadOutcome::Unknown,
     {}},
    {"NoHeader",
     [] { return RiffFile({RiffList("fram", {RiffChunk("icon", kCursor)})}); },
     AniReadOutcome::Damaged,
     {}},
    {"OtherForm", [] { return Patched(TwoFrames(), 8, FourCc("AVI ")); }, AniReadOutcome::Unknown, {}},
    {"ShorterThanRiffHead",
     [] { return Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O'}; },
     AniReadOutcome::Unknown,
     {}},
    {"HeaderOnly", [] { return RiffFile({AniHeaderChunk(0, 0, 10, 1)}); }, AniReadOutcome::Read, {}},
};

class AniDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(AniDamageTest, ReadsWhatIsThere) {
  const DamageCase& c = GetParam();
  Bytes file = c.Make();
  AniLayout layout;
  ASSERT_EQ(Read(file, layout), c.Outcome);
  if (c.Outcome != AniReadOutcome::Read) return;
  std::vector<uint32_t> sizes;
  for (const AniFrame& frame : layout.Frames) {
    sizes.push_back(frame.Data.Size);
    ASSERT_LE(uint64_t(frame.Data.Offset) + frame.Data.Size, file.size());
  }
  EXPECT_EQ(sizes, c.FrameSizes);
}

INSTANTIATE_TEST_SUITE_P(Files, AniDamageTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every cut of a file with every kind of chunk reads or is refused, inside the bytes given.
TEST(AniLayoutTest, EveryCutStaysInsideTheFile) {
  AniFixture ani;
  ani.Frames = {CursorFile(16, 1), kOdd};
  ani.Rates = {1, 2};
  ani.Sequence = {1, 0};
  ani.Title = "t";
  ani.UnknownData = {9};
  Bytes file = MakeAni(ani);
  for (size_t n = 0; n <= file.size(); ++n) {
    Bytes cut(file.begin(), file.begin() + n);
    AniLayout layout;
    if (Read(cut, layout) != AniReadOutcome::Read) continue;
    for (const AniFrame& frame : layout.Frames) ASSERT_LE(frame.Data.Offset + frame.Data.Size, n) << n;
    for (const AniChunk& chunk : layout.Chunks) ASSERT_LE(chunk.Data.Offset + chunk.Data.Size, n) << n;
  }
}

}  // namespace
}  // namespace zeb::test
