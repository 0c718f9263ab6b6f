// Exhausted memory at every allocation an entry point makes: the k-th allocation inside
// the plug-in fails, for k = 1, 2, ... until a run makes fewer than k. Each call answers
// with its code for exhausted memory or succeeds, and leaves the container old or new,
// no temporary file and no open handle. Leaks show in the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "container/pe_format.h"
#include "platform/fault_switch.h"
#include "tests/pe_fixture.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace {

// Plain data, zero before any constructor runs: allocations made at start-up find the
// switch off.
struct AllocationSwitch {
  bool Armed;
  unsigned long Made;
  unsigned long FailAt;
  unsigned long Failed;
  std::size_t Largest;
};
AllocationSwitch allocations;

bool FailThisAllocation(std::size_t size) {
  if (allocations.Armed) allocations.Largest = std::max(allocations.Largest, size);
  if (!allocations.Armed || ++allocations.Made != allocations.FailAt) return false;
  ++allocations.Failed;
  return true;
}

// Everything goes to malloc, so AddressSanitizer and LeakSanitizer still see every block
// and the same replacement serves the sanitizer build.
void* Allocate(std::size_t size) noexcept {
  if (FailThisAllocation(size)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  if (FailThisAllocation(size)) return nullptr;
  std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
#ifdef _WIN32
  return _aligned_malloc(size == 0 ? 1 : size, align);
#else
  void* block = nullptr;
  return posix_memalign(&block, align, size == 0 ? 1 : size) == 0 ? block : nullptr;
#endif
}

void FreeAligned(void* block) noexcept {
#ifdef _WIN32
  _aligned_free(block);
#else
  std::free(block);
#endif
}

void* AllocateOrThrow(std::size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
  if (void* block = AllocateAligned(size, alignment)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return AllocateAlignedOrThrow(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return AllocateAlignedOrThrow(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
using wcx::E_BAD_DATA;
using wcx::E_END_ARCHIVE;
using wcx::E_EWRITE;
using wcx::PK_EXTRACT;
using wcx::PK_PACK_MOVE_FILES;

// A new sweep run that fails its k-th allocation.
void FailAllocation(unsigned long k) { allocations = {false, 0, k, 0, 0}; }
// True once a run failed no allocation. Every entry point allocates, so a sweep that
// ends at its first run would mean that the allocator in use is not this one.
bool SweepDone(unsigned long k) {
  if (allocations.Failed > 0) return false;
  EXPECT_GT(k, 1u) << "no allocation was counted";
  return true;
}

// Only the entry point's own allocations count, none of the test's or GoogleTest's.
template <class Call>
auto Armed(Call call) {
  allocations.Armed = true;
  auto result = call();
  allocations.Armed = false;
  return result;
}

FixtureImage Dib(uint32_t side, uint16_t bits) { return {MakeDib(side, side, bits), IconDirBytes(side, side, bits)}; }

// The host's callbacks allocate nothing, so every allocation counted is the plug-in's.
int WCX_API Proceed(char*, int) { return 1; }
int WCX_API ProceedW(platform::WideChar*, int) { return 1; }

class MemoryTest : public ::testing::TestWithParam<TextKind> {
 protected:
  void SetUp() override {
    wcx::Handle noContainer = reinterpret_cast<wcx::Handle>(intptr_t(-1));
    SetProcessDataProc(noContainer, Proceed);
    SetProcessDataProcW(noContainer, ProceedW);
    openBefore_ = platform::faults::OpenFiles();
  }

  void ExpectNothingLeft(const std::vector<std::string>& files, unsigned long k) {
    EXPECT_EQ(folder_.FileNames(), files) << k;
    EXPECT_EQ(platform::faults::OpenFiles(), openBefore_) << k;
  }

  // Opens `bytes` as `file`: refused as damaged, with no block of 4 KiB or more taken.
  void ExpectRefusedCheaply(const fs::path& file, const Bytes& bytes) {
    SCOPED_TRACE(std::to_string(bytes.size()) + " bytes");
    WriteBytes(file, bytes);
    std::string narrowPath = NarrowPath(file);
    WideString widePath = WidePath(file);
    wcx::tOpenArchiveData data{};
    wcx::tOpenArchiveDataW wideData{};
    data.ArcName = narrowPath.data();
    wideData.ArcName = widePath.data();
    FailAllocation(0);
    bool narrow = GetParam() == TextKind::Narrow;
    wcx::Handle handle = Armed([&] { return narrow ? OpenArchive(&data) : OpenArchiveW(&wideData); });
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(narrow ? data.OpenResult : wideData.OpenResult, E_BAD_DATA);
    EXPECT_LT(allocations.Largest, 4096u);
  }

  void OpenListAndExtract(const struct ListedSample& sample);
  void Delete(const struct DeletedSample& sample);

  TempFolder folder_;
  int openBefore_ = 0;
};

// A container and the files its entries extract to; with its png folder, those of the
// folder follow, as an extraction without a failing allocation makes them.
struct ListedSample {
  std::string FileName;
  Bytes Container;
  std::vector<Bytes> Extracted;
  bool PngFolder = false;
};

// A library of an icon group, a cursor group and an animated cursor, each named so that
// its name allocates; its entries are the groups, then each group's images.
ListedSample ProgramSample() {
  FixtureImage png{MakeSoundPng(48, 48, 6), IconDirBytes(48, 48, 32)};
  FixtureImage icon = Dib(16, 4), pointer{MakeDib(32, 32, 32), CursorDirBytes(32, 32, 3, 4)};
  Bytes icons = MakeContainer(ContainerType::Icon, {icon, png});
  Bytes cursors = MakeContainer(ContainerType::Cursor, {pointer});
  AniFixture ani;
  ani.Frames = {CursorFile(16, 4)};
  Bytes busy = MakeAni(ani);
  std::vector<FixtureResource> resources =
      Joined({IconGroupResources(ResourceKey::Named(u"APPLICATION ICON"), icons, 1),
              CursorGroupResources(ResourceKey::Named(u"POINTING HAND CURSOR"), cursors, 5, true),
              {{ResourceKey::Named(u"ANICURSOR"), ResourceKey::Named(u"BUSY POINTER"), 0x409, busy}}});
  return {"a rather long library name.dll",
          MakePe(resources).File,
          {icons, cursors, busy, MakeOneImageFile(ContainerType::Icon, icon), png.Data,
           MakeOneImageFile(ContainerType::Cursor, pointer)}};
}

std::vector<ListedSample> ListedSamples() {
  FixtureImage png{MakePng(48, 48, 6, 60), IconDirBytes(48, 48, 32)};
  std::vector<FixtureImage> images = {Dib(16, 4), png, Dib(32, 32)};
  AniFixture ani;
  ani.Frames = {CursorFile(16, 4), IconFile({16, 32})};
  ani.Rates = {4, 5, 6};
  ani.Sequence = {0, 1, 0};
  ani.Title = "title";
  std::vector<Bytes> cursorFiles = {MakeOneImageFile(ContainerType::Cursor, images[0]), png.Data,
                                    MakeOneImageFile(ContainerType::Cursor, images[2])};
  return {{"a rather long container name.cur", MakeContainer(ContainerType::Cursor, images), cursorFiles},
          {"a rather long container with its png folder.cur", MakeContainer(ContainerType::Cursor, images), cursorFiles,
           true},
          {"a rather long animated cursor.ani", MakeAni(ani), ani.Frames},
          ProgramSample()};
}

// Names past the short-string size, so that naming entries would have to allocate.
TEST_P(MemoryTest, OpenListAndExtract) {
  for (const ListedSample& sample : ListedSamples()) {
    SCOPED_TRACE(sample.FileName);
    if (sample.PngFolder) {
      WithPngFolder([&] { OpenListAndExtract(sample); });
    } else {
      OpenListAndExtract(sample);
    }
  }
}

// The png folder's files, extracted with nothing failing.
std::vector<Bytes> PngFolderFiles(const fs::path& container, const fs::path& folder, size_t images) {
  std::vector<Bytes> files;
  OpenedArchive archive(container, TextKind::Wide);
  for (size_t i = 0; i < 2 * images && archive.Next(); ++i) {
    if (i < images) continue;
    fs::path out = folder / "png";
    EXPECT_EQ(archive.Process(PK_EXTRACT, out), 0);
    files.push_back(ReadBytes(out));
    fs::remove(out);
  }
  return files;
}

void MemoryTest::OpenListAndExtract(const ListedSample& sample) {
  fs::path container = folder_ / sample.FileName;
  WriteBytes(container, sample.Container);
  std::vector<Bytes> extracted = sample.Extracted;
  if (sample.PngFolder) {
    std::vector<Bytes> png = PngFolderFiles(container, folder_.Path(), extracted.size());
    extracted.insert(extracted.end(), png.begin(), png.end());
  }
  std::optional<std::vector<Header>> headers = ListEntries(container, GetParam());
  ASSERT_TRUE(headers);
  std::vector<std::string> names;
  for (const Header& h : *headers) names.push_back(h.Name);
  ASSERT_EQ(names.size(), extracted.size());

  bool narrow = GetParam() == TextKind::Narrow;
  std::string narrowPath = NarrowPath(container);
  WideString widePath = WidePath(container);
  std::vector<fs::path> outs;
  std::vector<std::string> narrowOuts;
  std::vector<WideString> wideOuts;
  for (size_t i = 0; i < extracted.size(); ++i) {
    outs.push_back(folder_ / ("out" + std::to_string(i)));
    narrowOuts.push_back(NarrowPath(outs.back()));
    wideOuts.push_back(WidePath(outs.back()));
  }
  auto record = std::make_unique<wcx::tHeaderDataEx>();
  auto wideRecord = std::make_unique<wcx::tHeaderDataExW>();

  for (unsigned long k = 1;; ++k) {
    wcx::tOpenArchiveData data{};
    wcx::tOpenArchiveDataW wideData{};
    data.ArcName = narrowPath.data();
    wideData.ArcName = widePath.data();
    data.OpenMode = wideData.OpenMode = wcx::PK_OM_EXTRACT;
    FailAllocation(k);
    wcx::Handle handle = Armed([&] { return narrow ? OpenArchive(&data) : OpenArchiveW(&wideData); });
    int openResult = narrow ? data.OpenResult : wideData.OpenResult;
    size_t listed = 0, whole = 0;
    if (handle == nullptr) {
      EXPECT_EQ(openResult, E_BAD_DATA) << k;
    } else {
      EXPECT_EQ(openResult, 0) << k;
      for (;;) {
        std::memset(record.get(), 0, sizeof *record);
        std::memset(wideRecord.get(), 0, sizeof *wideRecord);
        int result = Armed(
            [&] { return narrow ? ReadHeaderEx(handle, record.get()) : ReadHeaderExW(handle, wideRecord.get()); });
        if (result != 0) {
          EXPECT_EQ(result, E_END_ARCHIVE) << k;
          break;
        }
        ASSERT_LT(listed, names.size()) << k;
        EXPECT_EQ(narrow ? std::string(record->FileName) : ToUtf8(wideRecord->FileName), names[listed]) << k;
        result = Armed([&] {
          return narrow ? ProcessFile(handle, PK_EXTRACT, nullptr, narrowOuts[listed].data())
                        : ProcessFileW(handle, PK_EXTRACT, nullptr, wideOuts[listed].data());
        });
        if (result == 0) {
          EXPECT_EQ(ReadBytes(outs[listed]), extracted[listed]) << k;
          ++whole;
        } else {
          EXPECT_EQ(result, E_BAD_DATA) << k;
          EXPECT_FALSE(fs::exists(outs[listed])) << k;
        }
        fs::remove(outs[listed]);
        ++listed;
      }
      // A listing that opened is never cut short.
      EXPECT_EQ(listed, names.size()) << k;
      EXPECT_EQ(Armed([&] { return CloseArchive(handle); }), 0) << k;
    }
    ExpectNothingLeft({container.filename().string()}, k);
    if (SweepDone(k)) {
      EXPECT_EQ(whole, names.size()) << k;
      break;
    }
  }
  fs::remove(container);
}

// A container before and after one entry is deleted.
struct DeletedSample {
  std::string FileName;
  Bytes Original, Rewritten;
  std::string Entry;
};

std::vector<DeletedSample> DeletedSamples() {
  FixtureImage a = Dib(16, 4), b = Dib(32, 8), c = Dib(48, 32);
  AniFixture before, after;
  before.Frames = {CursorFile(16, 4), IconFile({16, 32}), CursorFile(32, 1)};
  before.Rates = {4, 5, 6, 7};
  before.Sequence = {0, 1, 2, 1};
  after.Frames = {before.Frames[0], before.Frames[2]};
  after.Rates = {4, 6};
  after.Sequence = {0, 1};
  before.Title = after.Title = "title";
  return {{"a rather long container name.ico", MakeContainer(ContainerType::Icon, {a, b, c}),
           MakeContainer(ContainerType::Icon, {a, c}), "a rather long container name_32x32_8bit.ico"},
          {"a rather long animated cursor.ani", MakeAni(before), MakeAni(Evened(after)),
           "a rather long animated cursor_frame_001.ico"}};
}

// A test of a PNG image allocates for the inflation; one of a DIB image for its name; one
// of a library's animated cursor for the whole of it.
TEST_P(MemoryTest, TestEntries) {
  std::vector<FixtureImage> images = {{MakeSoundPng(40, 40, 6), IconDirBytes(40, 40, 32)}, Dib(16, 8)};
  ListedSample program = ProgramSample();
  struct TestedSample {
    const char* Name;
    Bytes Container;
    size_t Entries;
    bool PngFolder = false;
  };
  const TestedSample samples[] = {
      {"tested.ico", MakeContainer(ContainerType::Icon, images), images.size()},
      // A PNG file made from a DIB image allocates for the deflation.
      {"tested with png folder.ico", MakeContainer(ContainerType::Icon, images), 2 * images.size(), true},
      {"tested.dll", program.Container, program.Extracted.size()}};
  bool narrow = GetParam() == TextKind::Narrow;
  for (const TestedSample& sample : samples) {
    SCOPED_TRACE(sample.Name);
    fs::path container = folder_ / sample.Name;
    WriteBytes(container, sample.Container);
    size_t entries = sample.Entries;
    auto sweep = [&] {
      for (unsigned long k = 1;; ++k) {
        OpenedArchive archive(container, GetParam());
        ASSERT_TRUE(archive.IsOpen());
        FailAllocation(k);
        size_t passed = 0;
        for (size_t i = 0; i < entries; ++i) {
          ASSERT_TRUE(archive.Next());
          int result = Armed([&] {
            return narrow ? ProcessFile(archive.Handle(), wcx::PK_TEST, nullptr, nullptr)
                          : ProcessFileW(archive.Handle(), wcx::PK_TEST, nullptr, nullptr);
          });
          EXPECT_TRUE(result == 0 || result == E_BAD_DATA) << k;
          passed += result == 0;
        }
        EXPECT_EQ(archive.Close(), 0);
        ExpectNothingLeft({container.filename().string()}, k);
        if (SweepDone(k)) {
          EXPECT_EQ(passed, entries);
          break;
        }
      }
    };
    if (sample.PngFolder) {
      WithPngFolder(sweep);
    } else {
      sweep();
    }
    fs::remove(container);
  }
}

TEST_P(MemoryTest, Delete) {
  for (const DeletedSample& sample : DeletedSamples()) {
    SCOPED_TRACE(sample.FileName);
    Delete(sample);
  }
}

void MemoryTest::Delete(const DeletedSample& sample) {
  const Bytes &original = sample.Original, &rewritten = sample.Rewritten;
  fs::path container = folder_ / sample.FileName;
  DeleteCall call(container, {sample.Entry}, GetParam());
  for (unsigned long k = 1;; ++k) {
    WriteBytes(container, original);
    FailAllocation(k);
    int result = Armed([&] { return call(); });
    Bytes now = ReadBytes(container);
    if (result == 0) {
      EXPECT_EQ(now, rewritten) << k;
    } else {
      EXPECT_EQ(result, E_EWRITE) << k;
      EXPECT_EQ(now, original) << k;
    }
    ExpectNothingLeft({container.filename().string()}, k);
    if (SweepDone(k)) {
      EXPECT_EQ(result, 0) << k;
      break;
    }
  }
  fs::remove(container);
}

// Into an existing container, a new one and an existing animated cursor, moving the packed
// files: one of each kind.
TEST_P(MemoryTest, Pack) {
  FixtureImage existing = Dib(16, 32), added = Dib(32, 4);
  AniFixture ani;
  ani.Frames = {CursorFile(16, 4)};
  ani.Rates = {4};
  ani.Title = "title";
  const std::pair<const char*, std::optional<Bytes>> containers[] = {
      {"existing container.ico", MakeContainer(ContainerType::Icon, {existing})},
      {"new container.ico", std::nullopt},
      {"existing animated cursor.ani", MakeAni(ani)}};
  fs::path source = folder_ / "source folder";
  fs::create_directory(source);
  std::vector<std::string> list = {"the added image.ico", "image.png", "image.bmp", "pointers.cur"};
  auto writeSources = [&] {
    WriteBytes(source / list[0], MakeOneImageFile(ContainerType::Icon, added));
    WriteBytes(source / list[1], MakeSoundPng(48, 48, 6));
    WriteBytes(source / list[2], MakeBmp({}));
    WriteBytes(source / list[3], MakeContainer(ContainerType::Cursor, {Dib(24, 1), Dib(16, 8)}));
  };
  for (const auto& [name, sample] : containers) {
    SCOPED_TRACE(name);
    bool exists = sample.has_value();
    fs::path container = folder_ / name;
    Bytes original = sample.value_or(Bytes());
    PackCall call(container, source, list, PK_PACK_MOVE_FILES, GetParam());
    if (exists) WriteBytes(container, original);
    writeSources();
    ASSERT_EQ(call(), 0);
    Bytes packed = ReadBytes(container);
    fs::remove(container);
    for (unsigned long k = 1;; ++k) {
      if (exists) WriteBytes(container, original);
      writeSources();
      FailAllocation(k);
      int result = Armed([&] { return call(); });
      bool moved = fs::is_empty(source);
      if (result == 0) {
        EXPECT_EQ(ReadBytes(container), packed) << k;
        EXPECT_TRUE(moved) << k;
      } else {
        EXPECT_EQ(result, E_EWRITE) << k;
        EXPECT_EQ(exists ? ReadBytes(container) == original : !fs::exists(container), true) << k;
        EXPECT_EQ(std::distance(fs::directory_iterator(source), fs::directory_iterator()), 4) << k;
      }
      std::vector<std::string> files = {source.filename().string()};
      if (exists || result == 0) files.insert(files.begin(), container.filename().string());
      ExpectNothingLeft(files, k);
      EXPECT_EQ(fs::is_empty(source), moved) << k;
      fs::remove(container);
      if (SweepDone(k)) {
        EXPECT_EQ(result, 0) << k;
        break;
      }
    }
  }
}

TEST_P(MemoryTest, CanYouHandleThisFile) {
  fs::path file = folder_ / "a rather long container name.ico";
  WriteBytes(file, MakeContainer(ContainerType::Icon, {Dib(16, 4)}));
  std::string narrowPath = NarrowPath(file);
  WideString widePath = WidePath(file);
  for (unsigned long k = 1;; ++k) {
    FailAllocation(k);
    int result = Armed([&] {
      return GetParam() == TextKind::Narrow ? CanYouHandleThisFile(narrowPath.data())
                                            : CanYouHandleThisFileW(widePath.data());
    });
    EXPECT_TRUE(result == 0 || result == 1) << k << ": " << result;
    ExpectNothingLeft({file.filename().string()}, k);
    if (SweepDone(k)) {
      EXPECT_EQ(result, 1) << k;
      break;
    }
  }
}

// A damaged header may announce the most images there can be: without the directory
// behind it, that must not cost an allocation of its size.
TEST_P(MemoryTest, AnnouncedImagesWithoutTheirDirectoryCostNothing) {
  Bytes head(kContainerHeadBytes);
  IconDirHeader{0, 1, 65535}.Store(head.data());
  StoreLe32(head.data() + 18, IconDirHeader::kBytes + 65535 * IconDirEntry::kBytes);
  // The head alone, and all of the directory but its last byte.
  for (size_t size : {head.size(), IconDirHeader::kBytes + 65535 * IconDirEntry::kBytes - 1}) {
    head.resize(size);
    ExpectRefusedCheaply(folder_ / "announces.ico", head);
  }
}

// Counts in a library's headers and tree that announce more than the file holds cost
// nothing before they are found out.
TEST_P(MemoryTest, AnnouncedSectionsAndEntriesCostNothing) {
  PeFixture pe =
      MakePe(IconGroupResources(ResourceKey::Number(1), MakeContainer(ContainerType::Icon, {Dib(16, 4)}), 1));
  const Bytes announcing[] = {PatchedBytes(pe.File, pe.PeHeader + 4 + 2, {0xFF, 0xFF}),
                              PatchedBytes(pe.File, pe.TreeAt + 12, {0xFF, 0xFF, 0xFF, 0xFF})};
  for (const Bytes& bytes : announcing) ExpectRefusedCheaply(folder_ / "announces.dll", bytes);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MemoryTest, ::testing::Values(TextKind::Narrow, TextKind::Wide),
                         [](const auto& info) { return std::string(KindName(info.param)); });

}  // namespace
}  // namespace zeb::test
