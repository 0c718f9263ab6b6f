// The system as the judge: the animated cursors that deleting and packing frames make
// load as cursors, as does each of their frames, and where the system tells how they
// animate, they animate with every expected step, as a file written directly with the
// expected frames, steps and rates does: whatever the sizes of the frames, the chunks
// the reader does not know and the header's length.
#include "tests/system/system_cursor.h"

#include <gtest/gtest.h>

#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;

const Bytes kArrow = CursorFile(32, 1), kWait = CursorFile(32, 4), kSizes = IconFile({16, 32}),
            kNew = CursorFile(32, 8);

std::optional<platform::SystemCursor> Load(const fs::path& path) {
  return platform::LoadSystemCursor(*platform::ToNativePath(WidePath(path).c_str()));
}

AniFixture Ani(std::vector<Bytes> frames, std::vector<uint32_t> rates, std::vector<uint32_t> sequence) {
  return BusyAni(std::move(frames), std::move(rates), std::move(sequence));
}

// An icon or cursor file of odd size: readers ignore the byte after its last image.
Bytes Odd(Bytes file) {
  file.push_back(0x5A);
  return file;
}

struct JudgedCase {
  std::string Name;
  Bytes Before;                     // empty: packing into a new file
  std::vector<std::string> Delete;  // or, when empty, these files packed
  std::vector<std::pair<std::string, Bytes>> Pack;
  Bytes Expected;  // a file written directly, as the system loads it
  size_t ExpectedSteps;
};

// Frames of odd size first, in the middle, last, or none: packed into a new file, and
// left by a deletion from a file whose odd frames are padded as RIFF has it.
std::vector<JudgedCase> FrameSizeCases() {
  const std::pair<const char*, std::vector<Bytes>> patterns[] = {
      {"OddFirst", {Odd(kArrow), kWait, kNew}},
      {"OddMiddle", {kArrow, Odd(kWait), kNew}},
      {"OddLast", {kArrow, kWait, Odd(kNew)}},
      {"AllEven", {kArrow, kWait, kNew}},
  };
  std::vector<JudgedCase> cases;
  for (const auto& [name, frames] : patterns) {
    std::vector<std::pair<std::string, Bytes>> files;
    for (size_t i = 0; i < frames.size(); ++i) files.push_back({"f" + std::to_string(i) + ".cur", frames[i]});
    Bytes expected = MakeAni(Evened(Ani(frames, {10, 10, 10}, {})));
    cases.push_back({std::string("New") + name, {}, {}, files, expected, 3});
    std::vector<Bytes> before = frames;
    before.insert(before.begin() + 1, Odd(kSizes));
    cases.push_back({std::string("Delete") + name,
                     MakeAni(Ani(before, {5, 6, 7, 8}, {})),
                     {"busy_frame_001.ico"},
                     {},
                     MakeAni(Evened(Ani(frames, {5, 7, 8}, {}))),
                     3});
  }
  return cases;
}

// Chunks the reader does not know, where the system's loader steps over them or would
// take them for frames, and a header shorter than its 36 bytes.
std::vector<JudgedCase> ChunkCases() {
  const Bytes header = AniHeaderChunk(2, 2, 6, AniHeader::kIconFrames);
  const Bytes unknown = RiffChunk("\0\0\0\0", {1, 2, 3, 4}), note = RiffChunk("note", {9});
  const Bytes frames = RiffList("fram", {RiffChunk("icon", kArrow), RiffChunk("icon", kWait)});
  const Bytes framesThen =
      RiffList("fram", {RiffChunk("icon", kArrow), RiffChunk("icon", kWait), RiffChunk("icon", kNew)});
  const Bytes added = AniHeaderChunk(3, 3, 6, AniHeader::kIconFrames);
  Bytes shortHeader(header.begin(), header.begin() + 8 + 24);
  StoreLe32(shortHeader.data() + 4, 24);
  StoreLe32(shortHeader.data() + 8, 24);
  const std::pair<std::string, Bytes> more = {"more.cur", kNew};
  return {
      {"UnknownChunkBeforeFrames",
       RiffFile({header, unknown, frames}),
       {},
       {more},
       RiffFile({added, unknown, framesThen}),
       3},
      {"UnknownChunkBeforeHeader",
       RiffFile({unknown, header, frames}),
       {},
       {more},
       RiffFile({unknown, added, framesThen}),
       3},
      {"ChunkBetweenFrames",
       RiffFile({header, RiffList("fram", {RiffChunk("icon", kArrow), note, RiffChunk("icon", kWait)})}),
       {},
       {more},
       RiffFile({added, framesThen, note}),
       3},
      {"ChunkBeforeFrames",
       RiffFile({header, RiffList("fram", {note, RiffChunk("icon", kArrow), RiffChunk("icon", kWait)})}),
       {},
       {more},
       RiffFile({added, framesThen, note}),
       3},
      {"ShortHeader",
       RiffFile({shortHeader, framesThen}),
       {"busy_frame_000.cur"},
       {},
       MakeAni(Evened(Ani({kWait, kNew}, {}, {}))),
       2},
  };
}

std::vector<JudgedCase> EditCases() {
  return {
      {"DeleteWithSequence",
       MakeAni(Ani({kArrow, kWait, kSizes}, {5, 6, 7, 8}, {0, 1, 2, 1})),
       {"busy_frame_001.cur"},
       {},
       MakeAni(Evened(Ani({kArrow, kSizes}, {5, 7}, {0, 1}))),
       2},
      {"DeleteWithRates",
       MakeAni(Ani({kArrow, kWait, kSizes}, {5, 6, 7}, {})),
       {"busy_frame_000.cur"},
       {},
       MakeAni(Evened(Ani({kWait, kSizes}, {6, 7}, {}))),
       2},
      {"AppendWithSequence",
       MakeAni(Ani({kArrow, kWait}, {5, 6, 7}, {0, 1, 0})),
       {},
       {{"more.cur", kNew}},
       MakeAni(Evened(Ani({kArrow, kWait, kNew}, {5, 6, 7, 10}, {0, 1, 0, 2}))),
       4},
      {"Replace",
       MakeAni(Ani({kArrow, kWait}, {5, 6, 7}, {1, 0, 1})),
       {},
       {{"busy_frame_000.cur", kNew}},
       MakeAni(Evened(Ani({kNew, kWait}, {5, 6, 7}, {1, 0, 1}))),
       3},
      {"NewFile", {}, {}, {{"a.cur", kArrow}, {"b.cur", kNew}}, MakeAni(Evened(Ani({kArrow, kNew}, {10, 10}, {}))), 2},
      {"AppendPicture",
       MakeAni(Ani({kArrow, kWait}, {5, 6}, {})),
       {},
       {{"p.bmp", MakeBmp({32, 32, 32})}},
       MakeAni(Evened(Ani({kArrow, kWait, kNew}, {5, 6, 10}, {}))),
       3},
  };
}

class SystemCursorTest : public ::testing::TestWithParam<JudgedCase> {
 protected:
  TempFolder folder_;
};

TEST_P(SystemCursorTest, LoadsAndAnimatesAsExpected) {
  const JudgedCase& c = GetParam();
  fs::path path = folder_ / "busy.ani";
  if (!c.Before.empty()) WriteBytes(path, c.Before);
  if (!c.Delete.empty()) {
    ASSERT_EQ(DeleteCall(path, c.Delete, TextKind::Wide)(), 0);
  } else {
    fs::create_directory(folder_ / "in");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : c.Pack) {
      WriteBytes(folder_ / "in" / name, bytes);
      names.push_back(name);
    }
    ASSERT_EQ(PackCall(path, folder_ / "in", names, wcx::PK_PACK_SAVE_PATHS, TextKind::Wide)(), 0);
  }
  // The system loads an animated cursor even with a damaged frame: each frame is also
  // loaded on its own.
  fs::create_directory(folder_ / "frames");
  {
    OpenedArchive archive(path, TextKind::Wide);
    ASSERT_TRUE(archive.IsOpen());
    size_t frames = 0;
    while (std::optional<Header> header = archive.Next()) {
      fs::path frame = folder_ / "frames" / header->Name;
      ASSERT_EQ(archive.Process(wcx::PK_EXTRACT, frame), 0);
      EXPECT_TRUE(Load(frame)) << header->Name;
      ++frames;
    }
    AniLayout expected;
    ASSERT_EQ(ReadAniLayout(ByteSource::OfMemory(c.Expected.data(), c.Expected.size()), expected),
              AniReadOutcome::Read);
    EXPECT_EQ(frames, expected.Frames.size());
  }
  fs::path expected = folder_ / "expected.ani";
  WriteBytes(expected, c.Expected);
  std::optional<platform::SystemCursor> made = Load(path), reference = Load(expected);
  ASSERT_TRUE(made);
  ASSERT_TRUE(reference);
  EXPECT_EQ(made->TellsSteps, reference->TellsSteps);
  if (made->TellsSteps) {
    EXPECT_EQ(reference->Rates.size(), c.ExpectedSteps);
    EXPECT_EQ(made->Rates, reference->Rates);
  }
}

auto CaseName = [](const auto& info) { return info.param.Name; };
INSTANTIATE_TEST_SUITE_P(Edits, SystemCursorTest, ::testing::ValuesIn(EditCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(FrameSizes, SystemCursorTest, ::testing::ValuesIn(FrameSizeCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Chunks, SystemCursorTest, ::testing::ValuesIn(ChunkCases()), CaseName);

}  // namespace
}  // namespace zeb::test
