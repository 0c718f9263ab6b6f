// Animated cursors through the entry points: frames listed, copied out, deleted with
// their steps, replaced and added, and every failure leaving the old file or the new one.
#include <gtest/gtest.h>

#include <functional>

#include "container/ani_format.h"
#include "tests/fault_sweep.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;

const Bytes kArrow = CursorFile(32, 1), kSizes = IconFile({16, 32}), kWait = CursorFile(32, 4),
            kNew = CursorFile(48, 8);

AniFixture Busy(std::vector<Bytes> frames, std::vector<uint32_t> rates, std::vector<uint32_t> sequence) {
  return BusyAni(std::move(frames), std::move(rates), std::move(sequence), {1, 2, 3});
}

const Bytes kBusy = MakeAni(Busy({kArrow, kSizes, kWait}, {5, 6, 7, 8}, {0, 1, 2, 1}));

class AnimatedCursorTest : public ::testing::TestWithParam<TextKind> {
 protected:
  void SetUp() override { InstallProgress(); }
  fs::path Write(const std::string& name, const Bytes& bytes) {
    WriteBytes(folder_ / name, bytes);
    return folder_ / name;
  }
  TempFolder folder_;
};

TEST_P(AnimatedCursorTest, ListsFramesAndCopiesThemOutWhole) {
  fs::path path = Write("busy.ani", kBusy);
  OpenedArchive archive(path, GetParam());
  ASSERT_TRUE(archive.IsOpen());
  const std::pair<const char*, const Bytes*> expected[] = {
      {"busy_frame_000.cur", &kArrow}, {"busy_frame_001.ico", &kSizes}, {"busy_frame_002.cur", &kWait}};
  fs::create_directory(folder_ / "out");
  for (const auto& [name, bytes] : expected) {
    std::optional<Header> header = archive.Next();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Name, name);
    EXPECT_EQ(header->PackSize, bytes->size());
    EXPECT_EQ(header->UnpSize, bytes->size());
    ASSERT_EQ(archive.Process(wcx::PK_EXTRACT, folder_ / "out" / name), 0);
    EXPECT_EQ(ReadBytes(folder_ / "out" / name), *bytes) << name;
  }
  EXPECT_FALSE(archive.Next());
  // A frame copied out is an icon file of its own, with all its sizes.
  std::optional<std::vector<Header>> sizes = ListEntries(folder_ / "out" / "busy_frame_001.ico", GetParam());
  ASSERT_TRUE(sizes);
  EXPECT_EQ(sizes->size(), 2u);
}

TEST_P(AnimatedCursorTest, DeletesFramesWithTheirStepsAndKeepsEveryOtherChunk) {
  fs::path path = Write("busy.ani", kBusy);
  ASSERT_EQ(DeleteCall(path, {"busy_frame_001.ico"}, GetParam())(), 0);
  EXPECT_EQ(ReadBytes(path), MakeAni(Evened(Busy({kArrow, kWait}, {5, 7}, {0, 1}))));
}

// An animated cursor needs a frame, and a step that shows one.
TEST_P(AnimatedCursorTest, DeletingWhatLeavesNothingToShowIsRefusedAndChangesNothing) {
  const Bytes onlyFirstShown = MakeAni(Busy({kArrow, kWait}, {5, 6, 7}, {0, 0, 0}));
  const std::pair<Bytes, const char*> refused[] = {{kBusy, "*.*"}, {onlyFirstShown, "busy_frame_000.cur"}};
  for (const auto& [original, name] : refused) {
    SCOPED_TRACE(name);
    fs::path path = Write("busy.ani", original);
    EXPECT_EQ(DeleteCall(path, {name}, GetParam())(), wcx::E_NOT_SUPPORTED);
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"busy.ani"});
  }
}

struct PackCase {
  const char* Name;
  std::vector<std::pair<std::string, Bytes>> Files;  // listed in this order
  Bytes Expected;
};

Bytes NewAni(const std::vector<Bytes>& frames, uint32_t width, uint32_t bits) {
  std::vector<Bytes> chunks;
  for (const Bytes& frame : frames) chunks.push_back(RiffChunk("icon", Evened(frame)));
  AniHeader h;
  h.Frames = h.Steps = uint32_t(frames.size());
  h.Width = h.Height = width;
  h.BitCount = bits;
  h.Planes = 1;
  h.DisplayRate = 10;
  h.Flags = AniHeader::kIconFrames;
  Bytes header(AniHeader::kBytes);
  h.Store(header.data());
  return RiffFile({RiffChunk("anih", header), RiffList("fram", chunks)});
}

const PackCase kPacks[] = {
    {"ReplaceKeepsSteps",
     {{"busy_frame_001.ico", kNew}},
     MakeAni(Evened(Busy({kArrow, kNew, kWait}, {5, 6, 7, 8}, {0, 1, 2, 1})))},
    {"AppendGetsOneStep",
     {{"extra.cur", kNew}, {"more.ico", kSizes}},
     MakeAni(Evened(Busy({kArrow, kSizes, kWait, kNew, kSizes}, {5, 6, 7, 8, 10, 10}, {0, 1, 2, 1, 3, 4})))},
    {"FirstOfOneNameWins",
     {{"BUSY_FRAME_000.CUR", kNew}, {"notes.txt", {'h', 'i'}}},
     MakeAni(Evened(Busy({kNew, kSizes, kWait}, {5, 6, 7, 8}, {0, 1, 2, 1})))},
};

class AnimatedPackTest : public ::testing::TestWithParam<std::tuple<PackCase, TextKind>> {
 protected:
  TempFolder folder_;
};

TEST_P(AnimatedPackTest, ReplacesNamedFramesAndAppendsTheRest) {
  auto [c, kind] = GetParam();
  fs::path path = folder_ / "busy.ani";
  WriteBytes(path, kBusy);
  fs::create_directory(folder_ / "in");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : c.Files) {
    WriteBytes(folder_ / "in" / name, bytes);
    names.push_back(name);
  }
  ASSERT_EQ(PackCall(path, folder_ / "in", names, wcx::PK_PACK_SAVE_PATHS, kind)(), 0);
  EXPECT_EQ(ReadBytes(path), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Packs, AnimatedPackTest,
                         ::testing::Combine(::testing::ValuesIn(kPacks),
                                            ::testing::Values(TextKind::Narrow, TextKind::Wide)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + KindName(std::get<1>(info.param));
                         });

TEST_P(AnimatedCursorTest, PackingIntoANewFileMakesAnAnimatedCursor) {
  fs::create_directory(folder_ / "in");
  WriteBytes(folder_ / "in" / "a.cur", kNew);
  WriteBytes(folder_ / "in" / "b.cur", kArrow);
  fs::path path = folder_ / "new.ani";
  ASSERT_EQ(PackCall(path, folder_ / "in", {"a.cur", "b.cur"}, wcx::PK_PACK_SAVE_PATHS, GetParam())(), 0);
  EXPECT_EQ(ReadBytes(path), NewAni({kNew, kArrow}, 48, 8));
  EXPECT_EQ(PackCall(folder_ / "none.ani", folder_ / "in", {"missing.cur"}, 0, GetParam())(), wcx::E_NO_FILES);
}

// A PNG or BMP file becomes the frame that packing it alone into a new file of the frames'
// kind makes: a cursor of one image, or an icon when the frames are icons. The first
// frame of a new animated cursor gives its header the picture's size and depth.
TEST_P(AnimatedCursorTest, PicturesBecomeOneImageFramesOfTheFramesKind) {
  fs::create_directory(folder_ / "in");
  WriteBytes(folder_ / "in" / "p.png", MakeSoundPng(24, 24, 6));
  WriteBytes(folder_ / "in" / "b.bmp", MakeBmp({}));
  auto alone = [&](const char* name, const char* container) {
    fs::path single = folder_ / container;
    fs::remove(single);
    EXPECT_EQ(PackCall(single, folder_ / "in", {name}, wcx::PK_PACK_SAVE_PATHS, GetParam())(), 0);
    return ReadBytes(single);
  };
  for (const auto& [first, single] : {std::pair{kArrow, "alone.cur"}, std::pair{kSizes, "alone.ico"}}) {
    SCOPED_TRACE(single);
    fs::path path = Write("busy.ani", MakeAni(Busy({first}, {5}, {})));
    ASSERT_EQ(PackCall(path, folder_ / "in", {"p.png", "b.bmp"}, wcx::PK_PACK_SAVE_PATHS, GetParam())(), 0);
    EXPECT_EQ(ReadBytes(path),
              MakeAni(Evened(Busy({first, alone("p.png", single), alone("b.bmp", single)}, {5, 10, 10}, {}))));
  }
  fs::path made = folder_ / "made.ani";
  ASSERT_EQ(PackCall(made, folder_ / "in", {"p.png"}, wcx::PK_PACK_SAVE_PATHS, GetParam())(), 0);
  EXPECT_EQ(ReadBytes(made), NewAni({alone("p.png", "alone.cur")}, 24, 32));
}

// Whatever platform call fails, the file is its old self or its complete new self, no
// temporary file is left and no handle stays open.
void ExpectOldOrNewAtEveryFault(const TempFolder& folder, const fs::path& path, const Bytes& original,
                                const Bytes& rewritten, const std::function<int()>& call) {
  std::vector<std::string> files = folder.FileNames();
  SweepFaults([&](FaultRun& run) {
    WriteBytes(path, original);
    int result = run.Armed(call);
    Bytes now = ReadBytes(path);
    EXPECT_TRUE(now == original || now == rewritten);
    EXPECT_EQ(result == 0, now == rewritten) << result;
    EXPECT_EQ(folder.FileNames(), files);
  });
}

TEST_P(AnimatedCursorTest, EveryFailingCallOfADeletionLeavesTheOldOrTheNewFile) {
  Bytes big = CursorFile(32, 32);
  big.resize(70001, 9);  // more than one copy chunk, and odd
  Bytes original = MakeAni(Busy({kArrow, big, kWait}, {5, 6, 7, 8}, {0, 1, 2, 1}));
  fs::path path = folder_ / "busy.ani";
  WriteBytes(path, original);
  ExpectOldOrNewAtEveryFault(folder_, path, original, MakeAni(Evened(Busy({big, kWait}, {6, 7, 8}, {0, 1, 0}))),
                             [&] { return DeleteCall(path, {"busy_frame_000.cur"}, GetParam())(); });
}

TEST_P(AnimatedCursorTest, EveryFailingCallOfAPackingLeavesTheOldOrTheNewFile) {
  Bytes big = CursorFile(32, 32);
  big.resize(70001, 9);
  Bytes bmp = MakeBmp(Bmp(48, 48, 32));
  // The frame the picture becomes, made where the sweep does not look.
  TempFolder aside;
  WriteBytes(aside / "p.bmp", bmp);
  ASSERT_EQ(PackCall(aside / "p.cur", aside.Path(), {"p.bmp"}, 0, GetParam())(), 0);
  Bytes picture = ReadBytes(aside / "p.cur");
  struct Packed {
    std::string Name;
    Bytes File, Result;
  };
  // One file at a time: a second one that cannot be read would be passed over, a third outcome.
  const Packed packs[] = {
      {"busy_frame_002.cur", big, MakeAni(Evened(Busy({kArrow, kSizes, big}, {5, 6, 7, 8}, {0, 1, 2, 1})))},
      {"p.bmp", bmp, MakeAni(Evened(Busy({kArrow, kSizes, kWait, picture}, {5, 6, 7, 8, 10}, {0, 1, 2, 1, 3})))}};
  fs::path path = folder_ / "busy.ani";
  for (const Packed& pack : packs) {
    SCOPED_TRACE(pack.Name);
    fs::remove_all(folder_ / "in");
    fs::create_directory(folder_ / "in");
    WriteBytes(folder_ / "in" / pack.Name, pack.File);
    WriteBytes(path, kBusy);
    ExpectOldOrNewAtEveryFault(folder_, path, kBusy, pack.Result,
                               [&] { return PackCall(path, folder_ / "in", {pack.Name}, 0, GetParam())(); });
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, AnimatedCursorTest, ::testing::Values(TextKind::Narrow, TextKind::Wide),
                         [](const auto& info) { return std::string(KindName(info.param)); });

}  // namespace
}  // namespace zeb::test
