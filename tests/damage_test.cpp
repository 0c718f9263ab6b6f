// Every cut and many flipped bits of a few containers, through every entry point. Whatever
// the damage, each call answers with one of its codes and leaves no handle, temporary file
// or partial extraction behind; a container is untouched or completely rewritten.
#include <gtest/gtest.h>

#include <algorithm>

#include "container/ani_loading.h"
#include "container/image_check.h"
#include "container/image_entry.h"
#include "container/pe_format.h"
#include "container/png_head.h"
#include "container/resource_groups.h"
#include "platform/fault_switch.h"
#include "tests/pe_fixture.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"
#include "wcx/host_conventions.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
using wcx::E_BAD_DATA;
using wcx::E_EREAD;
using wcx::E_EWRITE;
using wcx::E_NO_FILES;
using wcx::E_NOT_SUPPORTED;
using wcx::E_UNKNOWN_FORMAT;
using wcx::PK_EXTRACT;
using wcx::PK_PACK_SAVE_PATHS;
using wcx::PK_TEST;

// Each run costs a few dozen file operations, which are slow under Wine (the whole sweep
// takes a minute there): on Windows every third damage is tried, cuts and flips alike, so
// that every byte still gets flips and both text kinds still take turns.
#ifdef _WIN32
constexpr size_t kStride = 3;
#else
constexpr size_t kStride = 1;
#endif

struct DamageFixture {
  const char* Name;
  ContainerType Type;
  std::vector<FixtureImage> Images;
  ContainerLayout Layout;
};

FixtureImage IconDib(uint32_t side, uint16_t bits) {
  return {MakeDib(side, side, bits), IconDirBytes(side, side, bits)};
}
FixtureImage CursorDib(uint32_t side, uint16_t bits) {
  return {MakeDib(side, side, bits), CursorDirBytes(side, side, 3, 5)};
}
FixtureImage Png(uint32_t side, uint8_t colorType) {
  return {MakePng(side, side, colorType, 12), IconDirBytes(side, side, 32)};
}

const std::vector<DamageFixture>& Fixtures() {
  static const std::vector<DamageFixture> fixtures = [] {
    ContainerLayout gaps, reversed, trailing, padded, reordered;
    gaps.GapBefore = 5;
    reversed.ReverseData = true;
    trailing.TrailingBytes = 9;
    padded.PadAfterDirectory = 6;
    reordered.ReverseAll = true;
    return std::vector<DamageFixture>{
        {"IconDib", ContainerType::Icon, {IconDib(8, 4), IconDib(4, 1), IconDib(4, 32)}, {}},
        {"CursorDibAndPng", ContainerType::Cursor, {CursorDib(8, 1), Png(16, 6), Png(32, 3)}, {}},
        {"Gaps", ContainerType::Icon, {IconDib(4, 1), Png(16, 2), IconDib(8, 4)}, gaps},
        {"OutOfOrder", ContainerType::Cursor, {Png(16, 6), CursorDib(4, 1), CursorDib(8, 4)}, reversed},
        {"Trailing", ContainerType::Icon, {Png(16, 6), IconDib(4, 4)}, trailing},
        {"Padded", ContainerType::Icon, {IconDib(4, 1), Png(16, 6)}, padded},
        {"Reordered", ContainerType::Cursor, {Png(16, 2), CursorDib(4, 4), CursorDib(8, 1)}, reordered},
    };
  }();
  return fixtures;
}

// The directory as the damaged bytes hold it; only asked of files that opened, whose
// directory the plug-in has read in full.
std::vector<IconDirEntry> Directory(const Bytes& file) {
  std::vector<IconDirEntry> entries(LoadLe16(file.data() + 4));
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i] = IconDirEntry::Load(file.data() + IconDirHeader::kBytes + IconDirEntry::kBytes * i);
  return entries;
}

bool Whole(const Bytes& file, const IconDirEntry& e) { return uint64_t(e.ImageOffset) + e.BytesInRes <= file.size(); }

FixtureImage ImageAt(const Bytes& file, const IconDirEntry& e) {
  FixtureImage image;
  image.Data.assign(file.begin() + e.ImageOffset, file.begin() + e.ImageOffset + e.BytesInRes);
  StoreLe32(image.DirBytes.data(), e.Opaque0);
  StoreLe32(image.DirBytes.data() + 4, e.Opaque1);
  return image;
}

bool IsPngAt(const Bytes& file, const IconDirEntry& e) { return StartsAsPng(file.data() + e.ImageOffset); }

// What extracting the entry must write: a one-image file for a DIB image, the bare
// stream for a PNG one.
Bytes Extracted(const Bytes& file, ContainerType type, const IconDirEntry& e) {
  FixtureImage image = ImageAt(file, e);
  return IsPngAt(file, e) ? image.Data : MakeOneImageFile(type, image);
}

// The images of a container whose directory and data lie within the file; none otherwise.
std::optional<std::vector<FixtureImage>> ImagesOf(const Bytes& file) {
  if (file.size() < IconDirHeader::kBytes) return std::nullopt;
  size_t count = LoadLe16(file.data() + 4);
  if (file.size() < IconDirHeader::kBytes + IconDirEntry::kBytes * count) return std::nullopt;
  std::vector<FixtureImage> images;
  for (const IconDirEntry& e : Directory(file)) {
    if (!Whole(file, e)) return std::nullopt;
    images.push_back(ImageAt(file, e));
  }
  return images;
}

auto Sorted(std::vector<FixtureImage> images) {
  std::vector<std::pair<std::array<uint8_t, 8>, Bytes>> all;
  for (FixtureImage& image : images) all.emplace_back(image.DirBytes, std::move(image.Data));
  std::sort(all.begin(), all.end());
  return all;
}

// Every image long enough that the 44 bytes read of each at listing are surely there.
bool AllListable(const std::vector<FixtureImage>& images) {
  return std::all_of(images.begin(), images.end(),
                     [](const FixtureImage& image) { return image.Data.size() >= kImageHeadBytes; });
}

class DamageTest : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    InstallProgress();
    const DamageFixture& f = Fixtures()[GetParam()];
    original_ = MakeContainer(f.Type, f.Images, f.Layout);
    container_ = folder_ / "art.ico";
    out_ = folder_ / "out";
    source_ = folder_ / "source";
    fs::create_directory(out_);
    fs::create_directory(source_);
    added_ = IconDib(12, 24);
    WriteBytes(source_ / "add.ico", MakeOneImageFile(ContainerType::Icon, added_));
    WriteBytes(container_, original_);
    std::optional<std::vector<Header>> names = ListEntries(container_);
    ASSERT_TRUE(names && !names->empty());
    firstName_ = names->front().Name;
    openBefore_ = platform::faults::OpenFiles();
  }

  // Nothing may stay open or behind but the container and the two folders.
  void ExpectCleanFolder() {
    EXPECT_EQ(platform::faults::OpenFiles(), openBefore_);
    EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"art.ico", "out", "source"}));
    EXPECT_TRUE(fs::is_empty(out_));
    EXPECT_TRUE(fs::exists(source_ / "add.ico"));
  }

  // The codes an editing call gives for a container that does not open.
  static int EditingCodeFor(int openResult, const Bytes& damaged) {
    if (openResult == E_BAD_DATA) return E_BAD_DATA;
    return damaged.size() < kContainerHeadBytes ? E_EREAD : E_UNKNOWN_FORMAT;
  }

  // Opens, lists and extracts every entry; the open's result and the listed names.
  std::pair<int, std::vector<std::string>> ListAndExtract(const Bytes& damaged, TextKind kind) {
    std::vector<std::string> names;
    OpenedArchive archive(container_, kind);
    int openResult = archive.OpenResult();
    if (!archive.IsOpen()) {
      EXPECT_TRUE(openResult == E_UNKNOWN_FORMAT || openResult == E_BAD_DATA) << openResult;
      return {openResult, names};
    }
    EXPECT_EQ(openResult, 0);
    ContainerType type = ContainerType(LoadLe16(damaged.data() + 2));
    std::vector<IconDirEntry> directory = Directory(damaged);
    while (names.size() < directory.size()) {
      std::optional<Header> header = archive.Next();
      if (!header) break;
      size_t i = names.size();
      const IconDirEntry& e = directory[i];
      names.push_back(header->Name);
      EXPECT_EQ(header->PackSize, e.BytesInRes) << i;
      EXPECT_EQ(header->UnpSize, IsPngAt(damaged, e) ? e.BytesInRes : e.BytesInRes + 22) << i;
      fs::path out = out_ / ("entry" + std::to_string(i));
      int result = archive.Process(PK_EXTRACT, out);
      if (Whole(damaged, e)) {
        EXPECT_EQ(result, 0) << i;
        EXPECT_TRUE(fs::exists(out) && ReadBytes(out) == Extracted(damaged, type, e)) << i;
      } else {
        EXPECT_EQ(result, E_BAD_DATA) << i;
        EXPECT_FALSE(fs::exists(out)) << i;
      }
      fs::remove(out);
    }
    EXPECT_EQ(names.size(), directory.size());
    for (size_t i = 0; i < directory.size(); ++i) {
      std::optional<Header> header = archive.Next();
      if (!header) {
        ADD_FAILURE() << "the png folder ends at " << i;
        break;
      }
      ExtractPngEntry(archive, damaged, directory[i], *header, i);
    }
    EXPECT_FALSE(archive.Next());
    EXPECT_EQ(archive.Close(), 0);
    return {openResult, names};
  }

  // An image's entry in the png folder: a PNG image's bytes when the file holds them, a DIB
  // image's PNG file when the check finds it sound (or E_BAD_DATA when it has no pixels
  // to convert), else E_BAD_DATA and no file.
  void ExtractPngEntry(OpenedArchive& archive, const Bytes& damaged, const IconDirEntry& e, const Header& header,
                       size_t i) {
    fs::path out = out_ / ("png" + std::to_string(i));
    int result = archive.Process(PK_EXTRACT, out);
    EXPECT_TRUE(result == 0 || result == E_BAD_DATA) << i << ": " << result;
    EXPECT_EQ(fs::exists(out), result == 0) << i;
    bool whole = Whole(damaged, e);
    if (whole && IsPngAt(damaged, e)) {
      EXPECT_EQ(result, 0) << i;
      EXPECT_TRUE(result != 0 || ReadBytes(out) == Bytes(damaged.begin() + e.ImageOffset,
                                                         damaged.begin() + e.ImageOffset + e.BytesInRes))
          << i;
    } else if (!whole || CheckImage(damaged.data() + e.ImageOffset, e.BytesInRes, e.BytesInRes) != ImageFault::None) {
      EXPECT_EQ(result, E_BAD_DATA) << i;
    } else if (result == 0) {
      Bytes made = ReadBytes(out);
      EXPECT_LE(made.size(), header.UnpSize) << i;
      EXPECT_EQ(CheckImage(made.data(), made.size(), uint32_t(made.size())), ImageFault::None) << i;
    }
    fs::remove(out);
  }

  // Deletes `name` (an entry's or "*.*") from a fresh copy of the damaged file.
  void Delete(const Bytes& damaged, TextKind kind, int openResult, const std::vector<std::string>& names,
              const std::string& name) {
    WriteBytes(container_, damaged);
    size_t reportsBefore = Progress().Calls.size();
    int result = DeleteCall(container_, {name}, kind)();
    if (wcx::kDeletionReportsTotalPercent) {
      // Total percentages only, never going back; they leave the log, whose other
      // reports must be byte counts.
      int last = -1000;
      for (size_t i = reportsBefore; i < Progress().Calls.size(); ++i) {
        int size = Progress().Calls[i].second;
        EXPECT_TRUE(size <= last && size >= -1100) << size;
        last = size;
      }
      Progress().Calls.resize(reportsBefore);
    }
    Bytes now = ReadBytes(container_);
    ExpectCleanFolder();
    if (openResult != 0) {
      EXPECT_EQ(result, EditingCodeFor(openResult, damaged));
      EXPECT_TRUE(now == damaged);
      return;
    }
    std::vector<IconDirEntry> directory = Directory(damaged);
    std::vector<FixtureImage> kept;
    bool whole = true;
    for (size_t i = 0; i < directory.size(); ++i) {
      if (name == "*.*" || names[i] == name) continue;
      whole = whole && Whole(damaged, directory[i]);
      if (whole) kept.push_back(ImageAt(damaged, directory[i]));
    }
    if (kept.size() == directory.size()) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(now == damaged);
    } else if (!whole) {
      EXPECT_EQ(result, E_BAD_DATA);
      EXPECT_TRUE(now == damaged);
    } else {
      EXPECT_EQ(result, 0);
      ContainerType type = ContainerType(LoadLe16(damaged.data() + 2));
      EXPECT_TRUE(now == (kept.empty() ? MakeEmptyContainer(type) : MakeContainer(type, kept)));
      if (!kept.empty() && AllListable(kept)) {
        std::optional<std::vector<Header>> again = ListEntries(container_, kind);
        EXPECT_TRUE(again && again->size() == kept.size());
      }
    }
  }

  // Packs one good file into a fresh copy of the damaged file.
  void Pack(const Bytes& damaged, TextKind kind, int openResult) {
    WriteBytes(container_, damaged);
    int result = PackCall(container_, source_, {"add.ico"}, PK_PACK_SAVE_PATHS, kind)();
    Bytes now = ReadBytes(container_);
    ExpectCleanFolder();
    if (openResult != 0) {
      EXPECT_EQ(result, EditingCodeFor(openResult, damaged));
      EXPECT_TRUE(now == damaged);
      return;
    }
    std::optional<std::vector<FixtureImage>> old = ImagesOf(damaged);
    if (!old) {
      EXPECT_EQ(result, E_BAD_DATA);
      EXPECT_TRUE(now == damaged);
      return;
    }
    EXPECT_EQ(result, 0);
    // The old images and the new one, each once, back to back behind the directory.
    std::optional<std::vector<FixtureImage>> packed = ImagesOf(now);
    ASSERT_TRUE(packed);
    EXPECT_EQ(LoadLe16(now.data() + 2), LoadLe16(damaged.data() + 2));
    EXPECT_TRUE(now == MakeContainer(ContainerType(LoadLe16(now.data() + 2)), *packed));
    FixtureImage added = added_;
    // An icon image in a cursor container: its hotspot is (0, 0).
    if (LoadLe16(damaged.data() + 2) == 2) std::fill(added.DirBytes.begin() + 4, added.DirBytes.end(), 0);
    old->push_back(added);
    EXPECT_TRUE(Sorted(*packed) == Sorted(*old));
    if (AllListable(*packed)) {
      std::optional<std::vector<Header>> again = ListEntries(container_, kind);
      EXPECT_TRUE(again && again->size() == packed->size());
    }
  }

  // Every entry point on one damaged file; false once something failed.
  bool Check(const Bytes& damaged, size_t index, const std::string& what) {
    SCOPED_TRACE(what + " (" + KindName(index % 2 == 0 ? TextKind::Narrow : TextKind::Wide) + ")");
    TextKind kind = index % 2 == 0 ? TextKind::Narrow : TextKind::Wide;
    InstallProgress();
    WriteBytes(container_, damaged);
    auto [openResult, names] = WithPngFolder([&] { return ListAndExtract(damaged, kind); });
    EXPECT_TRUE(ReadBytes(container_) == damaged);
    ExpectCleanFolder();
    // Recognised by content exactly when the open got past the header.
    std::string narrowPath = NarrowPath(container_);
    WideString widePath = WidePath(container_);
    int recognised =
        kind == TextKind::Narrow ? CanYouHandleThisFile(narrowPath.data()) : CanYouHandleThisFileW(widePath.data());
    EXPECT_EQ(recognised, openResult == E_UNKNOWN_FORMAT ? 0 : 1);
    ExpectCleanFolder();
    Delete(damaged, kind, openResult, names, names.empty() ? firstName_ : names.front());
    Delete(damaged, kind, openResult, names, "*.*");
    Pack(damaged, kind, openResult);
    // The host reads a negative size as a percentage: what is not one must not become one.
    for (const auto& [name, size] : Progress().Calls) EXPECT_GE(size, 0) << name;
    return !HasFailure();
  }

  TempFolder folder_;
  Bytes original_;
  fs::path container_, out_, source_;
  FixtureImage added_;
  std::string firstName_;
  int openBefore_ = 0;
};

TEST_P(DamageTest, EveryCut) {
  for (size_t length = 0; length < original_.size(); length += kStride) {
    Bytes damaged(original_.begin(), original_.begin() + length);
    if (!Check(damaged, length, "cut to " + std::to_string(length) + " bytes")) return;
  }
}

// The header, the directory and the start of the first image, where a flip changes what
// is read rather than what is copied.
TEST_P(DamageTest, EveryFlipOfTheHeadAndDirectory) {
  size_t directoryEnd = IconDirHeader::kBytes + IconDirEntry::kBytes * Fixtures()[GetParam()].Images.size();
  size_t end = std::min(original_.size(), std::max<size_t>(64, directoryEnd));
  for (size_t bit = 0; bit < end * 8; bit += kStride) {
    Bytes damaged = original_;
    damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
    if (!Check(damaged, bit, "byte " + std::to_string(bit / 8) + " bit " + std::to_string(bit % 8))) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, DamageTest, ::testing::Range<size_t>(0, Fixtures().size()),
                         [](const auto& info) { return std::string(Fixtures()[info.param].Name); });

// Every cut and flip of a file of each kind that can be packed, packed into a sound
// container: the file is passed over, or the container completely rewritten with images
// that can all be listed again and are all sound.
struct CandidateFixture {
  const char* Name;
  const char* FileName;
  Bytes File;
};

const std::vector<CandidateFixture>& CandidateFixtures() {
  static const std::vector<CandidateFixture> fixtures = [] {
    BmpRecipe bmp = Bmp(2, -2, 32, 124, 3);
    return std::vector<CandidateFixture>{
        {"Png", "add.png", MakeSoundPng(16, 16, 6)},
        {"Bmp", "add.bmp", MakeBmp(bmp)},
        {"CursorOfTwo", "add.cur",
         MakeContainer(ContainerType::Cursor,
                       {CursorDib(4, 4), {MakeSoundPng(32, 32, 3), CursorDirBytes(32, 32, 1, 1)}})},
    };
  }();
  return fixtures;
}

class CandidateDamageTest : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    InstallProgress();
    container_ = folder_ / "art.ico";
    source_ = folder_ / "source";
    fs::create_directory(source_);
    original_ = MakeContainer(ContainerType::Icon, {IconDib(8, 4)});
    openBefore_ = platform::faults::OpenFiles();
  }

  bool Check(const Bytes& damaged, size_t index, const std::string& what) {
    TextKind kind = index % 2 == 0 ? TextKind::Narrow : TextKind::Wide;
    SCOPED_TRACE(what + " (" + KindName(kind) + ")");
    const char* name = CandidateFixtures()[GetParam()].FileName;
    WriteBytes(container_, original_);
    WriteBytes(source_ / name, damaged);
    int result = PackCall(container_, source_, {name}, PK_PACK_SAVE_PATHS, kind)();
    Bytes now = ReadBytes(container_);
    EXPECT_EQ(platform::faults::OpenFiles(), openBefore_);
    EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"art.ico", "source"}));
    if (result == wcx::E_NO_FILES) {
      EXPECT_TRUE(now == original_);
    } else {
      EXPECT_EQ(result, 0);
      std::optional<std::vector<FixtureImage>> packed = ImagesOf(now);
      if (!packed) {
        ADD_FAILURE() << "the new container's images lie outside it";
        return false;
      }
      EXPECT_TRUE(now == MakeContainer(ContainerType::Icon, *packed));
      EXPECT_TRUE(AllListable(*packed));
      for (const FixtureImage& image : *packed)
        EXPECT_EQ(CheckImage(image.Data.data(), image.Data.size(), uint32_t(image.Data.size())), ImageFault::None);
      std::optional<std::vector<Header>> listed = ListEntries(container_, kind);
      EXPECT_TRUE(listed && listed->size() == packed->size());
    }
    return !HasFailure();
  }

  TempFolder folder_;
  fs::path container_, source_;
  Bytes original_;
  int openBefore_ = 0;
};

TEST_P(CandidateDamageTest, EveryCutAndFlip) {
  const Bytes& file = CandidateFixtures()[GetParam()].File;
  ASSERT_TRUE(Check(file, 0, "whole"));
  ASSERT_EQ(ListEntries(container_)->size(), 1 + (GetParam() == 2 ? 2u : 1u));
  for (size_t length = 0; length < file.size(); length += kStride) {
    Bytes damaged(file.begin(), file.begin() + length);
    if (!Check(damaged, length, "cut to " + std::to_string(length) + " bytes")) return;
  }
  for (size_t bit = 0; bit < file.size() * 8; bit += kStride) {
    Bytes damaged = file;
    damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
    if (!Check(damaged, bit, "byte " + std::to_string(bit / 8) + " bit " + std::to_string(bit % 8))) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CandidateDamageTest, ::testing::Range<size_t>(0, CandidateFixtures().size()),
                         [](const auto& info) { return std::string(CandidateFixtures()[info.param].Name); });

// Animated cursors: what opens, lists and is rewritten is what the chunk reader makes of
// the damaged bytes; every call answers with one of its codes and leaves the file whole.
class AniDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallProgress();
    AniFixture ani;
    ani.Frames = {CursorFile(4, 1), IconFile({4})};
    ani.Frames[1].push_back(0x5A);  // an odd frame, padded
    ani.Rates = {3, 4, 5};
    ani.Sequence = {1, 0, 1};
    ani.Title = "t";
    ani.UnknownData = {7};
    original_ = MakeAni(ani);
    container_ = folder_ / "busy.ani";
    out_ = folder_ / "out";
    fs::create_directory(out_);
    added_ = CursorFile(8, 4);
    WriteBytes(folder_ / "add.cur", added_);
    openBefore_ = platform::faults::OpenFiles();
  }

  void ExpectClean(const Bytes& now, const Bytes& damaged, bool changed) {
    EXPECT_EQ(platform::faults::OpenFiles(), openBefore_);
    EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"add.cur", "busy.ani", "out"}));
    EXPECT_TRUE(fs::is_empty(out_));
    if (!changed) {
      EXPECT_TRUE(now == damaged);
    }
  }

  static std::vector<Bytes> FramesOf(const Bytes& file, const AniLayout& layout) {
    std::vector<Bytes> frames;
    for (const AniFrame& f : layout.Frames)
      frames.emplace_back(file.begin() + f.Data.Offset, file.begin() + f.Data.Offset + f.Data.Size);
    return frames;
  }

  // The rewritten file reads back with these frames, byte for byte but for the zero byte
  // that evens an odd one, its header counts them, and the system loads it.
  static void ExpectFrames(const Bytes& file, const std::vector<Bytes>& frames) {
    AniLayout layout;
    ASSERT_EQ(ReadAniLayout(ByteSource::OfMemory(file.data(), file.size()), layout), AniReadOutcome::Read);
    EXPECT_EQ(LoadLe32(file.data() + 4), file.size() - 8);
    EXPECT_TRUE(FramesOf(file, layout) == Evened(frames));
    AniLoading loading = JudgeAniLoading(layout);
    EXPECT_EQ(loading.Fault, AniLoadFault::None);
    EXPECT_TRUE(loading.Warnings.empty());
    EXPECT_EQ(layout.Header.Frames, frames.size());
    EXPECT_EQ(layout.Header.Steps, layout.HasSequence ? layout.Sequence.size() : frames.size());
  }

  // The host reads a negative size as a percentage: only a deletion may report one, and
  // only where deletions report total percentages.
  static void ExpectReports(bool deletion) {
    for (const auto& [name, size] : Progress().Calls) {
      if (deletion && wcx::kDeletionReportsTotalPercent) {
        EXPECT_TRUE(size >= -1100 && size <= -1000) << name << " " << size;
      } else {
        EXPECT_GE(size, 0) << name;
      }
    }
    Progress().Calls.clear();
  }

  bool Check(const Bytes& damaged, size_t index, const std::string& what) {
    TextKind kind = index % 2 == 0 ? TextKind::Narrow : TextKind::Wide;
    SCOPED_TRACE(what + " (" + KindName(kind) + ")");
    AniLayout layout;
    AniReadOutcome read = ReadAniLayout(ByteSource::OfMemory(damaged.data(), damaged.size()), layout);
    std::vector<Bytes> frames = FramesOf(damaged, layout);
    bool opens = read == AniReadOutcome::Read;
    int openCode = opens ? 0 : read == AniReadOutcome::Damaged ? E_BAD_DATA : E_UNKNOWN_FORMAT;

    WriteBytes(container_, damaged);
    {
      OpenedArchive archive(container_, kind);
      EXPECT_EQ(archive.OpenResult(), openCode);
      size_t i = 0;
      while (std::optional<Header> header = archive.IsOpen() ? archive.Next() : std::nullopt) {
        if (i >= frames.size()) {
          ADD_FAILURE() << "more entries than frames";
          break;
        }
        EXPECT_EQ(header->PackSize, frames[i].size());
        EXPECT_EQ(archive.Process(PK_EXTRACT, out_ / "frame"), 0);
        EXPECT_TRUE(ReadBytes(out_ / "frame") == frames[i]) << i;
        fs::remove(out_ / "frame");
        ++i;
      }
      EXPECT_EQ(i, opens ? frames.size() : 0);
    }
    ExpectClean(ReadBytes(container_), damaged, false);
    ExpectReports(false);
    int editingCode = opens ? 0 : read == AniReadOutcome::Damaged ? E_BAD_DATA : E_UNKNOWN_FORMAT;
    if (damaged.size() < kRiffHeadBytes) editingCode = damaged.size() < kContainerHeadBytes ? E_EREAD : editingCode;

    // Deleting the first frame, and then every frame.
    int result = DeleteCall(container_, {"busy_frame_000.cur"}, kind)();
    Bytes now = ReadBytes(container_);
    bool named = opens && !frames.empty() && layout.Frames[0].Type == ContainerType::Cursor;
    bool deletes = named && StepLeftWithout(layout, 0);
    if (!opens) {
      EXPECT_EQ(result, editingCode);
    } else if (named && !deletes) {
      EXPECT_EQ(result, wcx::E_NOT_SUPPORTED);
    } else {
      EXPECT_EQ(result, 0);
    }
    ExpectClean(now, damaged, deletes);
    if (deletes) ExpectFrames(now, std::vector<Bytes>(frames.begin() + 1, frames.end()));
    ExpectReports(true);
    WriteBytes(container_, damaged);
    result = DeleteCall(container_, {"*.*"}, kind)();
    EXPECT_EQ(result, !opens ? editingCode : frames.empty() ? 0 : wcx::E_NOT_SUPPORTED);
    ExpectClean(ReadBytes(container_), damaged, false);
    ExpectReports(true);

    // Packing a frame in.
    WriteBytes(container_, damaged);
    result = PackCall(container_, folder_.Path(), {"add.cur"}, PK_PACK_SAVE_PATHS, kind)();
    now = ReadBytes(container_);
    EXPECT_EQ(result, opens ? 0 : editingCode);
    ExpectClean(now, damaged, opens);
    if (opens) {
      frames.push_back(added_);
      ExpectFrames(now, frames);
    }
    ExpectReports(false);
    return !HasFailure();
  }

  TempFolder folder_;
  Bytes original_, added_;
  fs::path container_, out_;
  int openBefore_ = 0;
};

TEST_F(AniDamageTest, EveryCut) {
  for (size_t length = 0; length < original_.size(); length += kStride) {
    Bytes damaged(original_.begin(), original_.begin() + length);
    if (!Check(damaged, length, "cut to " + std::to_string(length) + " bytes")) return;
  }
}

// The chunk heads up to the first frame's image head, where a flip changes what is read.
TEST_F(AniDamageTest, EveryFlipOfTheChunkHeads) {
  size_t end = std::min<size_t>(original_.size(), 160);
  for (size_t bit = 0; bit < end * 8; bit += kStride) {
    Bytes damaged = original_;
    damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
    if (!Check(damaged, bit, "byte " + std::to_string(bit / 8) + " bit " + std::to_string(bit % 8))) return;
  }
}

// Programs and libraries: each damaged file opens with the code of what the reader makes
// of it. What opens lists every entry, and each extracts to a file as long as listed or
// to none, and tests sound only if it extracts; a group that tests sound is a sound file
// of its kind. No program is claimed by content, and every edit is refused untouched.
struct ProgramFixture {
  const char* Name;
  Bytes File;
  std::vector<std::pair<size_t, size_t>> Flipped;  // [begin, end) ranges of bytes
};

// The programs are larger than the containers above: under Wine every seventh damage is
// tried, which still flips a bit of every byte and still alternates the text kinds.
#ifdef _WIN32
constexpr size_t kProgramStride = 7;
#else
constexpr size_t kProgramStride = 1;
#endif

const std::vector<ProgramFixture>& ProgramFixtures() {
  static const std::vector<ProgramFixture> fixtures = [] {
    Bytes icon = MakeContainer(ContainerType::Icon, {IconDib(8, 4), Png(16, 6)});
    Bytes cursor = MakeContainer(ContainerType::Cursor, {CursorDib(8, 1)});
    Bytes busy = MakeAni(BusyAni({CursorFile(4, 1)}, {}, {}));
    std::vector<FixtureResource> resources =
        Joined({IconGroupResources(ResourceKey::Number(1), icon, 1),
                CursorGroupResources(ResourceKey::Number(2), cursor, 3, true),
                {{ResourceKey::Named(u"ANICURSOR"), ResourceKey::Named(u"BUSY"), 0x409, busy}}});
    PeLayout layout;
    layout.SectionAfterResources = true;
    layout.OverlayBytes = 16;
    PeFixture pe = MakePe(resources, layout);
    // What the reader reads: the stub's pointer, the signature, file header and magic, the
    // count of data directories and the resources' one, the section table, the tree up to
    // the first resource's bytes, and the two group records.
    uint32_t directoryCount = pe.OptionalHeader + OptionalHeaderForm::Classic().DirectoryCountAt;
    size_t data = *std::min_element(pe.DataAt.begin(), pe.DataAt.end());
    std::vector<std::pair<size_t, size_t>> peFlips = {{0x3C, 0x40},
                                                      {pe.PeHeader, pe.OptionalHeader + 2},
                                                      {directoryCount, directoryCount + 4},
                                                      {pe.ResourceDirectory, pe.ResourceDirectory + 8},
                                                      {pe.SectionTable, pe.SectionTable + 3 * SectionHeader::kBytes},
                                                      {pe.TreeAt, data}};
    for (size_t group : {size_t(2), size_t(4)})
      peFlips.push_back({pe.DataAt[group], pe.DataAt[group] + resources[group].Data.size()});
    NeFixture ne = MakeNe(Joined({IconGroupResources(ResourceKey::Named(u"FOLDER"), icon, 1),
                                  CursorGroupResources(ResourceKey::Number(3), cursor, 5, false)}));
    size_t neData = size_t(LoadLe16(ne.File.data() + ne.NameInfos[0])) << LoadLe16(ne.File.data() + ne.Table);
    return std::vector<ProgramFixture>{{"Pe", pe.File, peFlips},
                                       {"Ne", ne.File, {{0x3C, 0x40}, {ne.NeHeader, neData}}}};
  }();
  return fixtures;
}

class ProgramDamageTest : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    container_ = folder_ / "lib.dll";
    out_ = folder_ / "out";
    fs::create_directory(out_);
    WriteBytes(folder_ / "add.ico", MakeOneImageFile(ContainerType::Icon, IconDib(12, 24)));
    openBefore_ = platform::faults::OpenFiles();
  }

  void ExpectClean(const Bytes& damaged) {
    EXPECT_EQ(platform::faults::OpenFiles(), openBefore_);
    EXPECT_EQ(folder_.FileNames(), (std::vector<std::string>{"add.ico", "lib.dll", "out"}));
    EXPECT_TRUE(fs::is_empty(out_));
    EXPECT_TRUE(ReadBytes(container_) == damaged);
  }

  static int OpenCodeFor(ResourceReadOutcome read) {
    switch (read) {
      case ResourceReadOutcome::Read:
        return 0;
      case ResourceReadOutcome::Unknown:
        return E_UNKNOWN_FORMAT;
      case ResourceReadOutcome::Damaged:
        return E_BAD_DATA;
      case ResourceReadOutcome::NoGroups:
        break;
    }
    return E_NO_FILES;
  }

  void ListExtractAndTest(TextKind kind, size_t groupCount, int openCode) {
    OpenedArchive archive(container_, kind);
    EXPECT_EQ(archive.OpenResult(), openCode);
    if (!archive.IsOpen()) return;
    size_t listed = 0;
    while (std::optional<Header> header = archive.Next()) {
      SCOPED_TRACE(header->Name);
      ++listed;
      int tested = archive.Process(PK_TEST, fs::path());
      fs::path out = out_ / "entry";
      int extracted = archive.Process(PK_EXTRACT, out);
      EXPECT_TRUE(tested == 0 || tested == E_BAD_DATA) << tested;
      EXPECT_TRUE(extracted == 0 || extracted == E_BAD_DATA) << extracted;
      if (extracted != 0) {
        EXPECT_NE(tested, 0);
        EXPECT_FALSE(fs::exists(out));
        continue;
      }
      Bytes file = ReadBytes(out);
      fs::remove(out);
      EXPECT_EQ(file.size(), header->UnpSize);
      bool group = header->Name.find(platform::kSeparator) == std::string::npos;
      if (group && tested == 0) {
        bool animated = header->Name.substr(header->Name.size() - 4) == ".ani";
        EXPECT_TRUE(animated ? IsSoundAniFile(file.data(), file.size()) : IsSoundIconFile(file.data(), file.size()));
      }
    }
    EXPECT_GE(listed, groupCount);
    EXPECT_EQ(archive.Close(), 0);
  }

  bool Check(const Bytes& damaged, size_t index, const std::string& what) {
    TextKind kind = index % 2 == 0 ? TextKind::Narrow : TextKind::Wide;
    SCOPED_TRACE(what + " (" + KindName(kind) + ")");
    InstallProgress();
    std::vector<ResourceGroup> groups;
    int openCode = OpenCodeFor(ReadResourceGroups(ByteSource::OfMemory(damaged.data(), damaged.size()), groups));
    WriteBytes(container_, damaged);
    ListExtractAndTest(kind, groups.size(), openCode);
    ExpectClean(damaged);

    std::string narrowPath = NarrowPath(container_);
    WideString widePath = WidePath(container_);
    EXPECT_EQ(
        kind == TextKind::Narrow ? CanYouHandleThisFile(narrowPath.data()) : CanYouHandleThisFileW(widePath.data()), 0);
    // A file that is not taken for a program is none of this plug-in's containers.
    for (int edited : {DeleteCall(container_, {"*.*"}, kind)(),
                       PackCall(container_, folder_.Path(), {"add.ico"}, PK_PACK_SAVE_PATHS, kind)()}) {
      if (openCode != E_UNKNOWN_FORMAT) {
        EXPECT_EQ(edited, E_NOT_SUPPORTED);
      } else {
        EXPECT_TRUE(edited == E_NOT_SUPPORTED || edited == E_UNKNOWN_FORMAT || edited == E_EREAD) << edited;
      }
      ExpectClean(damaged);
    }
    for (const auto& [name, size] : Progress().Calls) EXPECT_GE(size, 0) << name;
    return !HasFailure();
  }

  TempFolder folder_;
  fs::path container_, out_;
  int openBefore_ = 0;
};

TEST_P(ProgramDamageTest, EveryCut) {
  const Bytes& original = ProgramFixtures()[GetParam()].File;
  ASSERT_TRUE(Check(original, 0, "whole"));
  for (size_t length = 0; length < original.size(); length += kProgramStride) {
    Bytes damaged(original.begin(), original.begin() + length);
    if (!Check(damaged, length, "cut to " + std::to_string(length) + " bytes")) return;
  }
}

TEST_P(ProgramDamageTest, EveryFlipOfTheHeadersTreeAndGroups) {
  const ProgramFixture& f = ProgramFixtures()[GetParam()];
  for (const auto& [begin, end] : f.Flipped) {
    for (size_t bit = begin * 8; bit < end * 8; bit += kProgramStride) {
      Bytes damaged = f.File;
      damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
      if (!Check(damaged, bit, "byte " + std::to_string(bit / 8) + " bit " + std::to_string(bit % 8))) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramDamageTest, ::testing::Range<size_t>(0, ProgramFixtures().size()),
                         [](const auto& info) { return std::string(ProgramFixtures()[info.param].Name); });

}  // namespace
}  // namespace zeb::test
