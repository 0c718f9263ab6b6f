#include <gtest/gtest.h>

#include "editing/name_match.h"
#include "tests/fault_sweep.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"
#include "wcx/host_conventions.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
using wcx::E_BAD_DATA;
using wcx::E_EABORTED;
using wcx::E_EOPEN;
using wcx::E_EREAD;
using wcx::E_EWRITE;
using wcx::E_UNKNOWN_FORMAT;

// A host list from names: each ended by NUL, the whole by an empty name.
std::string List(std::initializer_list<const char*> names) {
  std::string list;
  for (const char* n : names) list.append(n).push_back('\0');
  list.push_back('\0');
  return list;
}

struct MatchCase {
  const char* Name;
  const char* Entry;
  std::string List;
  bool Matches;
};

class DeleteListTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(DeleteListTest, Matches) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(DeleteList<char>(c.List.c_str()).Matches(c.Entry), c.Matches);
  WideString entry = WidePath(c.Entry), list;
  for (char ch : c.List) list.push_back(static_cast<platform::WideChar>(ch));
  EXPECT_EQ(DeleteList<platform::WideChar>(list.c_str()).Matches(entry), c.Matches);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DeleteListTest,
    ::testing::Values(MatchCase{"Exact", "app_16x16_4bit.ico", List({"app_16x16_4bit.ico"}), true},
                      MatchCase{"AsciiCase", "app_16x16_4bit.ico", List({"APP_16X16_4BIT.ICO"}), true},
                      MatchCase{"Longer", "app_16x16_4bit.ico", List({"app_16x16_4bit.ico2"}), false},
                      MatchCase{"Shorter", "app_16x16_4bit.ico", List({"app_16x16_4bit.ic"}), false},
                      MatchCase{"Everything", "app_16x16_4bit.ico", List({"*.*"}), true},
                      MatchCase{"PrefixWildcard", "app_16x16_4bit.ico", List({"APP_16*.*"}), true},
                      MatchCase{"OtherPrefix", "app_16x16_4bit.ico", List({"app_32*.*"}), false},
                      MatchCase{"PrefixLongerThanName", "app", List({"app_16x16*.*"}), false},
                      MatchCase{"FolderWildcard", "app_16x16_4bit.ico", List({"sub/*.*"}), false},
                      MatchCase{"SecondOfList", "b.ico", List({"a.ico", "b.ico"}), true},
                      MatchCase{"OneOfSeveralPrefixes", "app_16x16_4bit.ico",
                                List({"b*.*", "app_1*.*", "app_16x16_4bit.icoX*.*"}), true},
                      MatchCase{"WildcardAsName", "a*.*", List({"A*.*"}), true},
                      MatchCase{"EmptyList", "b.ico", List({}), false}),
    [](const auto& info) { return std::string(info.param.Name); });

FixtureImage Dib(uint32_t side, uint16_t bits) { return {MakeDib(side, side, bits), IconDirBytes(side, side, bits)}; }

class DeletionTest : public ::testing::TestWithParam<TextKind> {
 protected:
  void SetUp() override { InstallProgress(); }

  int Delete(const fs::path& container, const std::vector<std::string>& names) {
    return DeleteCall(container, names, GetParam())();
  }

  fs::path Write(const Bytes& bytes) {
    fs::path path = folder_ / "art.ico";
    WriteBytes(path, bytes);
    return path;
  }

  TempFolder folder_;
};

TEST_P(DeletionTest, RewritesTheKeptImagesBackToBackInDirectoryOrder) {
  FixtureImage a = Dib(16, 4), b = Dib(32, 8), c = Dib(48, 32);
  ContainerLayout messy, padded;
  messy.GapBefore = 7;
  messy.ReverseData = true;
  messy.TrailingBytes = 5;
  padded.PadAfterDirectory = 13;
  padded.ReverseAll = true;
  for (const ContainerLayout& layout : {messy, padded}) {
    fs::path path = Write(MakeContainer(ContainerType::Cursor, {a, b, c}, layout));
    ASSERT_EQ(Delete(path, {"art_32x32_8bit.cur"}), 0);
    EXPECT_EQ(ReadBytes(path), MakeContainer(ContainerType::Cursor, {a, c}));
    EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"art.ico"});
  }
}

TEST_P(DeletionTest, DeletesEveryEntryOfOneName) {
  FixtureImage a = Dib(16, 4), b = Dib(32, 8);
  fs::path path = Write(MakeContainer(ContainerType::Icon, {a, b, a}));
  ASSERT_EQ(Delete(path, {"ART_16x16_4BIT.ICO"}), 0);
  EXPECT_EQ(ReadBytes(path), MakeContainer(ContainerType::Icon, {b}));
}

// Deleting the last images leaves a container of the same type without images.
TEST_P(DeletionTest, DeletingEveryImageLeavesAnEmptyContainer) {
  for (ContainerType type : {ContainerType::Icon, ContainerType::Cursor}) {
    for (size_t images : {1u, 2u}) {
      fs::path path = Write(MakeContainer(type, std::vector<FixtureImage>(images, Dib(16, 4))));
      ASSERT_EQ(Delete(path, {type == ContainerType::Icon ? "art_16x16_4bit.ico" : "*.*"}), 0) << images;
      EXPECT_EQ(ReadBytes(path), MakeEmptyContainer(type)) << images;
      EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"art.ico"}) << images;
    }
  }
}

TEST_P(DeletionTest, LeavesEmptyContainersAndUnmatchedListsAlone) {
  for (size_t images : {0u, 2u}) {
    std::vector<FixtureImage> all(images, Dib(16, 4));
    fs::path path =
        Write(images == 0 ? MakeEmptyContainer(ContainerType::Icon) : MakeContainer(ContainerType::Icon, all));
    Bytes before = ReadBytes(path);
    EXPECT_EQ(Delete(path, {images == 0 ? "*.*" : "nothing.ico"}), 0) << images;
    EXPECT_EQ(ReadBytes(path), before) << images;
    EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"art.ico"}) << images;
    EXPECT_TRUE(Progress().Calls.empty()) << images;
  }
}

// Each deleted entry is reported once and each chunk of a kept one after it is copied.
// On Windows that is the deleted entry's size and 0 for a chunk. Double Commander, the
// Linux host, divides by zero on any byte count there and takes only total percentages
// (-1000 ... -1100) of all the images' bytes passed.
TEST_P(DeletionTest, ReportsDeletedEntriesOnceAndKeptOnesPerChunk) {
  FixtureImage big = Dib(64, 32);
  big.Data.resize(65537, 9);
  FixtureImage small = Dib(16, 4);
  fs::path path = Write(MakeContainer(ContainerType::Icon, {small, big, small}));
  // Both 16x16 entries share one name: both go.
  ASSERT_EQ(Delete(path, {"art_16x16_4bit.ico"}), 0);
  uint64_t smallSize = small.Data.size(), total = 2 * smallSize + big.Data.size();
  auto share = [&](uint64_t done) { return -1000 - int(done * 100 / total); };
  std::vector<std::pair<std::string, int>> expected;
  if (wcx::kDeletionReportsTotalPercent) {
    expected = {{"art_16x16_4bit.ico", share(smallSize)},
                {"art_64x64_32bit.ico", share(smallSize + 65536)},
                {"art_64x64_32bit.ico", share(smallSize + 65537)},
                {"art_16x16_4bit.ico", -1100}};
  } else {
    expected = {{"art_16x16_4bit.ico", int(smallSize)},
                {"art_64x64_32bit.ico", 0},
                {"art_64x64_32bit.ico", 0},
                {"art_16x16_4bit.ico", int(smallSize)}};
  }
  EXPECT_EQ(Progress().Calls, expected);
}

TEST_P(DeletionTest, CancellingAtAnyReportChangesNothing) {
  FixtureImage big = Dib(64, 32);
  big.Data.resize(65537, 9);
  Bytes original = MakeContainer(ContainerType::Icon, {Dib(16, 4), big, Dib(32, 8)});
  for (int cancelAt = 1; cancelAt <= 3; ++cancelAt) {
    fs::path path = Write(original);
    InstallProgress(cancelAt);
    EXPECT_EQ(Delete(path, {"art_16x16_4bit.ico"}), E_EABORTED) << cancelAt;
    EXPECT_EQ(ReadBytes(path), original) << cancelAt;
    EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"art.ico"}) << cancelAt;
  }
}

TEST_P(DeletionTest, RunsToTheEndWithoutACallback) {
  InstallProgress(0, true);
  FixtureImage a = Dib(16, 4), b = Dib(32, 8);
  fs::path path = Write(MakeContainer(ContainerType::Icon, {a, b}));
  ASSERT_EQ(Delete(path, {"art_16x16_4bit.ico"}), 0);
  EXPECT_EQ(ReadBytes(path), MakeContainer(ContainerType::Icon, {b}));
}

TEST_P(DeletionTest, AKeptImageRunningPastTheEndChangesNothing) {
  ContainerLayout cut;
  cut.CutLastBytes = 3;
  Bytes original = MakeContainer(ContainerType::Icon, {Dib(16, 4), Dib(32, 8)}, cut);
  fs::path path = Write(original);
  EXPECT_EQ(Delete(path, {"art_16x16_4bit.ico"}), E_BAD_DATA);
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"art.ico"});
}

TEST_P(DeletionTest, AReadOnlyContainerIsReadOnlyAgain) {
  FixtureImage a = Dib(16, 4), b = Dib(32, 8);
  fs::path path = Write(MakeContainer(ContainerType::Icon, {a, b}));
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::perms before = fs::status(path).permissions();
  ASSERT_EQ(Delete(path, {"art_16x16_4bit.ico"}), 0);
  EXPECT_EQ(ReadBytes(path), MakeContainer(ContainerType::Icon, {b}));
  EXPECT_EQ(fs::status(path).permissions(), before);
}

#ifdef _WIN32
// Windows refuses to replace a file that another handle holds open without sharing.
TEST_P(DeletionTest, AFailedReplaceKeepsTheOldContainerAndItsAttributes) {
  Bytes original = MakeContainer(ContainerType::Icon, {Dib(16, 4), Dib(32, 8)});
  fs::path path = Write(original);
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
  fs::perms before = fs::status(path).permissions();
  platform::FileHandle holder = platform::OpenForReading(WidePath(path));
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(Delete(path, {"art_16x16_4bit.ico"}), E_EWRITE);
  platform::Close(holder);
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_EQ(fs::status(path).permissions(), before);
  EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"art.ico"});
}
#endif

TEST_P(DeletionTest, RefusesWhatIsNotAContainer) {
  EXPECT_EQ(Delete(folder_ / "missing.ico", {"*.*"}), E_EOPEN);
  Bytes shortFile(21, 0);
  fs::path path = Write(shortFile);
  EXPECT_EQ(Delete(path, {"*.*"}), E_EREAD);
  Bytes wrongType = MakeContainer(ContainerType::Icon, {Dib(16, 4), Dib(32, 8)});
  wrongType[2] = 3;
  path = Write(wrongType);
  EXPECT_EQ(Delete(path, {"*.*"}), E_UNKNOWN_FORMAT);
  EXPECT_EQ(ReadBytes(path), wrongType);
}

TEST_P(DeletionTest, LeavesAnOpenListingUndisturbed) {
  fs::path listed = folder_ / "listed.ico";
  WriteBytes(listed, MakeContainer(ContainerType::Icon, {Dib(16, 4), Dib(32, 8), Dib(48, 8)}));
  OpenedArchive archive(listed, GetParam());
  ASSERT_TRUE(archive.Next());
  fs::path other = Write(MakeContainer(ContainerType::Icon, {Dib(16, 4), Dib(32, 8)}));
  ASSERT_EQ(Delete(other, {"*.*"}), 0);
  std::optional<Header> next = archive.Next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Name, "listed_32x32_8bit.ico");
}

// Whatever platform call fails, the container is its old self or its complete new self
// with its attributes, no temporary file is left and no handle stays open.
TEST_P(DeletionTest, EveryFailingCallLeavesTheOldOrTheNewContainer) {
  FixtureImage a = Dib(16, 4), b = Dib(32, 8), big = Dib(64, 32);
  big.Data.resize(70000, 1);
  Bytes original = MakeContainer(ContainerType::Icon, {a, big, b});
  Bytes rewritten = MakeContainer(ContainerType::Icon, {big, b});
  SweepFaults([&](FaultRun& run) {
    fs::path path = Write(original);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::remove);
    fs::perms before = fs::status(path).permissions();
    int result = run.Armed([&] { return Delete(path, {"art_16x16_4bit.ico"}); });
    Bytes now = ReadBytes(path);
    EXPECT_TRUE(now == original || now == rewritten);
    EXPECT_EQ(result == 0, now == rewritten) << result;
    // The new file takes them into the move, so no single refusal can lose them.
    EXPECT_EQ(fs::status(path).permissions(), before);
    EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"art.ico"});
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeletionTest, ::testing::Values(TextKind::Narrow, TextKind::Wide),
                         [](const auto& info) { return std::string(KindName(info.param)); });

}  // namespace
}  // namespace zeb::test
