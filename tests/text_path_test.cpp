// Text and paths as hosts hand them over, through the exports and real files: characters
// beyond the Basic Multilingual Plane, the narrow code page, paths of several hundred
// characters, and entry names at the edge of the host's name fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "exports/exports.h"
#include "tests/fixtures.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;
using platform::WideChar;
using wcx::PK_EXTRACT;

const char kGrin[] = "\xF0\x9F\x98\x80";   // U+1F600: two UTF-16 units, four UTF-8 bytes
const char kLatin[] = "\xC3\xA9\xC3\xBC";  // "éü": one byte each in code page 1252

auto CaseName = [](const auto& info) { return std::string(info.param.Name); };

FixtureImage Icon(uint32_t size, uint16_t bits) { return {MakeDib(size, size, bits), IconDirBytes(size, size, bits)}; }

// A name as the host receives it: narrow text in its own form, wide text as UTF-8 (the
// driver's Header and ProgressLog give them so).
std::string AsReceived(const std::string& utf8, TextKind kind) {
  return kind == TextKind::Narrow ? NarrowPath(fs::u8path(utf8)) : utf8;
}

int CanHandle(const fs::path& path, TextKind kind) {
  if (kind == TextKind::Narrow) return CanYouHandleThisFile(NarrowPath(path).data());
  return CanYouHandleThisFileW(WidePath(path).data());
}

std::vector<std::string> ListedNames(const fs::path& container, TextKind kind) {
  std::vector<std::string> names;
  if (auto entries = ListEntries(container, kind)) {
    for (const Header& h : *entries) names.push_back(h.Name);
  }
  return names;
}

std::vector<std::string> FileNamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().u8string());
  std::sort(names.begin(), names.end());
  return names;
}

// A host's list of one name.
template <class Unit>
std::basic_string<Unit> ListOf(const std::basic_string<Unit>& name) {
  std::basic_string<Unit> list = name;
  list.push_back(0);
  list.push_back(0);
  return list;
}

#ifdef _WIN32
bool AnsiCodePageIs1252() {
  // The C runtime's user-default locale ends in the ANSI code page: "English_United States.1252".
  const char* name = std::setlocale(LC_CTYPE, "");
  std::string locale = name != nullptr ? name : "";
  std::setlocale(LC_CTYPE, "C");
  return locale.size() > 5 && locale.compare(locale.size() - 5, 5, ".1252") == 0;
}
#endif

struct TextCase {
  const char* Name;
  const char* Characters;  // UTF-8
  TextKind Kind;
};

// Narrow text is UTF-8 on Linux; on Windows it is the ANSI code page, which has no U+1F600.
const TextCase kTextCases[] = {
    {"WideBeyondBmp", kGrin, TextKind::Wide},
    {"WideLatin", kLatin, TextKind::Wide},
    {"NarrowLatin", kLatin, TextKind::Narrow},
#ifndef _WIN32
    {"NarrowBeyondBmp", kGrin, TextKind::Narrow},
#endif
};

class TextTest : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override {
#ifdef _WIN32
    if (GetParam().Kind == TextKind::Narrow && !AnsiCodePageIs1252())
      GTEST_SKIP() << "the narrow letters are those of code page 1252, Wine's default";
#endif
    InstallProgress();
  }
  TempFolder folder_;
};

// The characters stand in every folder and file name that the calls are given; each call
// reaches its files and hands the same text back to the host.
TEST_P(TextTest, EveryCallCarriesTheText) {
  const std::string c = GetParam().Characters;
  const TextKind kind = GetParam().Kind;
  fs::path home = folder_.Path() / fs::u8path("box" + c), sources = folder_.Path() / fs::u8path("in" + c),
           out = folder_.Path() / fs::u8path("out" + c);
  for (const fs::path& f : {home, sources, out}) fs::create_directory(f);
  const std::string base = c + "art" + c;
  fs::path container = home / fs::u8path(base + ".ico");
  FixtureImage small = Icon(16, 4), large = Icon(32, 8), added = Icon(48, 24);
  WriteBytes(container, MakeContainer(ContainerType::Icon, {small, large}));
  const std::string addedName = c + "added.ico";
  WriteBytes(sources / fs::u8path(addedName), MakeOneImageFile(ContainerType::Icon, added));

  EXPECT_EQ(CanHandle(container, kind), 1);
  fs::path extracted = out / fs::u8path(base + "_16x16_4bit.ico");
  {
    OpenedArchive archive(container, kind);
    ASSERT_TRUE(archive.IsOpen()) << archive.OpenResult();
    std::optional<Header> first = archive.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Name, AsReceived(base + "_16x16_4bit.ico", kind));
    ASSERT_EQ(archive.Process(PK_EXTRACT, extracted), 0);
    ASSERT_FALSE(Progress().Calls.empty());
    EXPECT_EQ(Progress().Calls[0].first, AsReceived(extracted.u8string(), kind)) << "the callback's name";
  }
  EXPECT_EQ(ReadBytes(extracted), MakeOneImageFile(ContainerType::Icon, small));

  EXPECT_EQ(PackCall(container, sources, {addedName}, 0, kind)(), 0);
  fs::path made = out / fs::u8path(c + "made" + c + ".cur");
  EXPECT_EQ(PackCall(made, sources, {addedName}, 0, kind)(), 0);
  EXPECT_EQ(DeleteCall(container, {base + "_32x32_8bit.ico"}, kind)(), 0);

  EXPECT_EQ(ListedNames(container, kind), (std::vector<std::string>{AsReceived(base + "_16x16_4bit.ico", kind),
                                                                    AsReceived(base + "_48x48_24bit.ico", kind)}));
  EXPECT_EQ(ListedNames(made, kind), std::vector<std::string>{AsReceived(c + "made" + c + "_48x48_24bit.cur", kind)});
  EXPECT_EQ(FileNamesIn(home), std::vector<std::string>{base + ".ico"}) << "no temporary file may remain";
  EXPECT_EQ(FileNamesIn(out), (std::vector<std::string>{base + "_16x16_4bit.ico", c + "made" + c + ".cur"}));
}

INSTANTIATE_TEST_SUITE_P(Characters, TextTest, ::testing::ValuesIn(kTextCases), CaseName);

#ifndef _WIN32
// A lone surrogate has no UTF-8 form, so no file on Linux can carry it: every call that
// gets one refuses it with its code and changes nothing.
TEST(TextWithoutAFormTest, EachCallRefusesItWithItsCode) {
  TempFolder folder;
  InstallProgress();
  fs::path container = folder / "art.ico";
  Bytes original = MakeContainer(ContainerType::Icon, {Icon(16, 4), Icon(32, 8)});
  WriteBytes(container, original);
  WriteBytes(folder / "added.ico", MakeOneImageFile(ContainerType::Icon, Icon(48, 24)));
  const WideChar lone[] = {0xD83D, 0};
  WideString bad = WidePath(folder / "x") + lone, list = ListOf(WideString(lone));

  wcx::tOpenArchiveDataW open{};
  open.ArcName = bad.data();
  EXPECT_EQ(OpenArchiveW(&open), nullptr);
  EXPECT_EQ(open.OpenResult, wcx::E_EOPEN);
  EXPECT_EQ(CanYouHandleThisFileW(bad.data()), 0);
  EXPECT_EQ(DeleteFilesW(bad.data(), list.data()), wcx::E_EOPEN);
  WideString folderText = WidePath(folder.Path()) + WideChar('/'), added = ListOf(WidePath("added.ico"));
  EXPECT_EQ(PackFilesW(bad.data(), nullptr, folderText.data(), added.data(), 0), wcx::E_EOPEN);

  WideString path = WidePath(container);
  EXPECT_EQ(PackFilesW(path.data(), nullptr, folderText.data(), list.data(), 0), wcx::E_NO_FILES);
  {
    OpenedArchive archive(container, TextKind::Wide);
    ASSERT_TRUE(archive.Next());
    EXPECT_EQ(ProcessFileW(archive.Handle(), PK_EXTRACT, nullptr, bad.data()), wcx::E_ECREATE);
  }
  EXPECT_EQ(ReadBytes(container), original);
  EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"added.ico", "art.ico"}));
}
#endif

constexpr size_t kNoPair = size_t(-1);

// A folder below `root` whose path is exactly `units` UTF-16 units long, made of
// components of at most 200 units (file systems take 255); with `pairAt`, U+1F600 starts
// at that unit of the path.
fs::path DeepFolder(const fs::path& root, size_t units, size_t pairAt = kNoPair) {
  WideString path = WidePath(root);
  size_t inComponent = 200;
  while (path.size() < units) {
    bool pairHere = path.size() == pairAt;
    if (inComponent >= 200 && !pairHere && units - path.size() >= 2) {
      path += WideChar(platform::kSeparator);
      inComponent = 0;
    } else if (pairHere) {
      path += WideChar(0xD83D);
      path += WideChar(0xDE00);
      inComponent += 2;
    } else {
      path += WideChar('d');
      ++inComponent;
    }
  }
  return fs::path(path);
}

// Removes the folders from `deepest` up to `root` (exclusive). std::filesystem can remove
// a long path but, on Windows, not walk one, so files must be removed by name first; a
// folder that does not go still holds a file nobody named.
void RemoveFolders(const fs::path& deepest, const fs::path& root) {
  for (fs::path p = deepest; p != root && p.has_relative_path(); p = p.parent_path()) {
    std::error_code error;
    EXPECT_TRUE(fs::remove(p, error)) << "not empty or not removable: " << p.u8string().size() << " bytes of path, "
                                      << error.message();
  }
}

struct LongCase {
  const char* Name;
  size_t Units;  // of the container's path
  TextKind Kind;
};

class LongPathTest : public ::testing::TestWithParam<LongCase> {
 protected:
  void SetUp() override { InstallProgress(); }
  TempFolder folder_;
};

// Far beyond MAX_PATH: on Windows the layer must hand such paths over in the \\?\ form.
TEST_P(LongPathTest, EveryCallReachesItsFiles) {
  const TextKind kind = GetParam().Kind;
  const std::string name = "art.ico";
  fs::path deep = DeepFolder(folder_.Path(), GetParam().Units - name.size() - 1);
  fs::create_directories(deep);
  fs::path container = deep / name;
  ASSERT_EQ(WidePath(container).size(), GetParam().Units);
  FixtureImage small = Icon(16, 4), large = Icon(32, 8), added = Icon(48, 24);
  WriteBytes(container, MakeContainer(ContainerType::Icon, {small, large}));
  WriteBytes(deep / "added.ico", MakeOneImageFile(ContainerType::Icon, added));

  EXPECT_EQ(CanHandle(container, kind), 1);
  {
    OpenedArchive archive(container, kind);
    ASSERT_TRUE(archive.IsOpen()) << archive.OpenResult();
    while (std::optional<Header> h = archive.Next()) ASSERT_EQ(archive.Process(PK_EXTRACT, deep / h->Name), 0);
  }
  EXPECT_EQ(ReadBytes(deep / "art_16x16_4bit.ico"), MakeOneImageFile(ContainerType::Icon, small));
  EXPECT_EQ(ReadBytes(deep / "art_32x32_8bit.ico"), MakeOneImageFile(ContainerType::Icon, large));

  EXPECT_EQ(PackCall(container, deep, {"added.ico"}, 0, kind)(), 0);
  EXPECT_EQ(PackCall(deep / "made.ico", deep, {"added.ico"}, wcx::PK_PACK_MOVE_FILES, kind)(), 0);
  EXPECT_EQ(DeleteCall(container, {"art_32x32_8bit.ico"}, kind)(), 0);
  EXPECT_EQ(ListedNames(container, kind), (std::vector<std::string>{"art_16x16_4bit.ico", "art_48x48_24bit.ico"}));
  EXPECT_EQ(ListedNames(deep / "made.ico", kind), std::vector<std::string>{"made_48x48_24bit.ico"});
  EXPECT_FALSE(fs::exists(deep / "added.ico")) << "the packed file was to be moved";

  for (const char* made : {"art.ico", "made.ico", "art_16x16_4bit.ico", "art_32x32_8bit.ico"})
    EXPECT_TRUE(fs::remove(deep / made)) << made;
  RemoveFolders(deep, folder_.Path());
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, LongPathTest,
    ::testing::Values(LongCase{"Narrow300", 300, TextKind::Narrow}, LongCase{"Wide300", 300, TextKind::Wide},
                      LongCase{"Narrow500", 500, TextKind::Narrow}, LongCase{"Wide500", 500, TextKind::Wide},
                      LongCase{"Narrow700", 700, TextKind::Narrow}, LongCase{"Wide700", 700, TextKind::Wide}),
    CaseName);

// The system takes "." and ".." in any path; the \\?\ form that long paths need on
// Windows takes them only once they are resolved.
TEST_P(LongPathTest, DotFoldersAreResolved) {
  const TextKind kind = GetParam().Kind;
  fs::path deep = DeepFolder(folder_.Path(), GetParam().Units - 17);
  fs::create_directories(deep / "sub");
  fs::path spelled = deep / "." / "sub" / ".." / "art.ico";
  ASSERT_EQ(WidePath(spelled).size(), GetParam().Units);
  WriteBytes(deep / "art.ico", MakeContainer(ContainerType::Icon, {Icon(16, 4), Icon(32, 8)}));
  WriteBytes(deep / "added.ico", MakeOneImageFile(ContainerType::Icon, Icon(48, 24)));

  EXPECT_EQ(CanHandle(spelled, kind), 1);
  {
    OpenedArchive archive(spelled, kind);
    ASSERT_TRUE(archive.IsOpen()) << archive.OpenResult();
    ASSERT_TRUE(archive.Next());
    EXPECT_EQ(archive.Process(PK_EXTRACT, deep / "sub" / ".." / "out.ico"), 0);
  }
  EXPECT_EQ(PackCall(spelled, deep / "sub" / "..", {"added.ico"}, 0, kind)(), 0);
  EXPECT_EQ(DeleteCall(spelled, {"art_32x32_8bit.ico"}, kind)(), 0);
  EXPECT_EQ(ListedNames(deep / "art.ico", kind),
            (std::vector<std::string>{"art_16x16_4bit.ico", "art_48x48_24bit.ico"}));

  for (const char* made : {"art.ico", "added.ico", "out.ico"}) EXPECT_TRUE(fs::remove(deep / made)) << made;
  EXPECT_TRUE(fs::remove(deep / "sub"));
  RemoveFolders(deep, folder_.Path());
}

// What a header call wrote into FileName of a record filled with 0xA5 beforehand.
template <class Unit>
struct Received {
  int Code = -1;
  std::basic_string<Unit> Name;  // the units before the terminator
  bool Terminated = false;
  bool RestUntouched = false;  // nothing written behind the terminator
};

template <class Record>
auto Receive(int(WCX_API* read)(wcx::Handle, Record*), wcx::Handle archive) {
  using Unit = std::remove_extent_t<decltype(Record::FileName)>;
  constexpr size_t capacity = std::extent_v<decltype(Record::FileName)>;
  auto record = std::make_unique<Record>();
  std::memset(record.get(), 0xA5, sizeof(Record));
  Received<Unit> got;
  got.Code = read(archive, record.get());
  const Unit* field = record->FileName;
  size_t n = 0;
  while (n < capacity && field[n] != 0) ++n;
  got.Name.assign(field, n);
  got.Terminated = n < capacity;
  Unit fill;
  std::memset(&fill, 0xA5, sizeof fill);
  got.RestUntouched =
      std::all_of(field + std::min(n + 1, capacity), field + capacity, [&](Unit u) { return u == fill; });
  return got;
}

const std::string kSmallSuffix = "_16x16_4bit.ico";  // 15 characters, as is "_32x32_8bit.ico"

struct NarrowLimitCase {
  const char* Name;
  std::string Base;    // UTF-8
  std::string Listed;  // the narrow name the host receives, UTF-8
};

// The narrow field holds 259 characters and the NUL; ReadHeaderEx's 1024 make no
// difference, since the host sizes its narrow names by the smaller one.
std::vector<NarrowLimitCase> NarrowLimitCases() {
  std::string exact(259 - kSmallSuffix.size(), 'n');
  std::vector<NarrowLimitCase> cases = {
      {"Exactly259", exact, exact + kSmallSuffix},
      {"OneBeyond", exact + "m", exact + kSmallSuffix},
  };
  std::string lead(exact.size() - 1, 'n');
#ifdef _WIN32
  // One byte in code page 1252: the name fits exactly.
  if (AnsiCodePageIs1252()) cases.push_back({"LetterAtTheEdge", lead + "\xC3\xA9", lead + "\xC3\xA9" + kSmallSuffix});
#else
  // Two bytes in UTF-8, the second beyond the edge: the letter goes whole.
  cases.push_back({"LetterAtTheEdge", lead + "\xC3\xA9", lead + kSmallSuffix});
#endif
  return cases;
}

class NarrowLimitTest : public ::testing::TestWithParam<NarrowLimitCase> {
 protected:
  TempFolder folder_;
};

// What ReadHeader and ReadHeaderEx write, and that the name so received deletes its entry;
// the wide listing keeps the whole name.
TEST_P(NarrowLimitTest, BaseIsShortenedAndSuffixKept) {
  const NarrowLimitCase& c = GetParam();
  fs::path container = folder_.Path() / fs::u8path(c.Base + ".ico");
  WriteBytes(container, MakeContainer(ContainerType::Icon, {Icon(16, 4), Icon(32, 8)}));
  const std::string listed = NarrowPath(fs::u8path(c.Listed));
  ASSERT_LE(listed.size(), 259u);
  std::string narrowPath = NarrowPath(container);

  std::string received;
  for (bool ex : {false, true}) {
    SCOPED_TRACE(ex ? "ReadHeaderEx" : "ReadHeader");
    wcx::tOpenArchiveData open{};
    open.ArcName = narrowPath.data();
    open.OpenMode = wcx::PK_OM_LIST;
    wcx::Handle archive = OpenArchive(&open);
    ASSERT_NE(archive, nullptr) << open.OpenResult;
    Received<char> got = ex ? Receive(ReadHeaderEx, archive) : Receive(ReadHeader, archive);
    CloseArchive(archive);
    EXPECT_EQ(got.Code, 0);
    EXPECT_EQ(got.Name, listed);
    EXPECT_TRUE(got.Terminated && got.RestUntouched);
    received = got.Name;
  }
  {
    WideString widePath = WidePath(container);
    wcx::tOpenArchiveDataW open{};
    open.ArcName = widePath.data();
    open.OpenMode = wcx::PK_OM_LIST;
    wcx::Handle archive = OpenArchiveW(&open);
    ASSERT_NE(archive, nullptr) << open.OpenResult;
    Received<WideChar> got = Receive(ReadHeaderExW, archive);
    CloseArchive(archive);
    EXPECT_EQ(ToUtf8(got.Name), c.Base + kSmallSuffix);
  }

  std::string list = ListOf(received);
  ASSERT_EQ(DeleteFiles(narrowPath.data(), list.data()), 0);
  EXPECT_EQ(ListedNames(container, TextKind::Wide), std::vector<std::string>{c.Base + "_32x32_8bit.ico"});
  EXPECT_EQ(folder_.FileNames().size(), 1u) << "no temporary file may remain";
}

INSTANTIATE_TEST_SUITE_P(Names, NarrowLimitTest, ::testing::ValuesIn(NarrowLimitCases()), CaseName);

struct WideLimitCase {
  const char* Name;
  size_t PairAt;  // where U+1F600 starts in the path, or kNoPair
  size_t Kept;    // units of the path that the name keeps
};

class WideLimitTest : public ::testing::TestWithParam<WideLimitCase> {
 protected:
  TempFolder folder_;
};

// A single component can't reach the wide field's 1023 units. A path of over 2048 units has
// no file-name part the plug-in takes, so its whole path is the base: the names then fill
// the field to the last unit, or stop one short rather than split a surrogate pair.
TEST_P(WideLimitTest, BaseIsShortenedAndSuffixKept) {
  const WideLimitCase& c = GetParam();
  fs::path deep = DeepFolder(folder_.Path(), 2100, c.PairAt);
  fs::create_directories(deep);
  fs::path container = deep / "z.ico";
  WriteBytes(container, MakeContainer(ContainerType::Icon, {Icon(16, 4), Icon(32, 8)}));
  WideString widePath = WidePath(container);
  WideString suffix = WidePath(fs::u8path(kSmallSuffix));

  wcx::tOpenArchiveDataW open{};
  open.ArcName = widePath.data();
  open.OpenMode = wcx::PK_OM_LIST;
  wcx::Handle archive = OpenArchiveW(&open);
  ASSERT_NE(archive, nullptr) << open.OpenResult;
  Received<WideChar> got = Receive(ReadHeaderExW, archive);
  CloseArchive(archive);
  EXPECT_EQ(got.Code, 0);
  EXPECT_EQ(got.Name.size(), c.Kept + suffix.size());
  EXPECT_TRUE(got.Name == widePath.substr(0, c.Kept) + suffix) << "the path's first units, then the whole suffix";
  EXPECT_TRUE(got.Terminated && got.RestUntouched);

  WideString list = ListOf(got.Name);
  ASSERT_EQ(DeleteFilesW(widePath.data(), list.data()), 0);
  std::optional<std::vector<Header>> left = ListEntries(container, TextKind::Wide);
  ASSERT_TRUE(left);
  ASSERT_EQ(left->size(), 1u);
  EXPECT_EQ(left->front().Name.substr(left->front().Name.size() - 15), "_32x32_8bit.ico");

  EXPECT_TRUE(fs::remove(container));
  RemoveFolders(deep, folder_.Path());
}

INSTANTIATE_TEST_SUITE_P(Names, WideLimitTest,
                         ::testing::Values(WideLimitCase{"FillsTheField", kNoPair, 1023 - 15},
                                           WideLimitCase{"PairAtTheEdge", 1023 - 15 - 1, 1023 - 15 - 1}),
                         CaseName);

}  // namespace
}  // namespace zeb::test
