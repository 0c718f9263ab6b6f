// Programs and libraries through the entry points: every group copied out as the icon or
// cursor file it was compiled from and every image as a file of its own, damage kept to
// its group, each open answered with its code, and every edit refused with the file
// left as it was.
#include <gtest/gtest.h>

#include <functional>

#include "container/image_entry.h"
#include "container/pe_format.h"
#include "container/png_head.h"
#include "tests/fault_sweep.h"
#include "tests/pe_fixture.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
using wcx::E_BAD_DATA;
using wcx::E_ECREATE;
using wcx::E_EREAD;
using wcx::E_EWRITE;
using wcx::E_NO_FILES;
using wcx::E_NOT_SUPPORTED;
using wcx::E_UNKNOWN_FORMAT;
using wcx::PK_EXTRACT;
using wcx::PK_TEST;

ResourceKey Id(uint16_t id) { return ResourceKey::Number(id); }
ResourceKey Name(std::u16string name) { return ResourceKey::Named(std::move(name)); }

FixtureImage Dib(uint32_t side, uint16_t bits) { return {MakeDib(side, side, bits), IconDirBytes(side, side, bits)}; }
FixtureImage Png(uint32_t side) { return {MakeSoundPng(side, side, 6), IconDirBytes(side, side, 32)}; }
// A cursor image as a cursor file holds it: the colour count of its depth, the hotspot.
FixtureImage Pointer(Bytes image, uint32_t side, uint16_t bits, uint16_t x, uint16_t y) {
  std::array<uint8_t, 8> dir = CursorDirBytes(side, side, x, y);
  dir[2] = uint8_t(bits < 8 ? 1u << bits : 0);
  return {std::move(image), dir};
}
Bytes Ico(const std::vector<FixtureImage>& images) { return MakeContainer(ContainerType::Icon, images); }
Bytes Cur(const std::vector<FixtureImage>& images) { return MakeContainer(ContainerType::Cursor, images); }

const Bytes kThreeSizes = Ico({Dib(16, 4), Dib(32, 8), Dib(48, 32)});
const Bytes kWithPng = Ico({Png(256), Dib(16, 8)});
const Bytes kSmall = Ico({Dib(16, 1)});
const Bytes kGerman = Ico({Dib(24, 24)});
const Bytes kPointer = Cur({Pointer(MakeDib(32, 32, 1), 32, 1, 5, 9), Pointer(MakeDib(16, 16, 4), 16, 4, 2, 3)});
const Bytes kPngPointer = Cur({Pointer(MakeSoundPng(64, 64, 6), 64, 32, 30, 31)});
const Bytes kBusy = MakeAni(BusyAni({CursorFile(32, 1), CursorFile(32, 4)}, {}, {}));

// The i-th image of an icon or cursor file as extraction writes it alone: a file of that
// one image, or the bare PNG stream.
Bytes ImageOf(const Bytes& file, size_t i) {
  IconDirEntry dir = IconDirEntry::Load(file.data() + IconDirHeader::kBytes + i * IconDirEntry::kBytes);
  FixtureImage image;
  image.Data.assign(file.begin() + dir.ImageOffset, file.begin() + dir.ImageOffset + dir.BytesInRes);
  if (StartsAsPng(image.Data.data())) return image.Data;
  std::copy(file.begin() + IconDirHeader::kBytes + i * IconDirEntry::kBytes,
            file.begin() + IconDirHeader::kBytes + i * IconDirEntry::kBytes + 8, image.DirBytes.begin());
  return MakeOneImageFile(ContainerType(LoadLe16(file.data() + 2)), image);
}

// A name as listed: '/' made this system's separator.
std::string Listed(std::string name) {
  for (char& c : name) {
    if (c == '/') c = platform::kSeparator;
  }
  return name;
}

struct Entry {
  std::string Name;  // '/' for the separator
  Bytes File;        // what extraction writes
};

struct LibraryCase {
  const char* Name;
  const char* FileName;
  std::function<Bytes()> Make;
  std::vector<Entry> Entries;
};

void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.Name; }

// Icon groups named first, then by number, then cursor groups, animated resources, and
// each group's images in the group's order.
const LibraryCase kLibraries[] = {
    {"Pe32",
     "lib.dll",
     [] {
       PeLayout layout;
       layout.SectionAfterResources = true;
       layout.OverlayBytes = 100;
       return MakePe(Joined({IconGroupResources(Id(2), kWithPng, 10),
                             IconGroupResources(Name(u"MAIN"), kThreeSizes, 1),
                             CursorGroupResources(Id(1), kPointer, 20, true),
                             {{Name(u"ANICURSOR"), Name(u"BUSY"), 0x409, kBusy}}}),
                     layout)
           .File;
     },
     {{"lib_MAIN.ico", kThreeSizes},
      {"lib_2.ico", kWithPng},
      {"lib_1.cur", kPointer},
      {"lib_BUSY.ani", kBusy},
      {"images/icon MAIN/lib_MAIN_16x16_4bit.ico", ImageOf(kThreeSizes, 0)},
      {"images/icon MAIN/lib_MAIN_32x32_8bit.ico", ImageOf(kThreeSizes, 1)},
      {"images/icon MAIN/lib_MAIN_48x48_32bit.ico", ImageOf(kThreeSizes, 2)},
      {"images/icon 2/lib_2_256x256_32bit_0.png", ImageOf(kWithPng, 0)},
      {"images/icon 2/lib_2_16x16_8bit.ico", ImageOf(kWithPng, 1)},
      {"images/cursor 1/lib_1_32x32_1bit.cur", ImageOf(kPointer, 0)},
      {"images/cursor 1/lib_1_16x16_4bit.cur", ImageOf(kPointer, 1)}}},
    {"Pe32PlusInTwoLanguages",
     "app.exe",
     [] {
       PeLayout layout;
       layout.Plus = true;
       return MakePe(Joined({IconGroupResources(Id(1), kSmall, 1, 0x409), IconGroupResources(Id(1), kGerman, 1, 0x407),
                             CursorGroupResources(Id(3), kPngPointer, 5, false)}),
                     layout)
           .File;
     },
     {{"app_1-1033.ico", kSmall},
      {"app_1-1031.ico", kGerman},
      {"app_3.cur", kPngPointer},
      {"images/icon 1-1033/app_1-1033_16x16_1bit.ico", ImageOf(kSmall, 0)},
      {"images/icon 1-1031/app_1-1031_24x24_24bit.ico", ImageOf(kGerman, 0)},
      {"images/cursor 3/app_3_64x64_32bit_0.png", ImageOf(kPngPointer, 0)}}},
    {"IconLibraryOf16Bits",
     "set.icl",
     [] {
       return MakeNe(Joined({IconGroupResources(Name(u"FOLDER"), kThreeSizes, 1),
                             CursorGroupResources(Id(3), kPointer, 5, false)}))
           .File;
     },
     {{"set_FOLDER.ico", kThreeSizes},
      {"set_3.cur", kPointer},
      {"images/icon FOLDER/set_FOLDER_16x16_4bit.ico", ImageOf(kThreeSizes, 0)},
      {"images/icon FOLDER/set_FOLDER_32x32_8bit.ico", ImageOf(kThreeSizes, 1)},
      {"images/icon FOLDER/set_FOLDER_48x48_32bit.ico", ImageOf(kThreeSizes, 2)},
      {"images/cursor 3/set_3_32x32_1bit.cur", ImageOf(kPointer, 0)},
      {"images/cursor 3/set_3_16x16_4bit.cur", ImageOf(kPointer, 1)}}},
};

class LibraryTest : public ::testing::TestWithParam<std::tuple<LibraryCase, TextKind>> {
 protected:
  void SetUp() override { InstallProgress(); }
  TempFolder folder_;
};

// Each entry's unpacked size is what its extraction writes, and every entry is sound.
TEST_P(LibraryTest, ListsGroupsThenImagesAndCopiesEachOutAsItsSource) {
  auto [c, kind] = GetParam();
  fs::path path = folder_ / c.FileName;
  WriteBytes(path, c.Make());
  OpenedArchive archive(path, kind);
  ASSERT_TRUE(archive.IsOpen()) << archive.OpenResult();
  for (size_t i = 0; i < c.Entries.size(); ++i) {
    const Entry& expected = c.Entries[i];
    SCOPED_TRACE(expected.Name);
    std::optional<Header> header = archive.Next();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Name, Listed(expected.Name));
    EXPECT_EQ(header->UnpSize, expected.File.size());
    EXPECT_EQ(archive.Process(PK_TEST, fs::path()), 0);
    fs::path out = folder_ / ("entry" + std::to_string(i));
    ASSERT_EQ(archive.Process(PK_EXTRACT, out), 0);
    EXPECT_EQ(ReadBytes(out), expected.File);
  }
  EXPECT_FALSE(archive.Next());
}

INSTANTIATE_TEST_SUITE_P(Files, LibraryTest,
                         ::testing::Combine(::testing::ValuesIn(kLibraries),
                                            ::testing::Values(TextKind::Narrow, TextKind::Wide)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + KindName(std::get<1>(info.param));
                         });

// What an entry gives when extracted and when tested; `File` empty where no file is left.
struct EntryOutcome {
  std::string Name;
  int Extracted;
  int Tested;
  Bytes File;
};

struct GroupDamageCase {
  const char* Name;
  std::function<Bytes()> Make;
  std::vector<EntryOutcome> Entries;
};

void PrintTo(const GroupDamageCase& c, std::ostream* os) { *os << c.Name; }

// Icon group 1 of three sizes (images 1 to 3), icon group 2 of one (image 4), and an
// animated cursor; the resources in the tree's order are the images, then the groups,
// then the animation.
std::vector<FixtureResource> TwoGroups() {
  return Joined({IconGroupResources(Id(1), kThreeSizes, 1),
                 IconGroupResources(Id(2), kSmall, 4),
                 {{Id(kRtAniCursor), Id(7), 0x409, kBusy}}});
}
constexpr size_t kFirstImage = 0, kAnimation = 6;

const Bytes kBadPng = [] {
  Bytes png = MakeSoundPng(32, 32, 6);
  png[png.size() - 5] ^= 1;  // IEND's CRC
  return png;
}();

const GroupDamageCase kGroupDamage[] = {
    {"MissingImageIsLeftOut",
     [] {
       std::vector<FixtureResource> r = TwoGroups();
       r.erase(r.begin() + 1);  // the 32-pixel image
       return MakePe(r).File;
     },
     {{"lib_1.ico", 0, E_BAD_DATA, Ico({Dib(16, 4), Dib(48, 32)})},
      {"lib_2.ico", 0, 0, kSmall},
      {"lib_7.ani", 0, 0, kBusy},
      {"images/icon 1/lib_1_16x16_4bit.ico", 0, 0, ImageOf(kThreeSizes, 0)},
      {"images/icon 1/lib_1_48x48_32bit.ico", 0, 0, ImageOf(kThreeSizes, 2)},
      {"images/icon 2/lib_2_16x16_1bit.ico", 0, 0, ImageOf(kSmall, 0)}}},
    {"ImageOutsideTheFile",
     [] {
       PeFixture pe = MakePe(TwoGroups());
       return Patched(pe.File, pe.DataEntries[kFirstImage], 0x900000);
     },
     {{"lib_1.ico", E_BAD_DATA, E_BAD_DATA, {}},
      {"lib_2.ico", 0, 0, kSmall},
      {"lib_7.ani", 0, 0, kBusy},
      {"images/icon 2/lib_2_16x16_1bit.ico", 0, 0, ImageOf(kSmall, 0)}}},
    {"ImageThatIsNoImage",
     [] {
       PeFixture pe = MakePe(TwoGroups());
       return Patched(pe.File, pe.DataAt[kFirstImage], 0x12345678);
     },
     {{"lib_1.ico", E_BAD_DATA, E_BAD_DATA, {}},
      {"lib_2.ico", 0, 0, kSmall},
      {"lib_7.ani", 0, 0, kBusy},
      {"images/icon 2/lib_2_16x16_1bit.ico", 0, 0, ImageOf(kSmall, 0)}}},
    {"AnimationOutsideTheFile",
     [] {
       PeFixture pe = MakePe(TwoGroups());
       return Patched(pe.File, pe.DataEntries[kAnimation] + 4, 0x900000);
     },
     {{"lib_1.ico", 0, 0, kThreeSizes},
      {"lib_2.ico", 0, 0, kSmall},
      {"lib_7.ani", E_BAD_DATA, E_BAD_DATA, {}},
      {"images/icon 1/lib_1_16x16_4bit.ico", 0, 0, ImageOf(kThreeSizes, 0)},
      {"images/icon 1/lib_1_32x32_8bit.ico", 0, 0, ImageOf(kThreeSizes, 1)},
      {"images/icon 1/lib_1_48x48_32bit.ico", 0, 0, ImageOf(kThreeSizes, 2)},
      {"images/icon 2/lib_2_16x16_1bit.ico", 0, 0, ImageOf(kSmall, 0)}}},
    // Copied out as it is, and found damaged by a test.
    {"DamagedPngImage",
     [] {
       Bytes icon = Ico({{kBadPng, IconDirBytes(32, 32, 32)}, Dib(16, 4)});
       return MakePe(IconGroupResources(Id(1), icon, 1)).File;
     },
     {{"lib_1.ico", 0, E_BAD_DATA, Ico({{kBadPng, IconDirBytes(32, 32, 32)}, Dib(16, 4)})},
      {"images/icon 1/lib_1_32x32_32bit_0.png", 0, E_BAD_DATA, kBadPng},
      {"images/icon 1/lib_1_16x16_4bit.ico", 0, 0, ImageOf(Ico({Dib(16, 4)}), 0)}}},
};

class GroupDamageTest : public ::testing::TestWithParam<GroupDamageCase> {
 protected:
  TempFolder folder_;
};

TEST_P(GroupDamageTest, StaysWithItsGroup) {
  const GroupDamageCase& c = GetParam();
  fs::path path = folder_ / "lib.dll";
  WriteBytes(path, c.Make());
  OpenedArchive archive(path, TextKind::Wide);
  ASSERT_TRUE(archive.IsOpen()) << archive.OpenResult();
  for (size_t i = 0; i < c.Entries.size(); ++i) {
    const EntryOutcome& expected = c.Entries[i];
    SCOPED_TRACE(expected.Name);
    std::optional<Header> header = archive.Next();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->Name, Listed(expected.Name));
    EXPECT_EQ(header->UnpSize, expected.File.size());
    EXPECT_EQ(archive.Process(PK_TEST, fs::path()), expected.Tested);
    fs::path out = folder_ / "out";
    EXPECT_EQ(archive.Process(PK_EXTRACT, out), expected.Extracted);
    if (expected.Extracted == 0) {
      EXPECT_EQ(ReadBytes(out), expected.File);
      fs::remove(out);
    }
    EXPECT_EQ(folder_.FileNames(), std::vector<std::string>{"lib.dll"});
  }
  EXPECT_FALSE(archive.Next());
}

INSTANTIATE_TEST_SUITE_P(Files, GroupDamageTest, ::testing::ValuesIn(kGroupDamage),
                         [](const auto& info) { return std::string(info.param.Name); });

struct OpenCase {
  const char* Name;
  std::function<Bytes()> Make;
  int Opened;  // OpenArchive's result
  int Edited;  // DeleteFiles' and PackFiles'
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.Name; }

PeFixture Sound() { return MakePe(TwoGroups()); }
NeFixture SoundNe() { return MakeNe(IconGroupResources(Id(1), kThreeSizes, 1)); }

// Only a PE or NE header makes a program, which is never edited: a DOS program is
// nothing this plug-in knows.
const OpenCase kOpens[] = {
    {"Sound", [] { return Sound().File; }, 0, E_NOT_SUPPORTED},
    {"SoundNe", [] { return SoundNe().File; }, 0, E_NOT_SUPPORTED},
    {"DosProgram", [] { return Patched(Sound().File, 0x3C, 0); }, E_UNKNOWN_FORMAT, E_UNKNOWN_FORMAT},
    {"UnknownMagic",
     [] {
       return PatchedBytes(Sound().File, Sound().OptionalHeader, {0x07, 0x01});
     },
     E_UNKNOWN_FORMAT, E_NOT_SUPPORTED},
    {"CutInTheSectionTable", [] { return FirstBytes(Sound().File, Sound().SectionTable + 50); }, E_BAD_DATA,
     E_NOT_SUPPORTED},
    {"LoopToTheRoot",
     [] {
       PeFixture pe = Sound();
       return Patched(pe.File, pe.NameEntries[0] + 4, ResourceDirectoryEntry::kHighBit);
     },
     E_BAD_DATA, E_NOT_SUPPORTED},
    {"NeCutAfterItsSignature", [] { return FirstBytes(SoundNe().File, SoundNe().NeHeader + 2); }, E_BAD_DATA,
     E_NOT_SUPPORTED},
    {"NeShift16",
     [] {
       return PatchedBytes(SoundNe().File, SoundNe().Table, {16, 0});
     },
     E_BAD_DATA, E_NOT_SUPPORTED},
    {"NothingInside",
     [] {
       return MakePe({{Id(16), Id(1), 0x409, Bytes(92, 0)}}).File;
     },
     E_NO_FILES, E_NOT_SUPPORTED},
    {"NeWithoutIcons",
     [] {
       return MakeNe({{Id(16), Id(1), 0, Bytes(92, 0)}}).File;
     },
     E_NO_FILES, E_NOT_SUPPORTED},
};

class OpenTest : public ::testing::TestWithParam<std::tuple<OpenCase, TextKind>> {
 protected:
  void SetUp() override { InstallProgress(); }
  TempFolder folder_;
};

// No program is claimed by content, whether it opens or not, and an edit changes nothing:
// the packed file stays where it was, though asked to be moved.
TEST_P(OpenTest, AnswersWithItsCodeAndRefusesEdits) {
  auto [c, kind] = GetParam();
  const Bytes original = c.Make();
  fs::path path = folder_ / "app.exe";
  WriteBytes(path, original);
  {
    OpenedArchive archive(path, kind);
    EXPECT_EQ(archive.OpenResult(), c.Opened);
    EXPECT_EQ(archive.IsOpen(), c.Opened == 0);
  }
  std::string narrow = NarrowPath(path);
  WideString wide = WidePath(path);
  EXPECT_EQ(kind == TextKind::Narrow ? CanYouHandleThisFile(narrow.data()) : CanYouHandleThisFileW(wide.data()), 0);

  EXPECT_EQ(DeleteCall(path, {"app_1.ico"}, kind)(), c.Edited);
  EXPECT_EQ(DeleteCall(path, {"*.*"}, kind)(), c.Edited);
  fs::create_directory(folder_ / "in");
  WriteBytes(folder_ / "in" / "add.ico", kSmall);
  EXPECT_EQ(PackCall(path, folder_ / "in", {"add.ico"}, wcx::PK_PACK_MOVE_FILES, kind)(), c.Edited);
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_TRUE(fs::exists(folder_ / "in" / "add.ico"));
  EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"app.exe", "in"}));
}

INSTANTIATE_TEST_SUITE_P(Files, OpenTest,
                         ::testing::Combine(::testing::ValuesIn(kOpens),
                                            ::testing::Values(TextKind::Narrow, TextKind::Wide)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + KindName(std::get<1>(info.param));
                         });

// Whatever platform call fails while a group or one of its images is copied out, the
// result is a failure code and no file, or the complete file. A temporary file remains
// only when removing it was what failed.
TEST(ProgramExtractionTest, EveryFailingCallLeavesNoFileOrTheWholeOne) {
  TempFolder folder;
  Bytes large = MakeDib(32, 32, 32);
  large.resize(70000, 3);  // more than one copy chunk
  Bytes icon = Ico({Dib(16, 4), {large, IconDirBytes(32, 32, 32)}});
  fs::path path = folder / "lib.dll";
  WriteBytes(path, MakePe(IconGroupResources(Id(1), icon, 1)).File);
  OpenedArchive archive(path, TextKind::Wide);
  ASSERT_TRUE(archive.IsOpen());
  fs::path out = folder / "out";
  for (const Bytes& expected : {icon, ImageOf(icon, 0), ImageOf(icon, 1)}) {
    ASSERT_TRUE(archive.Next());
    SweepFaults([&](FaultRun& run) {
      int result = run.Armed([&] { return archive.Process(PK_EXTRACT, out); });
      if (run.Failed() == platform::faults::Call::RemoveFile) {
        for (const std::string& name : folder.FileNames()) {
          if (name.rfind("ZEB", 0) == 0) fs::remove(folder / name);
        }
      }
      if (result == 0) {
        EXPECT_EQ(ReadBytes(out), expected);
        fs::remove(out);
      } else {
        EXPECT_TRUE(run.Injected());
        EXPECT_TRUE(result == E_ECREATE || result == E_EREAD || result == E_EWRITE) << result;
      }
      EXPECT_EQ(folder.FileNames(), std::vector<std::string>{"lib.dll"});
    });
  }
}

}  // namespace
}  // namespace zeb::test
