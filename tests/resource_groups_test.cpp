// Reading the groups of executables and libraries and rebuilding them: the layouts that
// compilers and linkers write, and a table of damaged files.
#include "container/resource_groups.h"

#include <gtest/gtest.h>

#include <functional>

#include "container/group_file.h"
#include "tests/pe_fixture.h"

namespace zeb::test {
namespace {

auto CaseName = [](const auto& info) { return std::string(info.param.Name); };

ResourceReadOutcome Read(const Bytes& file, std::vector<ResourceGroup>& groups) {
  return ReadResourceGroups(ByteSource::OfMemory(file.data(), file.size()), groups);
}

// The rebuilt file's bytes as extraction would write them; empty when it cannot be made.
Bytes Rebuilt(const Bytes& file, const ResourceGroup& group) {
  if (group.State == GroupState::Damaged) return {};
  if (group.Kind == GroupKind::Animated)
    return Bytes(file.begin() + group.Data.Offset, file.begin() + group.Data.Offset + group.Data.Size);
  std::vector<ImageEntry> images;
  if (!DescribeGroupImages(ByteSource::OfMemory(file.data(), file.size()), group, images)) return {};
  std::optional<GroupFilePlan> plan = PlanGroupFile(group.Kind, images);
  if (!plan) return {};
  Bytes out = plan->Directory;
  for (const FileSpan& span : plan->Images)
    out.insert(out.end(), file.begin() + span.Offset, file.begin() + span.Offset + span.Size);
  EXPECT_EQ(out.size(), plan->Size);
  return out;
}

std::string Label(const ResourceName& name) {
  return name.Named ? std::string(name.Text.begin(), name.Text.end()) : std::to_string(name.Id);
}

// Icons as icon files hold them: the directory's width, height, colour count and depth.
FixtureImage Dib(uint32_t side, uint16_t bits) { return {MakeDib(side, side, bits), IconDirBytes(side, side, bits)}; }
FixtureImage Png(uint32_t side) { return {MakeSoundPng(side, side, 6), IconDirBytes(side, side, 32)}; }
Bytes Ico(const std::vector<FixtureImage>& images) { return MakeContainer(ContainerType::Icon, images); }

// A cursor image as a cursor file holds it: the colour count of its depth, the hotspot.
FixtureImage Pointer(Bytes image, uint32_t width, uint32_t height, uint16_t bits, uint16_t x, uint16_t y) {
  std::array<uint8_t, 8> dir = CursorDirBytes(width, height, x, y);
  dir[2] = uint8_t(bits < 8 ? 1u << bits : 0);
  return {std::move(image), dir};
}
Bytes Cur(const std::vector<FixtureImage>& images) { return MakeContainer(ContainerType::Cursor, images); }

const Bytes kThreeSizes = Ico({Dib(16, 4), Dib(32, 8), Dib(48, 32)});
const Bytes kSmall = Ico({Dib(16, 1)});
const Bytes kGerman = Ico({Dib(24, 24)});
const Bytes kWithPng = Ico({Png(256), Dib(16, 8)});
const Bytes kPointer = Cur({Pointer(MakeDib(32, 32, 1), 32, 32, 1, 5, 9), Pointer(MakeDib(16, 16, 4), 16, 16, 4, 2, 3),
                            Pointer(MakeDib(48, 48, 32), 48, 48, 32, 20, 21)});
const Bytes kPngPointer = Cur({Pointer(MakeSoundPng(64, 64, 6), 64, 64, 32, 30, 31)});
const Bytes kBusy = MakeAni(BusyAni({CursorFile(32, 1), CursorFile(32, 4)}, {}, {}));

using Resources = std::vector<FixtureResource>;
ResourceKey Id(uint16_t id) { return ResourceKey::Number(id); }
ResourceKey Name(std::u16string name) { return ResourceKey::Named(std::move(name)); }

struct ExpectedGroup {
  GroupKind Kind;
  std::string Label;
  uint16_t Language;
  Bytes File;
};

struct LayoutCase {
  const char* Name;
  std::function<Bytes()> Make;
  std::vector<ExpectedGroup> Groups;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.Name; }

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, ListsEveryGroupAndRebuildsItsFile) {
  const LayoutCase& c = GetParam();
  Bytes file = c.Make();
  std::vector<ResourceGroup> groups;
  ASSERT_EQ(Read(file, groups), ResourceReadOutcome::Read);
  ASSERT_EQ(groups.size(), c.Groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE(i);
    const ExpectedGroup& expected = c.Groups[i];
    EXPECT_EQ(groups[i].Kind, expected.Kind);
    EXPECT_EQ(Label(groups[i].Name), expected.Label);
    EXPECT_EQ(groups[i].Language, expected.Language);
    EXPECT_EQ(groups[i].State, GroupState::Sound);
    EXPECT_EQ(Rebuilt(file, groups[i]), expected.File);
  }
}

// The 4-byte hotspot in front of each cursor image, and the PNG and 256-pixel images, are
// what most often comes out wrong; every case holds some.
const LayoutCase kLayouts[] = {
    {"ResourceSectionNotLast",
     [] {
       PeLayout layout;
       layout.SectionAfterResources = true;
       return MakePe(IconGroupResources(Id(1), kThreeSizes, 1), layout).File;
     },
     {{GroupKind::Icon, "1", 0x409, kThreeSizes}}},
    {"OverlayAfterTheLastSection",
     [] {
       PeLayout layout;
       layout.Plus = true;
       layout.OverlayBytes = 3000;
       return MakePe(IconGroupResources(Id(7), kWithPng, 1), layout).File;
     },
     {{GroupKind::Icon, "7", 0x409, kWithPng}}},
    {"NamedGroupsComeFirst",
     [] {
       return MakePe(Joined({IconGroupResources(Id(2), kSmall, 1), IconGroupResources(Name(u"MAIN"), kThreeSizes, 2)}))
           .File;
     },
     {{GroupKind::Icon, "MAIN", 0x409, kThreeSizes}, {GroupKind::Icon, "2", 0x409, kSmall}}},
    {"OneGroupInTwoLanguages",
     [] {
       return MakePe(
                  Joined({IconGroupResources(Id(1), kSmall, 1, 0x409), IconGroupResources(Id(1), kGerman, 1, 0x407)}))
           .File;
     },
     {{GroupKind::Icon, "1", 0x409, kSmall}, {GroupKind::Icon, "1", 0x407, kGerman}}},
    {"ImagesInTheNeutralLanguage",
     [] {
       Resources r = IconGroupResources(Id(1), kSmall, 1, 0x409);
       r[0].Language = 0;
       Resources other = IconGroupResources(Id(9), kGerman, 1, 0x407);
       return MakePe(Joined({{other[0]}, r})).File;
     },
     {{GroupKind::Icon, "1", 0x409, kSmall}}},
    {"ImagesInAnotherLanguageOnly",
     [] {
       Resources r = IconGroupResources(Id(1), kGerman, 1, 0x409);
       r[0].Language = 0x40C;
       Resources other = IconGroupResources(Id(9), kSmall, 1, 0x410);
       return MakePe(Joined({r, {other[0]}})).File;
     },
     {{GroupKind::Icon, "1", 0x409, kGerman}}},
    {"CursorHeightsDoubledOrNot",
     [] {
       return MakePe(Joined({CursorGroupResources(Id(1), kPointer, 1, true),
                             CursorGroupResources(Id(2), kPointer, 10, false)}))
           .File;
     },
     {{GroupKind::Cursor, "1", 0x409, kPointer}, {GroupKind::Cursor, "2", 0x409, kPointer}}},
    {"PngCursor",
     [] {
       PeLayout layout;
       layout.Plus = true;
       return MakePe(CursorGroupResources(Id(3), kPngPointer, 1, true), layout).File;
     },
     {{GroupKind::Cursor, "3", 0x409, kPngPointer}}},
    {"AnimatedByNumberAndByName",
     [] {
       Bytes odd = kBusy;
       odd.push_back(0);
       return MakePe({{Id(kRtAniCursor), Id(5), 0x409, kBusy},
                      {Name(u"ANICURSOR"), Name(u"BUSY"), 0x409, odd},
                      {Name(u"ANIFRAME"), Id(6), 0x409, kBusy}})
           .File;
     },
     {{GroupKind::Animated, "BUSY", 0x409,
       [] {
         Bytes odd = kBusy;
         odd.push_back(0);
         return odd;
       }()},
      {GroupKind::Animated, "5", 0x409, kBusy}}},
    {"GroupsThatSayZeroByZero",
     [] {
       Bytes said = Ico({{MakeDib(194, 313, 32), IconDirBytes(0, 0, 32)}});
       return MakePe(IconGroupResources(Id(1), said, 1)).File;
     },
     {{GroupKind::Icon, "1", 0x409, Ico({{MakeDib(194, 313, 32), IconDirBytes(194, 0, 32)}})}}},
    {"IconLibraryOf16Bits",
     [] {
       return MakeNe(Joined({IconGroupResources(Name(u"FOLDER"), kThreeSizes, 1), IconGroupResources(Id(2), kSmall, 4),
                             CursorGroupResources(Id(3), kPointer, 5, false)}))
           .File;
     },
     {{GroupKind::Icon, "FOLDER", 0, kThreeSizes},
      {GroupKind::Icon, "2", 0, kSmall},
      {GroupKind::Cursor, "3", 0, kPointer}}},
    {"UnpaddedLastResourceOf16Bits",
     [] {
       NeLayout layout;
       layout.Shift = 9;
       layout.PadLastResource = false;
       return MakeNe(IconGroupResources(Id(1), kWithPng, 1), layout).File;
     },
     {{GroupKind::Icon, "1", 0, kWithPng}}},
};

INSTANTIATE_TEST_SUITE_P(Files, LayoutTest, ::testing::ValuesIn(kLayouts), CaseName);

TEST(ResourceGroupsTest, ImageLeftOutWhereItsIdIsMissing) {
  Resources r = IconGroupResources(Id(1), kThreeSizes, 1);
  r.erase(r.begin() + 1);  // the 32-pixel image
  Bytes file = MakePe(r).File;
  std::vector<ResourceGroup> groups;
  ASSERT_EQ(Read(file, groups), ResourceReadOutcome::Read);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].State, GroupState::ImagesMissing);
  EXPECT_EQ(groups[0].MissingImages, 1u);
  EXPECT_EQ(Rebuilt(file, groups[0]), Ico({Dib(16, 4), Dib(48, 32)}));
}

TEST(ResourceGroupsTest, NamesImagesAsAnIconFileDoes) {
  Bytes file =
      MakePe(Joined({IconGroupResources(Id(1), kWithPng, 1), CursorGroupResources(Id(2), kPointer, 5, true)})).File;
  std::vector<ResourceGroup> groups;
  ASSERT_EQ(Read(file, groups), ResourceReadOutcome::Read);
  ASSERT_EQ(groups.size(), 2u);
  std::vector<ImageEntry> icons, cursors;
  ByteSource source = ByteSource::OfMemory(file.data(), file.size());
  ASSERT_TRUE(DescribeGroupImages(source, groups[0], icons));
  ASSERT_TRUE(DescribeGroupImages(source, groups[1], cursors));
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0].Kind, EntryKind::IconPng);
  EXPECT_EQ(icons[0].Width, 256u);
  EXPECT_EQ(icons[0].UnpackedSize, kWithPng.size() - 6 - 32 - MakeDib(16, 16, 8).size());
  EXPECT_EQ(icons[1].Kind, EntryKind::IconDib);
  EXPECT_EQ(icons[1].Depth, 8u);
  ASSERT_EQ(cursors.size(), 3u);
  // The single image is extracted with its hotspot, and without the 4 bytes before it.
  EXPECT_EQ(cursors[1].Kind, EntryKind::CursorDib);
  EXPECT_EQ(cursors[1].Height, 16u);
  EXPECT_EQ(cursors[1].Dir.Opaque1, 2u | (3u << 16));
  EXPECT_EQ(cursors[1].Dir.BytesInRes, MakeDib(16, 16, 4).size());
  EXPECT_EQ(cursors[1].UnpackedSize, MakeDib(16, 16, 4).size() + 22);
}

TEST(ResourceGroupsTest, PlanRefusesAFileOver2GiB) {
  ImageEntry huge;
  huge.Dir.BytesInRes = 0x40000000;
  EXPECT_FALSE(PlanGroupFile(GroupKind::Icon, {huge, huge}));
  EXPECT_TRUE(PlanGroupFile(GroupKind::Icon, {huge}));
}

// A damaged file gives one outcome; a readable one gives its groups' states.
struct DamageCase {
  const char* Name;
  std::function<Bytes()> Make;
  ResourceReadOutcome Outcome;
  std::vector<GroupState> States;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.Name; }

class DamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamageTest, GivesOneOutcome) {
  const DamageCase& c = GetParam();
  Bytes file = c.Make();
  std::vector<ResourceGroup> groups;
  ASSERT_EQ(Read(file, groups), c.Outcome);
  std::vector<GroupState> states;
  for (const ResourceGroup& g : groups) states.push_back(g.State);
  EXPECT_EQ(states, c.States);
  for (const ResourceGroup& g : groups) {
    if (g.State != GroupState::Damaged) {
      EXPECT_FALSE(Rebuilt(file, g).empty());
    }
  }
}

Bytes Cut(Bytes file, size_t size) {
  file.resize(size);
  return file;
}
Bytes Patched32(Bytes file, size_t at, uint32_t value) {
  StoreLe32(file.data() + at, value);
  return file;
}
Bytes Patched16(Bytes file, size_t at, uint16_t value) {
  StoreLe16(file.data() + at, value);
  return file;
}

// An icon group of two images (IDs 1 and 2) and a cursor group of one (ID 3): in the
// tree's order the icons, the cursor, then the groups.
PeFixture Sample(PeLayout layout = {}) {
  return MakePe(Joined({IconGroupResources(Id(1), Ico({Dib(16, 4), Dib(32, 8)}), 1),
                        CursorGroupResources(Id(2), Cur({Pointer(MakeDib(32, 32, 1), 32, 32, 1, 1, 1)}), 3, true)}),
                layout);
}
constexpr size_t kFirstIcon = 0, kCursor = 3, kIconGroup = 2;
NeFixture NeSample() { return MakeNe(IconGroupResources(Id(1), Ico({Dib(16, 4), Dib(32, 8)}), 1)); }

Bytes WithGroupEntryId(uint16_t id) {
  Resources r = IconGroupResources(Id(1), Ico({Dib(16, 4), Dib(32, 8)}), 1);
  StoreLe16(r.back().Data.data() + 6 + 12, id);
  return MakePe(r).File;
}

const std::vector<GroupState> kBothSound = {GroupState::Sound, GroupState::Sound};

const DamageCase kDamage[] = {
    {"NotMz", [] { return Patched16(Sample().File, 0, 0x4D4E); }, ResourceReadOutcome::Unknown, {}},
    {"DosProgram", [] { return Patched32(Sample().File, 0x3C, 0); }, ResourceReadOutcome::Unknown, {}},
    {"NewHeaderPastTheEnd", [] { return Patched32(Sample().File, 0x3C, 0x100000); }, ResourceReadOutcome::Unknown, {}},
    {"NoSignature",
     [] { return Patched16(Sample().File, Sample().PeHeader, 0x5A4C); },
     ResourceReadOutcome::Unknown,
     {}},
    {"UnknownMagic",
     [] { return Patched16(Sample().File, Sample().OptionalHeader, 0x107); },
     ResourceReadOutcome::Unknown,
     {}},
    {"CutInTheStub", [] { return Cut(Sample().File, 0x30); }, ResourceReadOutcome::Unknown, {}},
    {"CutInTheSignature", [] { return Cut(Sample().File, Sample().PeHeader + 2); }, ResourceReadOutcome::Unknown, {}},
    {"CutInTheFileHeader", [] { return Cut(Sample().File, Sample().PeHeader + 10); }, ResourceReadOutcome::Damaged, {}},
    {"CutBeforeTheMagic",
     [] { return Cut(Sample().File, Sample().OptionalHeader + 1); },
     ResourceReadOutcome::Damaged,
     {}},
    {"CutInTheDataDirectories",
     [] { return Cut(Sample().File, Sample().ResourceDirectory + 4); },
     ResourceReadOutcome::Damaged,
     {}},
    {"CutInTheSectionTable",
     [] { return Cut(Sample().File, Sample().SectionTable + 50); },
     ResourceReadOutcome::Damaged,
     {}},
    {"CutInTheTree", [] { return Cut(Sample().File, Sample().TreeAt + 20); }, ResourceReadOutcome::Damaged, {}},
    {"CutInTheImages",
     [] { return Cut(Sample().File, Sample().DataAt[kCursor] + 10); },
     ResourceReadOutcome::Read,
     {GroupState::Damaged, GroupState::Damaged}},
    {"LoopToTheRoot",
     [] {
       PeFixture pe = Sample();
       return Patched32(pe.File, pe.NameEntries[0] + 4, ResourceDirectoryEntry::kHighBit);
     },
     ResourceReadOutcome::Damaged,
     {}},
    {"DepthFour",
     [] {
       PeFixture pe = Sample();
       uint32_t target = LoadLe32(pe.File.data() + pe.LanguageEntries[kIconGroup] + 4);
       return Patched32(pe.File, pe.LanguageEntries[kIconGroup] + 4, target | ResourceDirectoryEntry::kHighBit);
     },
     ResourceReadOutcome::Damaged,
     {}},
    {"CountLargerThanItsTable",
     [] { return Patched16(Sample().File, Sample().TreeAt + 14, 0x7FFF); },
     ResourceReadOutcome::Damaged,
     {}},
    {"TreeInNoSection",
     [] { return Patched32(Sample().File, Sample().ResourceDirectory, 0x900000); },
     ResourceReadOutcome::Damaged,
     {}},
    {"TreeInTheHeaders",
     [] { return Patched32(Sample().File, Sample().ResourceDirectory, 0x100); },
     ResourceReadOutcome::Damaged,
     {}},
    {"ImageInNoSection",
     [] {
       PeFixture pe = Sample();
       return Patched32(pe.File, pe.DataEntries[kFirstIcon], 0x900000);
     },
     ResourceReadOutcome::Read,
     {GroupState::Damaged, GroupState::Sound}},
    {"ImagePastItsSectionsRawData",
     [] {
       PeFixture pe = Sample();
       return Patched32(pe.File, pe.ResourceSection + 16, pe.DataAt[kFirstIcon] + 8 - pe.TreeAt);
     },
     ResourceReadOutcome::Read,
     {GroupState::Damaged, GroupState::Damaged}},
    {"MissingImageId", [] { return WithGroupEntryId(99); }, ResourceReadOutcome::Read, {GroupState::ImagesMissing}},
    {"EveryImageMissing",
     [] {
       Resources r = IconGroupResources(Id(1), kSmall, 50);
       return MakePe({r.back()}).File;
     },
     ResourceReadOutcome::Read,
     {GroupState::Damaged}},
    {"EmptyImage",
     [] {
       PeFixture pe = Sample();
       return Patched32(pe.File, pe.DataEntries[kFirstIcon] + 4, 0);
     },
     ResourceReadOutcome::Read,
     {GroupState::Damaged, GroupState::Sound}},
    {"CursorOfItsHotspotOnly",
     [] {
       PeFixture pe = Sample();
       return Patched32(pe.File, pe.DataEntries[kCursor] + 4, 4);
     },
     ResourceReadOutcome::Read,
     {GroupState::Sound, GroupState::Damaged}},
    {"GroupCountLargerThanItsRecord",
     [] {
       PeFixture pe = Sample();
       return Patched16(pe.File, pe.DataAt[kIconGroup] + 4, 3);
     },
     ResourceReadOutcome::Read,
     {GroupState::Damaged, GroupState::Sound}},
    {"SectionsAndOverlayAsUsual",
     [] {
       PeLayout layout;
       layout.SectionAfterResources = true;
       layout.OverlayBytes = 100;
       return Sample(layout).File;
     },
     ResourceReadOutcome::Read, kBothSound},
    {"NoResourceDirectory",
     [] { return Patched32(Sample().File, Sample().ResourceDirectory, 0); },
     ResourceReadOutcome::NoGroups,
     {}},
    {"FewerDataDirectories",
     [] {
       return Patched32(Sample().File, Sample().OptionalHeader + OptionalHeaderForm::Classic().DirectoryCountAt, 2);
     },
     ResourceReadOutcome::NoGroups,
     {}},
    {"EmptyTreeEndingItsSection",
     [] {
       PeFixture pe = MakePe({});
       return Patched32(pe.File, pe.ResourceSection + 16, ResourceDirectory::kBytes);
     },
     ResourceReadOutcome::NoGroups,
     {}},
    {"OtherResourcesOnly",
     [] {
       return MakePe({{Id(16), Id(1), 0x409, Bytes(92, 0)}, {Id(kRtIcon), Id(1), 0x409, MakeDib(16, 16, 4)}}).File;
     },
     ResourceReadOutcome::NoGroups,
     {}},
    {"NeSound", [] { return NeSample().File; }, ResourceReadOutcome::Read, {GroupState::Sound}},
    {"NeCutInItsHeader",
     [] { return Cut(NeSample().File, NeSample().NeHeader + 30); },
     ResourceReadOutcome::Damaged,
     {}},
    {"NeShift16", [] { return Patched16(NeSample().File, NeSample().Table, 16); }, ResourceReadOutcome::Damaged, {}},
    {"NeTableWithoutItsEnd",
     [] {
       NeFixture ne = NeSample();
       return Patched16(ne.File, ne.NeHeader + 0x26, uint16_t(ne.TableEnd - ne.NeHeader));
     },
     ResourceReadOutcome::Damaged,
     {}},
    {"NeCountLargerThanItsTable",
     [] {
       NeFixture ne = NeSample();
       return Patched16(ne.File, ne.Table + 2 + 2, 200);
     },
     ResourceReadOutcome::Damaged,
     {}},
    {"NeImagePastTheEnd",
     [] {
       NeFixture ne = NeSample();
       return Patched16(ne.File, ne.NameInfos[0], 0x7000);
     },
     ResourceReadOutcome::Read,
     {GroupState::Damaged}},
    {"NeWithoutResources",
     [] {
       NeFixture ne = NeSample();
       return Patched16(ne.File, ne.NeHeader + 0x26, LoadLe16(ne.File.data() + ne.NeHeader + 0x24));
     },
     ResourceReadOutcome::NoGroups,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Files, DamageTest, ::testing::ValuesIn(kDamage), CaseName);

}  // namespace
}  // namespace zeb::test
