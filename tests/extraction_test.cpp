#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#include "container/icon_format.h"
#include "container/image_check.h"
#include "reading/archive_registry.h"
#include "tests/fault_sweep.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
using wcx::E_BAD_DATA;
using wcx::E_EABORTED;
using wcx::E_ECREATE;
using wcx::E_EREAD;
using wcx::E_EWRITE;
using wcx::PK_EXTRACT;
using wcx::PK_SKIP;
using wcx::PK_TEST;

struct ImageCase {
  const char* Name;
  ContainerType Type;
  bool Png;
};

const ImageCase kImageCases[] = {
    {"IconDib", ContainerType::Icon, false},
    {"CursorDib", ContainerType::Cursor, false},
    {"IconPng", ContainerType::Icon, true},
    {"CursorPng", ContainerType::Cursor, true},
};

FixtureImage ImageFor(const ImageCase& c) {
  FixtureImage image;
  image.Data = c.Png ? MakePng(48, 48, 6, 300) : MakeDib(48, 48, 8);
  image.DirBytes = c.Type == ContainerType::Cursor ? CursorDirBytes(48, 48, 7, 9) : IconDirBytes(48, 48, 8);
  return image;
}

class ExtractTest : public ::testing::TestWithParam<std::tuple<ImageCase, TextKind>> {
 protected:
  void SetUp() override { InstallProgress(); }
  TempFolder folder_;
};

// The file written is what the entry's kind asks for, and a DIB one opens again as a
// container of that one image.
TEST_P(ExtractTest, WritesOneImageFileOrBareStream) {
  auto [c, kind] = GetParam();
  FixtureImage image = ImageFor(c);
  FixtureImage other{MakeDib(16, 16, 4), IconDirBytes(16, 16, 4)};
  fs::path container = folder_ / "art.ico";
  WriteBytes(container, MakeContainer(c.Type, {other, image}));

  OpenedArchive archive(container, kind);
  ASSERT_TRUE(archive.IsOpen());
  ASSERT_TRUE(archive.Next());
  ASSERT_EQ(archive.Process(PK_SKIP, fs::path()), 0);
  std::optional<Header> header = archive.Next();
  ASSERT_TRUE(header);
  fs::path out = folder_ / header->Name;
  ASSERT_EQ(archive.Process(PK_EXTRACT, out), 0);
  EXPECT_FALSE(archive.Next()) << "extraction must not move the read position";

  Bytes written = ReadBytes(out);
  ASSERT_EQ(written.size(), header->UnpSize);
  if (c.Png) {
    EXPECT_EQ(written, image.Data);
    return;
  }
  Bytes expected = MakeOneImageFile(c.Type, image);
  EXPECT_EQ(written, expected) << "type, count 1, the eight stored bytes, size, offset 22, then the data";
  auto again = ListEntries(out, kind);
  ASSERT_TRUE(again);
  ASSERT_EQ(again->size(), 1u);
  EXPECT_EQ((*again)[0].PackSize, image.Data.size());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExtractTest,
                         ::testing::Combine(::testing::ValuesIn(kImageCases),
                                            ::testing::Values(TextKind::Narrow, TextKind::Wide)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + KindName(std::get<1>(info.param));
                         });

class ExtractionTest : public ::testing::TestWithParam<TextKind> {
 protected:
  void SetUp() override { InstallProgress(); }

  // A container whose second image is `data`, opened and positioned on it.
  std::unique_ptr<OpenedArchive> OpenOn(const Bytes& data, ContainerLayout layout = {}) {
    FixtureImage first{MakeDib(16, 16, 4), IconDirBytes(16, 16, 4)};
    FixtureImage second{data, IconDirBytes(32, 32, 32)};
    container_ = folder_ / "icons.ico";
    WriteBytes(container_, MakeContainer(ContainerType::Icon, {first, second}, layout));
    auto archive = std::make_unique<OpenedArchive>(container_, GetParam());
    EXPECT_TRUE(archive->Next());
    EXPECT_TRUE(archive->Next());
    return archive;
  }

  // Copies the entry handed out last to one target, each platform call failing in turn;
  // a file made is of `size` when given, else a sound PNG file.
  void ExtractUnderFaults(OpenedArchive& archive, std::optional<uint64_t> size);

  TempFolder folder_;
  fs::path container_;
};

// A test reports as the extraction does, and writes nothing.
TEST_P(ExtractionTest, ReportsEveryChunkWithTheDestinationName) {
  Bytes data = MakeDib(32, 32, 32);
  data.resize(2 * 65536 + 100, 0x5A);
  auto archive = OpenOn(data);
  fs::path out = folder_ / "big.ico";
  std::string name = GetParam() == TextKind::Narrow ? NarrowPath(out) : ToUtf8(WidePath(out));
  std::vector<std::pair<std::string, int>> expected = {{name, 65536}, {name, 65536}, {name, 100}};
  ASSERT_EQ(archive->Process(PK_TEST, out), 0);
  EXPECT_EQ(Progress().Calls, expected);
  EXPECT_FALSE(fs::exists(out));
  InstallProgress();
  ASSERT_EQ(archive->Process(PK_EXTRACT, out), 0);
  EXPECT_EQ(Progress().Calls, expected);
  EXPECT_EQ(fs::file_size(out), data.size() + 22);
}

// A cancelled or failed copy never reaches the target: a file there before keeps its
// bytes, and nothing else is left in the folder.
TEST_P(ExtractionTest, AnExtractionThatDoesNotFinishKeepsTheOldFile) {
  Bytes data = MakeDib(32, 32, 32);
  data.resize(3 * 65536, 1);
  const Bytes old = {1, 2, 3};
  for (int cancelAt : {1, 3}) {
    auto archive = OpenOn(data);
    fs::path out = folder_ / "cancelled.ico";
    WriteBytes(out, old);
    InstallProgress(cancelAt);
    EXPECT_EQ(archive->Process(PK_EXTRACT, out), E_EABORTED) << cancelAt;
    EXPECT_EQ(int(Progress().Calls.size()), cancelAt);
    EXPECT_EQ(ReadBytes(out), old) << cancelAt;
    EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"cancelled.ico", "icons.ico"}));
    InstallProgress(cancelAt);
    EXPECT_EQ(archive->Process(PK_TEST, out), E_EABORTED) << cancelAt;
    EXPECT_EQ(int(Progress().Calls.size()), cancelAt);
  }
  ContainerLayout damaged;
  damaged.CutLastBytes = 10;
  for (bool existed : {false, true}) {
    auto archive = OpenOn(data, damaged);
    fs::path out = folder_ / "short.ico";
    if (existed) WriteBytes(out, old);
    EXPECT_EQ(archive->Process(PK_TEST, out), E_BAD_DATA);
    EXPECT_EQ(archive->Process(PK_EXTRACT, out), E_BAD_DATA);
    EXPECT_EQ(fs::exists(out), existed);
    if (existed) {
      EXPECT_EQ(ReadBytes(out), old);
    }
  }
}

TEST_P(ExtractionTest, AReadOnlyTargetIsRefused) {
  auto archive = OpenOn(MakeDib(32, 32, 32));
  fs::path out = folder_ / "kept.ico";
  WriteBytes(out, {'o', 'l', 'd'});
  fs::permissions(out, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(archive->Process(PK_EXTRACT, out), E_ECREATE);
  EXPECT_EQ(ReadBytes(out), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"icons.ico", "kept.ico"}));
  fs::permissions(out, fs::perms::owner_write, fs::perm_options::add);
}

TEST_P(ExtractionTest, EmptyImagesExtractWithoutReports) {
  for (bool png : {false, true}) {
    FixtureImage empty{{}, IconDirBytes(1, 1, 1)};
    // The catalogue still needs 44 readable bytes where the empty image starts.
    Bytes head = png ? MakePng(1, 1, 6, 11) : MakeDib(1, 1, 1);
    FixtureImage after{head, IconDirBytes(1, 1, 1)};
    container_ = folder_ / "empty.ico";
    WriteBytes(container_, MakeContainer(ContainerType::Icon, {empty, after}));
    OpenedArchive archive(container_, GetParam());
    ASSERT_TRUE(archive.Next());
    fs::path out = folder_ / "out";
    ASSERT_EQ(archive.Process(PK_EXTRACT, out), 0);
    // The empty image's kind comes from the bytes at its offset, which are the next image's.
    EXPECT_EQ(fs::file_size(out), png ? 0u : 22u) << png;
    EXPECT_TRUE(Progress().Calls.empty());
  }
}

TEST_P(ExtractionTest, KeepsTheContainersTimes) {
  FixtureImage image{MakeDib(16, 16, 8), IconDirBytes(16, 16, 8)};
  container_ = folder_ / "dated.ico";
  WriteBytes(container_, MakeContainer(ContainerType::Icon, {image}));
  fs::file_time_type old = fs::last_write_time(container_) - std::chrono::hours(24 * 400);
  fs::last_write_time(container_, old);

  OpenedArchive archive(container_, GetParam());
  // Reading the container may move its access time, so the times to keep are those of the open.
  platform::FileTimes opened = FindArchive(archive.Handle())->Times;
  ASSERT_TRUE(archive.Next());
  fs::path out = folder_ / "copy.ico";
  ASSERT_EQ(archive.Process(PK_EXTRACT, out), 0);

  platform::FileTimes copied;
  platform::FileHandle file = platform::OpenForReading(*platform::ToNativePath(NarrowPath(out).c_str()));
  ASSERT_TRUE(platform::ReadTimes(file, copied));
  platform::Close(file);
  EXPECT_EQ(copied.LastWrite, opened.LastWrite);
#ifndef _WIN32
  // Under Wine the file-type check of the open above moves the access time.
  EXPECT_EQ(copied.LastAccess, opened.LastAccess);
#endif
  EXPECT_EQ(copied.Creation, opened.Creation);
  EXPECT_EQ(fs::last_write_time(out), old);
}

TEST_P(ExtractionTest, SkipTouchesNothing) {
  auto archive = OpenOn(MakeDib(32, 32, 32));
  fs::path out = folder_ / "untouched.ico";
  EXPECT_EQ(archive->Process(PK_SKIP, out), 0);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(Progress().Calls.empty());
}

TEST_P(ExtractionTest, NothingHandedOutYetIsBadData) {
  FixtureImage image{MakeDib(16, 16, 8), IconDirBytes(16, 16, 8)};
  container_ = folder_ / "fresh.ico";
  WriteBytes(container_, MakeContainer(ContainerType::Icon, {image}));
  OpenedArchive archive(container_, GetParam());
  fs::path out = folder_ / "none.ico";
  EXPECT_EQ(archive.Process(PK_EXTRACT, out), E_BAD_DATA);
  EXPECT_FALSE(fs::exists(out));
}

TEST_P(ExtractionTest, AcceptsAFolderAndANameApart) {
  Bytes data = MakeDib(32, 32, 32);
  auto archive = OpenOn(data);
  ASSERT_EQ(archive->Process(PK_EXTRACT, folder_.Path(), "apart.ico"), 0);
  EXPECT_EQ(fs::file_size(folder_ / "apart.ico"), data.size() + 22);
  std::string name = ToUtf8(WidePath(folder_ / "apart.ico"));
  ASSERT_FALSE(Progress().Calls.empty());
  EXPECT_EQ(Progress().Calls[0].first, name);
}

TEST_P(ExtractionTest, NeverOverwritesTheContainerBeingRead) {
  Bytes data = MakeDib(32, 32, 32);
  auto archive = OpenOn(data);
  Bytes before = ReadBytes(container_);
  EXPECT_EQ(archive->Process(PK_EXTRACT, container_), E_ECREATE);
  EXPECT_EQ(ReadBytes(container_), before);
}

TEST_P(ExtractionTest, HostLoopExtractsEveryEntryOnce) {
  FixtureImage a{MakeDib(16, 16, 4), IconDirBytes(16, 16, 4)};
  FixtureImage b{MakePng(64, 64, 2), IconDirBytes(64, 64, 32)};
  container_ = folder_ / "all.ico";
  WriteBytes(container_, MakeContainer(ContainerType::Icon, {a, b, a}));
  OpenedArchive archive(container_, GetParam());
  fs::create_directory(folder_ / "out");
  int extracted = 0;
  while (auto header = archive.Next()) {
    ASSERT_LT(extracted, 3);
    ASSERT_EQ(archive.Process(PK_EXTRACT, folder_ / "out" / (std::to_string(extracted) + header->Name)), 0);
    ++extracted;
  }
  EXPECT_EQ(extracted, 3);
  EXPECT_EQ(ReadBytes(folder_ / "out" / "1all_64x64_24bit_0.png"), b.Data);
}

// Whatever platform call fails, the result is a failure code or a complete file, no
// handle stays open, and a file that was at the target before is there as it was. No
// temporary file remains, unless removing it was what failed. So for the image copied
// out as it is stored and for its PNG file, made as it is written.
TEST_P(ExtractionTest, EveryFailingCallLeavesTheOldFileOrTheNewOne) {
  Bytes data = MakeDib(32, 32, 32);
  data.resize(70000, 3);
  for (bool asPng : {false, true}) {
    SCOPED_TRACE(asPng ? "its PNG file" : "the image");
    std::unique_ptr<OpenedArchive> archive = asPng ? WithPngFolder([&] { return OpenOn(data); }) : OpenOn(data);
    if (asPng) {
      ASSERT_TRUE(archive->Next());
      ASSERT_TRUE(archive->Next());
    }
    ExtractUnderFaults(*archive, asPng ? std::nullopt : std::optional<uint64_t>(data.size() + 22));
    archive.reset();
    fs::remove(container_);
  }
}

void ExtractionTest::ExtractUnderFaults(OpenedArchive& archive, std::optional<uint64_t> size) {
  fs::path out = folder_ / "faulty.ico";
  const Bytes old = {'o', 'l', 'd'};
  for (bool existed : {false, true}) {
    SweepFaults([&](FaultRun& run) {
      std::error_code ignored;
      fs::remove(out, ignored);
      if (existed) WriteBytes(out, old);
      int result = run.Armed([&] { return archive.Process(PK_EXTRACT, out); });
      std::vector<std::string> names = folder_.FileNames();
      if (run.Failed() == platform::faults::Call::RemoveFile && names.size() > 2) {
        for (const std::string& name : names) {
          if (name.rfind("ZEB", 0) == 0) fs::remove(folder_ / name);
        }
      } else {
        EXPECT_EQ(names.size(), result == 0 || existed ? 2u : 1u);
      }
      if (!run.Injected()) {
        EXPECT_EQ(result, 0);
        return;
      }
      if (result == 0) {
        Bytes made = ReadBytes(out);
        if (size) {
          EXPECT_EQ(made.size(), *size);
        } else {
          EXPECT_EQ(CheckImage(made.data(), made.size(), uint32_t(made.size())), ImageFault::None);
        }
      } else {
        EXPECT_TRUE(result == E_ECREATE || result == E_EREAD || result == E_EWRITE) << result;
        EXPECT_EQ(fs::exists(out), existed);
        if (existed) {
          EXPECT_EQ(ReadBytes(out), old);
        }
      }
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExtractionTest, ::testing::Values(TextKind::Narrow, TextKind::Wide),
                         [](const auto& info) { return std::string(KindName(info.param)); });

}  // namespace
}  // namespace zeb::test
