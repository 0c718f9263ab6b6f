#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <type_traits>

#include "exports/exports.h"
#include "tests/fault_sweep.h"
#include "tests/fixtures.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
namespace faults = platform::faults;
using wcx::E_BAD_DATA;
using wcx::E_END_ARCHIVE;
using wcx::E_EOPEN;
using wcx::E_UNKNOWN_FORMAT;
using wcx::Handle;

// The three ways a host reads headers; ReadHeaderExW pairs with the wide open.
enum class Api { ReadHeader, ReadHeaderEx, ReadHeaderExW };
const Api kApis[] = {Api::ReadHeader, Api::ReadHeaderEx, Api::ReadHeaderExW};
std::string ApiName(Api api) {
  return api == Api::ReadHeader ? "ReadHeader" : api == Api::ReadHeaderEx ? "ReadHeaderEx" : "ReadHeaderExW";
}
TextKind KindOf(Api api) { return api == Api::ReadHeaderExW ? TextKind::Wide : TextKind::Narrow; }

constexpr uint8_t kFill = 0xA5;

// What one header call gave, from a record filled with kFill beforehand.
struct Listed {
  int Code = -1;
  std::string Name;     // UTF-8
  WideString WideName;  // ReadHeaderExW only
  uint32_t PackSize = 0, UnpSize = 0, PackSizeHigh = 0, UnpSizeHigh = 0;
  int32_t FileTime = 0;
  bool Untouched = false;        // nothing written at all
  bool OthersUntouched = false;  // nothing written but the name, the sizes and the time
};

template <class Record>
Listed ReadInto(int(WCX_API* read)(Handle, Record*), Handle archive) {
  auto pristine = std::make_unique<Record>();
  std::memset(pristine.get(), kFill, sizeof(Record));
  auto record = std::make_unique<Record>(*pristine);
  Listed out;
  out.Code = read(archive, record.get());
  out.Untouched = std::memcmp(record.get(), pristine.get(), sizeof(Record)) == 0;

  constexpr size_t capacity = std::extent_v<decltype(Record::FileName)>;
  size_t n = 0;
  while (n < capacity && record->FileName[n] != 0) ++n;
  if (n == capacity) {
    out.Name = "<unterminated>";
  } else if constexpr (sizeof(record->FileName[0]) == 1) {
    out.Name.assign(record->FileName, n);
  } else {
    out.WideName.assign(record->FileName, n);
    out.Name = ToUtf8(out.WideName);
  }
  out.PackSize = static_cast<uint32_t>(record->PackSize);
  out.UnpSize = static_cast<uint32_t>(record->UnpSize);
  out.FileTime = record->FileTime;

  auto rest = std::make_unique<Record>(*record);
  std::memset(rest->FileName, kFill, sizeof rest->FileName);
  std::memset(&rest->PackSize, kFill, sizeof rest->PackSize);
  std::memset(&rest->UnpSize, kFill, sizeof rest->UnpSize);
  std::memset(&rest->FileTime, kFill, sizeof rest->FileTime);
  if constexpr (!std::is_same_v<Record, wcx::tHeaderData>) {
    out.PackSizeHigh = record->PackSizeHigh;
    out.UnpSizeHigh = record->UnpSizeHigh;
    std::memset(&rest->PackSizeHigh, kFill, sizeof rest->PackSizeHigh);
    std::memset(&rest->UnpSizeHigh, kFill, sizeof rest->UnpSizeHigh);
  }
  out.OthersUntouched = std::memcmp(rest.get(), pristine.get(), sizeof(Record)) == 0;
  return out;
}

Listed Read(Api api, Handle archive) {
  switch (api) {
    case Api::ReadHeader:
      return ReadInto(ReadHeader, archive);
    case Api::ReadHeaderEx:
      return ReadInto(ReadHeaderEx, archive);
    default:
      return ReadInto(ReadHeaderExW, archive);
  }
}

// The platform's unit of file times: FILETIME ticks on Windows, nanoseconds since 1970 elsewhere.
uint64_t NativeTime(int64_t unixSeconds) {
#ifdef _WIN32
  return static_cast<uint64_t>(unixSeconds + 11644473600) * 10000000u;
#else
  return static_cast<uint64_t>(unixSeconds * 1000000000);
#endif
}

constexpr int64_t kJune2020 = 1592222400;  // 2020-06-15 12:00:00 UTC

platform::NativePath Native(const fs::path& path) { return *platform::ToNativePath(WidePath(path).c_str()); }

// Written through the platform layer, which reaches long and non-ASCII paths on every build.
void WriteDated(const fs::path& path, const Bytes& bytes, int64_t unixSeconds = kJune2020) {
  platform::FileHandle file = platform::CreateForWriting(Native(path));
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(platform::PositionedWrite(file, bytes.data(), bytes.size(), 0), bytes.size());
  uint64_t t = NativeTime(unixSeconds);
  ASSERT_TRUE(platform::WriteTimes(file, {t, t, t}));
  platform::Close(file);
}

// What the host should be shown as the file's date.
uint32_t HostTimeOf(const fs::path& path) {
  platform::FileHandle file = platform::OpenForReading(Native(path));
  platform::FileTimes times;
  bool read = file != nullptr && platform::ReadTimes(file, times);
  platform::Close(file);
  EXPECT_TRUE(read) << path;
  return read ? platform::HostFileTime(times.LastWrite) : 0;
}

struct Expected {
  std::string Name;
  uint32_t PackSize, UnpSize;
};

FixtureImage Dib(uint32_t side, uint16_t bits) { return {MakeDib(side, side, bits), IconDirBytes(side, side, bits)}; }

// Three images whose data lies in another order than the directory.
struct ThreeImages {
  std::vector<FixtureImage> Images = {Dib(16, 4), {MakePng(256, 256, 6, 300), IconDirBytes(0, 0, 32)}, Dib(32, 32)};
  Bytes Container() const {
    ContainerLayout layout;
    layout.ReverseData = true;
    return MakeContainer(ContainerType::Icon, Images, layout);
  }
  std::vector<Expected> Entries(const std::string& base) const {
    uint32_t dib16 = uint32_t(Images[0].Data.size()), png = uint32_t(Images[1].Data.size()),
             dib32 = uint32_t(Images[2].Data.size());
    return {{base + "_16x16_4bit.ico", dib16, dib16 + 22},
            {base + "_256x256_32bit_0.png", png, png},
            {base + "_32x32_32bit.ico", dib32, dib32 + 22}};
  }
};

void ExpectEntry(Api api, const Listed& got, const Expected& want, int32_t fileTime) {
  EXPECT_EQ(got.Code, 0);
  EXPECT_EQ(got.Name, want.Name);
  EXPECT_EQ(got.PackSize, want.PackSize) << want.Name;
  EXPECT_EQ(got.UnpSize, want.UnpSize) << want.Name;
  EXPECT_EQ(got.FileTime, fileTime) << want.Name;
  if (api != Api::ReadHeader) {
    EXPECT_EQ(got.PackSizeHigh, 0u) << want.Name;
    EXPECT_EQ(got.UnpSizeHigh, 0u) << want.Name;
  }
  EXPECT_TRUE(got.OthersUntouched) << want.Name << ": a field the plug-in does not fill was written";
}

void ExpectEnd(const Listed& got) {
  EXPECT_EQ(got.Code, E_END_ARCHIVE);
  EXPECT_TRUE(got.Untouched) << "the end writes nothing";
}

void ExpectRefused(const Listed& got) {
  EXPECT_EQ(got.Code, wcx::E_BAD_ARCHIVE);
  EXPECT_TRUE(got.Untouched) << "a refused handle writes nothing";
}

class ListingTest : public ::testing::TestWithParam<Api> {
 protected:
  TempFolder folder_;
};

TEST_P(ListingTest, ListsEveryImageInDirectoryOrderWithTheContainersDate) {
  ThreeImages three;
  fs::path path = folder_ / "three.ico";
  WriteDated(path, three.Container());
  int32_t fileTime = static_cast<int32_t>(HostTimeOf(path));
  EXPECT_NE(fileTime, 0);

  OpenedArchive archive(path, KindOf(GetParam()));
  ASSERT_TRUE(archive.IsOpen());
  EXPECT_EQ(archive.OpenResult(), 0);
  for (const Expected& want : three.Entries("three"))
    ExpectEntry(GetParam(), Read(GetParam(), archive.Handle()), want, fileTime);
  for (int again = 0; again < 3; ++again) ExpectEnd(Read(GetParam(), archive.Handle()));
}

TEST_P(ListingTest, ContainerWithoutImagesListsNothing) {
  for (ContainerType type : {ContainerType::Icon, ContainerType::Cursor}) {
    fs::path path = folder_ / "empty.ico";
    WriteDated(path, MakeEmptyContainer(type));
    OpenedArchive archive(path, KindOf(GetParam()));
    ASSERT_TRUE(archive.IsOpen());
    EXPECT_EQ(archive.OpenResult(), 0);
    ExpectEnd(Read(GetParam(), archive.Handle()));
    ExpectEnd(Read(GetParam(), archive.Handle()));
  }
}

// 250 characters of base and a 15-character suffix: over the narrow field, within the wide one.
TEST_P(ListingTest, NamesTooLongForTheFieldLoseTheEndOfTheirBase) {
  std::string base(250, 'n');
  fs::path path = folder_ / (base + ".ico");
  WriteDated(path, MakeContainer(ContainerType::Icon, {Dib(16, 4)}));
  {
    OpenedArchive archive(path, KindOf(GetParam()));
    ASSERT_TRUE(archive.IsOpen());
    Listed got = Read(GetParam(), archive.Handle());
    EXPECT_EQ(got.Code, 0);
    size_t kept = GetParam() == Api::ReadHeaderExW ? 250 : 259 - 15;
    EXPECT_EQ(got.Name, std::string(kept, 'n') + "_16x16_4bit.ico");
    EXPECT_TRUE(got.OthersUntouched);
  }
  platform::RemoveFile(Native(path));  // a path this long may be beyond the test library's reach
}

INSTANTIATE_TEST_SUITE_P(Apis, ListingTest, ::testing::ValuesIn(kApis),
                         [](const auto& info) { return ApiName(info.param); });

// Other writers pad the directory or store the images in another order; readers take such
// containers, and so does the plug-in.
TEST(LooseLayoutTest, PaddedAndReorderedContainersListAndExtract) {
  TempFolder folder;
  ThreeImages three;
  ContainerLayout padded, reordered, both;
  padded.PadAfterDirectory = 9;
  reordered.ReverseAll = true;
  both.PadAfterDirectory = 3;
  both.ReverseAll = true;
  both.GapBefore = 5;
  for (const ContainerLayout& layout : {padded, reordered, both}) {
    SCOPED_TRACE(layout.PadAfterDirectory == 9 ? "padded" : layout.GapBefore == 0 ? "reordered" : "both");
    fs::path path = folder / "loose.ico";
    WriteBytes(path, MakeContainer(ContainerType::Icon, three.Images, layout));
    std::string narrow = NarrowPath(path);
    EXPECT_EQ(CanYouHandleThisFile(narrow.data()), 1);
    OpenedArchive archive(path, TextKind::Wide);
    ASSERT_EQ(archive.OpenResult(), 0);
    std::vector<Expected> entries = three.Entries("loose");
    for (size_t i = 0; i < entries.size(); ++i) {
      std::optional<Header> header = archive.Next();
      ASSERT_TRUE(header);
      EXPECT_EQ(header->Name, entries[i].Name);
      ASSERT_EQ(archive.Process(wcx::PK_EXTRACT, folder / "out"), 0);
      const FixtureImage& image = three.Images[i];
      EXPECT_EQ(ReadBytes(folder / "out"), i == 1 ? image.Data : MakeOneImageFile(ContainerType::Icon, image));
    }
    EXPECT_FALSE(archive.Next());
  }
}

TEST(ListingKindsTest, EachHeaderCallReadsTheCatalogueOfItsKind) {
  TempFolder folder;
  ThreeImages three;
  fs::path path = folder / "kinds.ico";
  WriteDated(path, three.Container());
  int32_t fileTime = static_cast<int32_t>(HostTimeOf(path));
  std::vector<Expected> entries = three.Entries("kinds");
  {
    OpenedArchive wide(path, TextKind::Wide);
    ASSERT_TRUE(wide.IsOpen());
    ExpectEnd(Read(Api::ReadHeader, wide.Handle()));
    ExpectEnd(Read(Api::ReadHeaderEx, wide.Handle()));
    // The narrow calls moved nothing: the wide listing starts at the first entry.
    for (const Expected& want : entries)
      ExpectEntry(Api::ReadHeaderExW, Read(Api::ReadHeaderExW, wide.Handle()), want, fileTime);
    ExpectEnd(Read(Api::ReadHeaderExW, wide.Handle()));
  }
  {
    OpenedArchive narrow(path, TextKind::Narrow);
    ASSERT_TRUE(narrow.IsOpen());
    ExpectEnd(Read(Api::ReadHeaderExW, narrow.Handle()));
    ExpectEntry(Api::ReadHeader, Read(Api::ReadHeader, narrow.Handle()), entries[0], fileTime);
  }
}

TEST(ListingKindsTest, WideNamesAreUtf16) {
  TempFolder folder;
  const char16_t base[] = u"\u0437\u043d\u0430\u043a\U0001F600";
  const char* baseUtf8 = "\xD0\xB7\xD0\xBD\xD0\xB0\xD0\xBA\xF0\x9F\x98\x80";
  fs::path path = folder.Path() / fs::u8path(std::string(baseUtf8) + ".cur");
  WriteDated(path, MakeContainer(ContainerType::Cursor, {{MakeDib(16, 16, 4), CursorDirBytes(16, 16, 1, 2)}}));

  OpenedArchive wide(path, TextKind::Wide);
  ASSERT_TRUE(wide.IsOpen());
  Listed got = Read(Api::ReadHeaderExW, wide.Handle());
  ASSERT_EQ(got.Code, 0);
  const char16_t suffix[] = u"_16x16_4bit.cur";
  WideString expected(base, base + std::size(base) - 1);
  expected.append(suffix, suffix + std::size(suffix) - 1);
  EXPECT_EQ(got.WideName, expected);
  wide.Close();
#ifndef _WIN32
  // Narrow text is UTF-8 here, so the narrow listing shows the same name.
  OpenedArchive narrow(path, TextKind::Narrow);
  ASSERT_TRUE(narrow.IsOpen());
  EXPECT_EQ(Read(Api::ReadHeader, narrow.Handle()).Name, std::string(baseUtf8) + "_16x16_4bit.cur");
#endif
}

enum class Make { Missing, Folder, File };

struct FailureCase {
  const char* Name;
  Make What;
  Bytes Content;
  int Expected;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

void MakeCase(const fs::path& path, Make what, const Bytes& content) {
  if (what == Make::Folder) fs::create_directory(path);
  if (what == Make::File) WriteDated(path, content);
}

// The last image has 10 bytes and nothing follows: fewer than the 44 that must be readable.
Bytes ShortLastImage() {
  return MakeContainer(ContainerType::Icon, {Dib(16, 4), {Bytes(10, 0x28), IconDirBytes(1, 1, 1)}});
}

class OpenFailureTest : public ::testing::TestWithParam<std::tuple<FailureCase, TextKind>> {
 protected:
  TempFolder folder_;
};

TEST_P(OpenFailureTest, ReportsWhyAndLeavesNothingOpen) {
  auto [c, kind] = GetParam();
  fs::path path = folder_ / "case.ico";
  MakeCase(path, c.What, c.Content);
  int openBefore = faults::OpenFiles();
  OpenedArchive archive(path, kind);
  EXPECT_FALSE(archive.IsOpen());
  EXPECT_EQ(archive.OpenResult(), c.Expected);
  EXPECT_EQ(faults::OpenFiles(), openBefore);
  ExpectRefused(Read(kind == TextKind::Wide ? Api::ReadHeaderExW : Api::ReadHeader, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailureTest,
    ::testing::Combine(
        ::testing::Values(
            FailureCase{"Missing", Make::Missing, {}, E_EOPEN}, FailureCase{"Folder", Make::Folder, {}, E_EOPEN},
            FailureCase{"TenBytes", Make::File, FirstBytes(ThreeImages().Container(), 10), E_UNKNOWN_FORMAT},
            FailureCase{"TwentyOneBytes", Make::File, FirstBytes(MakeEmptyContainer(ContainerType::Icon), 21),
                        E_UNKNOWN_FORMAT},
            FailureCase{"PngFile", Make::File, MakePng(32, 32, 6, 200), E_UNKNOWN_FORMAT},
            FailureCase{"LastImageUnder44Bytes", Make::File, ShortLastImage(), E_BAD_DATA},
            FailureCase{"DirectoryCutShort", Make::File, FirstBytes(ThreeImages().Container(), 40), E_BAD_DATA}),
        ::testing::Values(TextKind::Narrow, TextKind::Wide)),
    [](const auto& info) { return std::string(std::get<0>(info.param).Name) + KindName(std::get<1>(info.param)); });

TEST(OpenArchiveTest, NoNameIsAnOpenError) {
  wcx::tOpenArchiveData narrow{};
  narrow.OpenResult = -1;
  EXPECT_EQ(OpenArchive(&narrow), nullptr);
  EXPECT_EQ(narrow.OpenResult, E_EOPEN);
  wcx::tOpenArchiveDataW wide{};
  wide.OpenResult = -1;
  EXPECT_EQ(OpenArchiveW(&wide), nullptr);
  EXPECT_EQ(wide.OpenResult, E_EOPEN);
  EXPECT_EQ(OpenArchive(nullptr), nullptr);
  EXPECT_EQ(OpenArchiveW(nullptr), nullptr);
}

struct DateCase {
  const char* Name;
  int64_t UnixSeconds;
  uint32_t OnLinux;  // Unix seconds, or 0 where they do not fit
  bool HasDosForm;   // between 1980 and 2107
  unsigned Year, Month, Day;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.Name; }

class FileTimeTest : public ::testing::TestWithParam<std::tuple<DateCase, Api>> {
 protected:
  TempFolder folder_;
};

TEST_P(FileTimeTest, IsTheContainersLastWriteInTheHostsForm) {
  auto [c, api] = GetParam();
  fs::path path = folder_ / "dated.ico";
  WriteDated(path, MakeContainer(ContainerType::Icon, {Dib(16, 4), Dib(32, 8)}), c.UnixSeconds);
  uint32_t expected = HostTimeOf(path);

  OpenedArchive archive(path, KindOf(api));
  ASSERT_TRUE(archive.IsOpen());
  for (int i = 0; i < 2; ++i) {
    Listed got = Read(api, archive.Handle());
    ASSERT_EQ(got.Code, 0);
    EXPECT_EQ(uint32_t(got.FileTime), expected);
#ifdef _WIN32
    if (!c.HasDosForm) {
      EXPECT_EQ(got.FileTime, 0);
    } else {
      // Noon UTC: the local date is the same in every zone the machine may be set to.
      uint32_t dos = uint32_t(got.FileTime);
      EXPECT_EQ((dos >> 25) + 1980, c.Year);
      EXPECT_EQ((dos >> 21) & 15, c.Month);
      EXPECT_EQ((dos >> 16) & 31, c.Day);
    }
#else
    EXPECT_EQ(uint32_t(got.FileTime), c.OnLinux);
#endif
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dates, FileTimeTest,
    ::testing::Combine(::testing::Values(DateCase{"In2020", kJune2020, 1592222400u, true, 2020, 6, 15},
                                         DateCase{"In1975", 157809600, 157809600u, false, 0, 0, 0},
                                         DateCase{"Before1970", -3600, 0, false, 0, 0, 0},
                                         DateCase{"In2100", 4102488000, 4102488000u, true, 2100, 1, 1},
                                         DateCase{"In2110", 4418020800, 0, false, 0, 0, 0}),
                       ::testing::ValuesIn(kApis)),
    [](const auto& info) { return std::string(std::get<0>(info.param).Name) + ApiName(std::get<1>(info.param)); });

int CanHandle(const fs::path& path, TextKind kind) {
  if (kind == TextKind::Narrow) {
    std::string name = NarrowPath(path);
    return CanYouHandleThisFile(name.data());
  }
  WideString name = WidePath(path);
  return CanYouHandleThisFileW(name.data());
}

class CanYouHandleThisFileTest : public ::testing::TestWithParam<std::tuple<FailureCase, TextKind>> {
 protected:
  TempFolder folder_;
};

// Expected is the exact result: an older Linux host reads only its low byte.
TEST_P(CanYouHandleThisFileTest, AnswersOneOrZeroAndClosesTheFile) {
  auto [c, kind] = GetParam();
  fs::path path = folder_ / "case.bin";
  MakeCase(path, c.What, c.Content);
  int openBefore = faults::OpenFiles();
  EXPECT_EQ(CanHandle(path, kind), c.Expected);
  EXPECT_EQ(faults::OpenFiles(), openBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanYouHandleThisFileTest,
    ::testing::Combine(
        ::testing::Values(
            FailureCase{"EmptyIcon", Make::File, MakeEmptyContainer(ContainerType::Icon), 1},
            FailureCase{"EmptyCursor", Make::File, MakeEmptyContainer(ContainerType::Cursor), 1},
            FailureCase{"ThreeImages", Make::File, ThreeImages().Container(), 1},
            // Only the first 22 bytes are judged.
            FailureCase{"DamagedImages", Make::File, ShortLastImage(), 1},
            FailureCase{"TwentyOneBytesLikeAHeader", Make::File,
                        FirstBytes(MakeEmptyContainer(ContainerType::Icon), 21), 0},
            FailureCase{"TenBytes", Make::File, FirstBytes(ThreeImages().Container(), 10), 0},
            FailureCase{"WrongFirstOffset", Make::File, Patched(MakeEmptyContainer(ContainerType::Icon), 18, 7), 0},
            FailureCase{"PngFile", Make::File, MakePng(32, 32, 6, 200), 0}, FailureCase{"EmptyFile", Make::File, {}, 0},
            FailureCase{"AnimatedCursorHead", Make::File, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O', 'N'}, 1},
            FailureCase{"RiffOfOtherForm", Make::File, Bytes{'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'A', 'V', 'E', 0}, 0},
            FailureCase{"Folder", Make::Folder, {}, 0}, FailureCase{"Missing", Make::Missing, {}, 0}),
        ::testing::Values(TextKind::Narrow, TextKind::Wide)),
    [](const auto& info) { return std::string(std::get<0>(info.param).Name) + KindName(std::get<1>(info.param)); });

TEST(CanYouHandleThisFileNullTest, NoNameIsNo) {
  EXPECT_EQ(CanYouHandleThisFile(nullptr), 0);
  EXPECT_EQ(CanYouHandleThisFileW(nullptr), 0);
}

TEST(CanYouHandleThisFileStateTest, LeavesAnOpenListingAlone) {
  TempFolder folder;
  ThreeImages three;
  fs::path path = folder / "open.ico", other = folder / "other.ico";
  WriteDated(path, three.Container());
  WriteDated(other, MakeEmptyContainer(ContainerType::Cursor));
  std::vector<Expected> entries = three.Entries("open");
  int32_t fileTime = static_cast<int32_t>(HostTimeOf(path));

  OpenedArchive archive(path, TextKind::Wide);
  ExpectEntry(Api::ReadHeaderExW, Read(Api::ReadHeaderExW, archive.Handle()), entries[0], fileTime);
  EXPECT_EQ(CanHandle(other, TextKind::Wide), 1);
  EXPECT_EQ(CanHandle(other, TextKind::Narrow), 1);
  EXPECT_EQ(CanHandle(path, TextKind::Wide), 1) << "the container open for listing can be tested too";
  ExpectEntry(Api::ReadHeaderExW, Read(Api::ReadHeaderExW, archive.Handle()), entries[1], fileTime);
  ExpectEntry(Api::ReadHeaderExW, Read(Api::ReadHeaderExW, archive.Handle()), entries[2], fileTime);
  ExpectEnd(Read(Api::ReadHeaderExW, archive.Handle()));
}

TEST(GetPackerCapsTest, Is223WhateverIsOpen) {
  EXPECT_EQ(GetPackerCaps(), 223);
  TempFolder folder;
  fs::path path = folder / "caps.ico";
  WriteDated(path, ThreeImages().Container());
  OpenedArchive archive(path, TextKind::Wide);
  EXPECT_EQ(GetPackerCaps(), 223);
  archive.Close();
  EXPECT_EQ(GetPackerCaps(), 223);
}

class OpenFaultTest : public ::testing::TestWithParam<TextKind> {
 protected:
  TempFolder folder_;
};

// Failing each platform call of an open in turn gives the code of the step it belongs
// to (open, header, catalogue), in that order, and leaves no file open. Only unreadable
// times still open, with FileTime 0.
TEST_P(OpenFaultTest, EveryFailingCallReportsItsStep) {
  ThreeImages three;
  fs::path path = folder_ / "faulty.ico";
  WriteDated(path, three.Container());
  std::vector<Expected> entries = three.Entries("faulty");
  const std::vector<int> stepOrder = {E_EOPEN, E_UNKNOWN_FORMAT, E_BAD_DATA, 0};
  std::vector<size_t> steps;
  SweepFaults([&](FaultRun& run) {
    OpenedArchive archive = run.Armed([&] { return OpenedArchive(path, GetParam()); });
    if (!run.Injected()) {
      EXPECT_TRUE(archive.IsOpen());
      return;
    }
    int result = archive.OpenResult();
    if (archive.IsOpen()) {
      EXPECT_EQ(result, 0);
    } else {
      EXPECT_NE(result, 0) << "no handle, yet success reported";
    }
    auto step = std::find(stepOrder.begin(), stepOrder.end(), result);
    ASSERT_NE(step, stepOrder.end()) << result;
    steps.push_back(size_t(step - stepOrder.begin()));
    EXPECT_EQ(result == E_EOPEN, run.Failed() == faults::Call::OpenForReading);
    EXPECT_EQ(result == 0, run.Failed() == faults::Call::ReadTimes);
    if (archive.IsOpen()) {
      Api api = GetParam() == TextKind::Wide ? Api::ReadHeaderExW : Api::ReadHeaderEx;
      for (const Expected& want : entries) ExpectEntry(api, Read(api, archive.Handle()), want, 0);
      EXPECT_EQ(archive.Close(), 0);
    }
  });
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
  EXPECT_EQ(std::set<size_t>(steps.begin(), steps.end()).size(), stepOrder.size()) << "every step was reached";
}

TEST_P(OpenFaultTest, CanYouHandleThisFileSaysNoOnAnyFailure) {
  fs::path path = folder_ / "faulty.ico";
  WriteDated(path, ThreeImages().Container());
  SweepFaults([&](FaultRun& run) {
    int result = run.Armed([&] { return CanHandle(path, GetParam()); });
    EXPECT_EQ(result, run.Injected() ? 0 : 1);
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, OpenFaultTest, ::testing::Values(TextKind::Narrow, TextKind::Wide),
                         [](const auto& info) { return std::string(KindName(info.param)); });

}  // namespace
}  // namespace zeb::test
