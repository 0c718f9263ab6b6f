// Several containers open at once in one thread: each handle lists, extracts, reports and
// closes only its own container, and a handle that is not open is refused without a file
// being touched.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "exports/exports.h"
#include "platform/fault_switch.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
using platform::faults::OpenFiles;
using wcx::E_BAD_ARCHIVE;
using wcx::E_ECLOSE;
using wcx::PK_EXTRACT;

// Image data unlike any other fixture's, so that bytes taken from the wrong container or
// from the wrong offset show.
FixtureImage Marked(FixtureImage image, uint8_t mark) {
  for (size_t i = 40; i < image.Data.size(); ++i) image.Data[i] = uint8_t(mark + i * 7);
  return image;
}

struct Container {
  std::string FileName;
  ContainerType Type;
  std::vector<FixtureImage> Images;
};

const Container kContainers[] = {
    {"app.ico",
     ContainerType::Icon,
     {Marked({MakeDib(16, 16, 4), IconDirBytes(16, 16, 4)}, 1),
      Marked({MakeDib(32, 32, 8), IconDirBytes(32, 32, 8)}, 2),
      Marked({MakePng(256, 256, 6, 400), IconDirBytes(0, 0, 32)}, 3)}},
    {"arrow.cur",
     ContainerType::Cursor,
     {Marked({MakeDib(32, 32, 1), CursorDirBytes(32, 32, 4, 5)}, 4),
      Marked({MakeDib(48, 48, 32), CursorDirBytes(48, 48, 6, 7)}, 5)}},
    {"tool.ico", ContainerType::Icon, {Marked({MakeDib(24, 24, 24), IconDirBytes(24, 24, 24)}, 6)}},
};

using Extracted = std::map<std::string, Bytes>;

// One container's listing and files as it gives them when it is the only one open.
struct Alone {
  std::vector<Header> Headers;
  Extracted Files;
};

class HandlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallProgress();
    for (const Container& c : kContainers) {
      fs::path path = folder_ / c.FileName;
      WriteBytes(path, MakeContainer(c.Type, c.Images));
      for (TextKind kind : {TextKind::Narrow, TextKind::Wide}) {
        Alone& alone = alone_[{c.FileName, kind}];
        OpenedArchive archive(path, kind);
        ASSERT_TRUE(archive.IsOpen());
        fs::path out = folder_ / "alone" / (c.FileName + KindName(kind));
        fs::create_directories(out);
        while (std::optional<Header> h = archive.Next()) {
          ASSERT_EQ(archive.Process(PK_EXTRACT, out / h->Name), 0);
          alone.Files[h->Name] = ReadBytes(out / h->Name);
          alone.Headers.push_back(*h);
        }
      }
    }
  }

  TempFolder folder_;
  std::map<std::pair<std::string, TextKind>, Alone> alone_;
};

struct Opened {
  size_t Container;
  TextKind Kind;
};

struct Interleaving {
  const char* Name;
  std::vector<Opened> Open;
  std::vector<size_t> CloseOrder;  // indices into Open; the first closes halfway through
};

void PrintTo(const Interleaving& c, std::ostream* os) { *os << c.Name; }

class InterleavingTest : public HandlesTest, public ::testing::WithParamInterface<Interleaving> {};

// Every open handle is served in turn, one header and one extraction at a time; the first
// to close goes while the others still have entries to hand out.
TEST_P(InterleavingTest, EachHandleListsAndExtractsItsOwnContainer) {
  const Interleaving& c = GetParam();
  int openBefore = OpenFiles();
  std::vector<std::unique_ptr<OpenedArchive>> archives;
  for (const Opened& o : c.Open) {
    archives.push_back(std::make_unique<OpenedArchive>(folder_ / kContainers[o.Container].FileName, o.Kind));
    ASSERT_TRUE(archives.back()->IsOpen());
  }
  std::vector<std::vector<Header>> listed(c.Open.size());
  std::vector<Extracted> files(c.Open.size());
  std::vector<bool> open(c.Open.size(), true);
  bool closedOne = false;
  for (bool any = true; any;) {
    any = false;
    for (size_t i = 0; i < archives.size(); ++i) {
      if (!open[i]) continue;
      std::optional<Header> h = archives[i]->Next();
      if (!h) continue;
      any = true;
      fs::path out = folder_ / ("out" + std::to_string(i));
      fs::create_directories(out);
      ASSERT_EQ(archives[i]->Process(PK_EXTRACT, out / h->Name), 0) << h->Name;
      files[i][h->Name] = ReadBytes(out / h->Name);
      listed[i].push_back(*h);
    }
    if (!closedOne) {
      size_t first = c.CloseOrder.front();
      EXPECT_EQ(archives[first]->Close(), 0);
      open[first] = false;
      closedOne = true;
    }
  }
  for (size_t i : c.CloseOrder) EXPECT_EQ(archives[i]->Close(), 0);
  EXPECT_EQ(OpenFiles(), openBefore);

  for (size_t i = 0; i < c.Open.size(); ++i) {
    const Alone& alone = alone_.at({kContainers[c.Open[i].Container].FileName, c.Open[i].Kind});
    bool closedEarly = i == c.CloseOrder.front();
    size_t want = closedEarly ? 1 : alone.Headers.size();
    ASSERT_EQ(listed[i].size(), want) << "handle " << i;
    for (size_t k = 0; k < want; ++k) {
      const Header& got = listed[i][k];
      EXPECT_EQ(got.Name, alone.Headers[k].Name);
      EXPECT_EQ(got.PackSize, alone.Headers[k].PackSize);
      EXPECT_EQ(got.UnpSize, alone.Headers[k].UnpSize);
      EXPECT_EQ(files[i][got.Name], alone.Files.at(got.Name)) << got.Name << " is not byte for byte as alone";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterleavingTest,
    ::testing::Values(
        Interleaving{"IconAndCursorWideFirstClosesFirst", {{0, TextKind::Wide}, {1, TextKind::Wide}}, {0, 1}},
        Interleaving{"IconAndCursorWideSecondClosesFirst", {{0, TextKind::Wide}, {1, TextKind::Wide}}, {1, 0}},
        Interleaving{"NarrowAndWideMixed", {{1, TextKind::Narrow}, {0, TextKind::Wide}}, {1, 0}},
        Interleaving{"OneFileTwiceBothKinds", {{0, TextKind::Narrow}, {0, TextKind::Wide}}, {0, 1}},
        Interleaving{"ThreeContainers", {{0, TextKind::Wide}, {2, TextKind::Narrow}, {1, TextKind::Wide}}, {2, 0, 1}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Handles that no open returned, or that are closed: every entry point that takes one
// refuses it, and no file is opened, written or closed.
TEST_F(HandlesTest, RefusesHandlesThatAreNotOpen) {
  OpenedArchive closed(folder_ / kContainers[0].FileName, TextKind::Wide);
  ASSERT_TRUE(closed.IsOpen());
  wcx::Handle stale = closed.Handle();
  ASSERT_EQ(closed.Close(), 0);
  // A file opened meanwhile by someone else must survive a second close of the stale handle.
  OpenedArchive other(folder_ / kContainers[1].FileName, TextKind::Wide);
  ASSERT_TRUE(other.IsOpen());

  int local = 0;
  const std::pair<const char*, wcx::Handle> kHandles[] = {
      {"closed", stale},
      {"null", nullptr},
      {"minus one", reinterpret_cast<wcx::Handle>(intptr_t(-1))},
      {"foreign pointer", &local},
  };
  fs::path target = folder_ / "never.ico";
  std::string narrowTarget = NarrowPath(target);
  WideString wideTarget = WidePath(target);
  int openBefore = OpenFiles();
  for (const auto& [name, handle] : kHandles) {
    SCOPED_TRACE(name);
    wcx::tHeaderData plain{};
    auto ex = std::make_unique<wcx::tHeaderDataEx>();
    auto exW = std::make_unique<wcx::tHeaderDataExW>();
    EXPECT_EQ(ReadHeader(handle, &plain), E_BAD_ARCHIVE);
    EXPECT_EQ(ReadHeaderEx(handle, ex.get()), E_BAD_ARCHIVE);
    EXPECT_EQ(ReadHeaderExW(handle, exW.get()), E_BAD_ARCHIVE);
    EXPECT_EQ(ProcessFile(handle, PK_EXTRACT, nullptr, narrowTarget.data()), E_BAD_ARCHIVE);
    EXPECT_EQ(ProcessFileW(handle, PK_EXTRACT, nullptr, wideTarget.data()), E_BAD_ARCHIVE);
    EXPECT_EQ(CloseArchive(handle), E_ECLOSE);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(OpenFiles(), openBefore);
  }
  ASSERT_TRUE(other.Next()) << "the container opened after the close still lists";
}

// Each handle's callback hears of its own extraction only.
int WCX_API CountA(platform::WideChar*, int);
int WCX_API CountB(platform::WideChar*, int);
std::vector<std::string> heardA, heardB;
int WCX_API CountA(platform::WideChar* name, int) {
  heardA.push_back(ToUtf8(name));
  return 1;
}
int WCX_API CountB(platform::WideChar* name, int) {
  heardB.push_back(ToUtf8(name));
  return 1;
}

TEST_F(HandlesTest, CallbacksBelongToTheirHandles) {
  heardA.clear();
  heardB.clear();
  Progress().Calls.clear();
  OpenedArchive a(folder_ / kContainers[0].FileName, TextKind::Wide);
  OpenedArchive b(folder_ / kContainers[1].FileName, TextKind::Wide);
  SetProcessDataProcW(a.Handle(), CountA);
  SetProcessDataProcW(b.Handle(), CountB);
  ASSERT_TRUE(a.Next() && b.Next());
  fs::path outA = folder_ / "a.ico", outB = folder_ / "b.cur";
  ASSERT_EQ(a.Process(PK_EXTRACT, outA), 0);
  ASSERT_EQ(b.Process(PK_EXTRACT, outB), 0);
  ASSERT_FALSE(heardA.empty());
  ASSERT_FALSE(heardB.empty());
  for (const std::string& name : heardA) EXPECT_EQ(fs::u8path(name), outA);
  for (const std::string& name : heardB) EXPECT_EQ(fs::u8path(name), outB);
  EXPECT_TRUE(Progress().Calls.empty()) << "the callback set without a handle heard an extraction";
}

}  // namespace
}  // namespace zeb::test
