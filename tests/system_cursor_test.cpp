// The system as the judge: the animated cursors that deleting and packing frames make
// load as cursors, as does each of their frames, and where the system tells how they
// animate, they animate as a file written directly with the expected frames, steps and
// rates does.
#include "platform/system_cursor.h"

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

struct JudgedCase {
  const char* Name;
  AniFixture Before;                // none of its frames: packing into a new file
  std::vector<std::string> Delete;  // or, when empty, these files packed
  std::vector<std::pair<std::string, Bytes>> Pack;
  AniFixture Expected;
  size_t ExpectedSteps;
};

const JudgedCase kCases[] = {
    {"DeleteWithSequence",
     Ani({kArrow, kWait, kSizes}, {5, 6, 7, 8}, {0, 1, 2, 1}),
     {"busy_frame_001.cur"},
     {},
     Ani({kArrow, kSizes}, {5, 7}, {0, 1}),
     2},
    {"DeleteWithRates",
     Ani({kArrow, kWait, kSizes}, {5, 6, 7}, {}),
     {"busy_frame_000.cur"},
     {},
     Ani({kWait, kSizes}, {6, 7}, {}),
     2},
    {"AppendWithSequence",
     Ani({kArrow, kWait}, {5, 6, 7}, {0, 1, 0}),
     {},
     {{"more.cur", kNew}},
     Ani({kArrow, kWait, kNew}, {5, 6, 7, 10}, {0, 1, 0, 2}),
     4},
    {"Replace",
     Ani({kArrow, kWait}, {5, 6, 7}, {1, 0, 1}),
     {},
     {{"busy_frame_000.cur", kNew}},
     Ani({kNew, kWait}, {5, 6, 7}, {1, 0, 1}),
     3},
    {"NewFile", Ani({}, {}, {}), {}, {{"a.cur", kArrow}, {"b.cur", kNew}}, Ani({kArrow, kNew}, {10, 10}, {}), 2},
    {"AppendPicture",
     Ani({kArrow, kWait}, {5, 6}, {}),
     {},
     {{"p.bmp", MakeBmp({32, 32, 32})}},
     Ani({kArrow, kWait, kNew}, {5, 6, 10}, {}),
     3},
};

class SystemCursorTest : public ::testing::TestWithParam<JudgedCase> {
 protected:
  TempFolder folder_;
};

TEST_P(SystemCursorTest, LoadsAndAnimatesAsExpected) {
  const JudgedCase& c = GetParam();
  fs::path path = folder_ / "busy.ani";
  if (!c.Before.Frames.empty()) WriteBytes(path, MakeAni(c.Before));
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
    EXPECT_EQ(frames, c.Expected.Frames.size());
  }
  fs::path expected = folder_ / "expected.ani";
  WriteBytes(expected, MakeAni(Evened(c.Expected)));
  std::optional<platform::SystemCursor> made = Load(path), reference = Load(expected);
  ASSERT_TRUE(made);
  ASSERT_TRUE(reference);
  EXPECT_EQ(made->TellsSteps, reference->TellsSteps);
  if (made->TellsSteps) {
    EXPECT_EQ(made->Rates.size(), c.ExpectedSteps);
    EXPECT_EQ(made->Rates, reference->Rates);
  }
}

INSTANTIATE_TEST_SUITE_P(Edits, SystemCursorTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace zeb::test
