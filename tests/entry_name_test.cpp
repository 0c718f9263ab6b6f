#include "container/entry_name.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures.h"

namespace zeb::test {
namespace {

using platform::WideChar;

template <class CharT>
using String = std::basic_string<CharT>;

// Tables are written once for both kinds of text: '/' stands for this platform's folder
// separator and '%' for the other slash, which is plain text here.
template <class CharT>
String<CharT> Text(std::string_view ascii) {
  constexpr char kOtherSlash = platform::kSeparator == '/' ? '\\' : '/';
  String<CharT> out;
  for (char c : ascii) out += static_cast<CharT>(c == '/' ? platform::kSeparator : c == '%' ? kOtherSlash : c);
  return out;
}

std::string Utf8(TextView<char> text) { return std::string(text); }
std::string Utf8(TextView<WideChar> text) { return ToUtf8(WideString(text)); }

WideString Wide(const char16_t* text) { return WideString(text, text + std::char_traits<char16_t>::length(text)); }

// Runs `check` for narrow and for wide text.
template <class Check>
void ForBothKinds(Check check) {
  {
    SCOPED_TRACE("narrow");
    check(char());
  }
  {
    SCOPED_TRACE("wide");
    check(WideChar());
  }
}

auto CaseName = [](const auto& info) { return std::string(info.param.Name); };

struct PathCase {
  const char* Name;
  const char* Path;      // nullptr: no path
  const char* Expected;  // nullptr: none
};

class FileNamePartTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(FileNamePartTest, TakesTheTextAfterTheLastSeparator) {
  const PathCase& c = GetParam();
  ForBothKinds([&](auto ch) {
    using CharT = decltype(ch);
    String<CharT> path = c.Path ? Text<CharT>(c.Path) : String<CharT>();
    auto part = FileNamePart<CharT>(c.Path ? path.c_str() : nullptr);
    if (c.Expected == nullptr) {
      EXPECT_FALSE(part.has_value()) << Utf8(*part);
    } else {
      ASSERT_TRUE(part.has_value());
      EXPECT_EQ(Utf8(*part), Text<char>(c.Expected));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Paths, FileNamePartTest,
                         ::testing::Values(PathCase{"FullPath", "C:/art/app.ico", "app.ico"},
                                           PathCase{"NestedFolders", "/srv/a/b/c.ico", "c.ico"},
                                           PathCase{"TrailingSeparator", "C:/art/", ""},
                                           PathCase{"SecondCharacterIsSeparator", "a/app.ico", "app.ico"},
                                           PathCase{"TwoLeadingSeparators", "//app.ico", "app.ico"},
                                           PathCase{"NoSeparator", "app.ico", nullptr},
                                           PathCase{"OnlyTheFirstIsSeparator", "/app.ico", nullptr},
                                           PathCase{"OtherSlashIsText", "art%app.ico", nullptr},
                                           PathCase{"Empty", "", nullptr}, PathCase{"Null", nullptr, nullptr}),
                         CaseName);

struct LengthCase {
  const char* Name;
  size_t Length;
  bool Found;
};

class FileNamePartLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(FileNamePartLengthTest, RefusesPathsOver2048Characters) {
  const LengthCase& c = GetParam();
  std::string path = "C:/" + std::string(c.Length - 11, 'd') + "/app.ico";
  ASSERT_EQ(path.size(), c.Length);
  ForBothKinds([&](auto ch) {
    using CharT = decltype(ch);
    String<CharT> text = Text<CharT>(path);
    auto part = FileNamePart<CharT>(text.c_str());
    EXPECT_EQ(part.has_value(), c.Found);
    if (part) {
      EXPECT_EQ(Utf8(*part), "app.ico");
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Limits, FileNamePartLengthTest,
                         ::testing::Values(LengthCase{"Exactly2048", 2048, true}, LengthCase{"Over2048", 2049, false},
                                           LengthCase{"Over4096", 5000, false}),
                         CaseName);

struct StripCase {
  const char* Name;
  const char* Input;
  const char* Expected;
};

class StripExtensionTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(StripExtensionTest, DropsTheLastExtensionOnly) {
  const StripCase& c = GetParam();
  ForBothKinds([&](auto ch) {
    using CharT = decltype(ch);
    String<CharT> name = Text<CharT>(c.Input);
    EXPECT_EQ(Utf8(StripExtension<CharT>(name)), Text<char>(c.Expected));
  });
}

INSTANTIATE_TEST_SUITE_P(Names, StripExtensionTest,
                         ::testing::Values(StripCase{"Plain", "app.ico", "app"},
                                           StripCase{"TwoExtensions", "app.old.ico", "app.old"},
                                           StripCase{"NoExtension", "app", "app"},
                                           StripCase{"ExtensionOnly", ".ico", ""},
                                           StripCase{"HiddenWithExtension", ".hidden.ico", ".hidden"},
                                           StripCase{"TrailingDot", "app.", "app"}, StripCase{"Empty", "", ""},
                                           StripCase{"DotInFolderOnly", "art.d/app", "art.d/app"},
                                           StripCase{"EndsWithSeparator", "art.d/", "art.d/"},
                                           StripCase{"DotBeforeOtherSlash", "art.d%app", "art"}),
                         CaseName);

class EntryNameBaseTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(EntryNameBaseTest, IsTheFileNameWithoutFolderAndExtension) {
  const PathCase& c = GetParam();
  ForBothKinds([&](auto ch) {
    using CharT = decltype(ch);
    String<CharT> path = c.Path ? Text<CharT>(c.Path) : String<CharT>();
    EXPECT_EQ(Utf8(EntryNameBase<CharT>(c.Path ? path.c_str() : nullptr)), Text<char>(c.Expected));
  });
}

INSTANTIATE_TEST_SUITE_P(Paths, EntryNameBaseTest,
                         ::testing::Values(PathCase{"FullPath", "C:/art/app.ico", "app"},
                                           PathCase{"ExtensionOnlyInFolder", "C:/art/.ico", ""},
                                           PathCase{"DotInFolderNoneInName", "C:/art.d/app", "app"},
                                           PathCase{"TwoExtensions", "/srv/app.old.ico", "app.old"},
                                           // Without a folder part the whole path up to its last extension.
                                           PathCase{"NoSeparator", "app.ico", "app"},
                                           PathCase{"ExtensionOnly", ".ico", ""},
                                           PathCase{"OnlyTheFirstIsSeparator", "/app.ico", "/app"},
                                           PathCase{"OtherSlashIsText", "C:/art/x%app.ico", "x%app"},
                                           PathCase{"Null", nullptr, ""}),
                         CaseName);

TEST(EntryNameBaseLongPathTest, KeepsTheWholePathUpToItsLastExtension) {
  std::string folders = "C:/" + std::string(1500, 'd') + "/" + std::string(1000, 'e') + ".x/";
  ForBothKinds([&](auto ch) {
    using CharT = decltype(ch);
    String<CharT> withExtension = Text<CharT>(folders + "app.ico");
    EXPECT_EQ(Utf8(EntryNameBase<CharT>(withExtension.c_str())), Text<char>(folders + "app"));
    // The dot in a folder is no extension of the name.
    String<CharT> without = Text<CharT>(folders + "app");
    EXPECT_EQ(Utf8(EntryNameBase<CharT>(without.c_str())), Text<char>(folders + "app"));
  });
}

// The host's name fields: 259 narrow characters or 1023 wide units, then the NUL.
template <class CharT>
constexpr size_t kCapacity = sizeof(CharT) == 1 ? 260 : 1024;

// Composes into a buffer with guard characters behind the host's capacity.
template <class CharT>
String<CharT> Compose(const String<CharT>& base, const std::string& suffix) {
  constexpr size_t capacity = kCapacity<CharT>;
  String<CharT> buffer(capacity + 8, CharT(0x7E));
  size_t n = ComposeEntryName<CharT>(base, suffix, buffer.data(), capacity);
  EXPECT_LT(n, capacity);
  EXPECT_EQ(buffer[n], CharT(0));
  EXPECT_EQ(buffer.substr(capacity), String<CharT>(8, CharT(0x7E))) << "wrote past the host's field";
  return buffer.substr(0, n);
}

struct FitCase {
  const char* Name;
  int Excess;  // base + suffix length beyond what the field holds
};

class ComposeEntryNameFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(ComposeEntryNameFitTest, ShortensTheBaseAndKeepsTheSuffix) {
  const std::string suffix = "_256x256_32bit_0.png";
  ForBothKinds([&](auto ch) {
    using CharT = decltype(ch);
    constexpr size_t room = kCapacity<CharT> - 1;
    size_t baseLength = room - suffix.size() + GetParam().Excess;
    String<CharT> base = Text<CharT>(std::string(baseLength, 'b'));
    String<CharT> name = Compose(base, suffix);
    size_t kept = GetParam().Excess > 0 ? room - suffix.size() : baseLength;
    EXPECT_EQ(Utf8(name), std::string(kept, 'b') + suffix);
  });
}

INSTANTIATE_TEST_SUITE_P(Limits, ComposeEntryNameFitTest,
                         ::testing::Values(FitCase{"OneShort", -1}, FitCase{"Exactly", 0}, FitCase{"OneOver", 1},
                                           FitCase{"FarOver", 3000}),
                         CaseName);

TEST(ComposeEntryNameTest, EmptyBaseGivesTheSuffixAlone) {
  ForBothKinds([](auto ch) {
    using CharT = decltype(ch);
    EXPECT_EQ(Utf8(Compose(String<CharT>(), "_16x16_4bit.cur")), "_16x16_4bit.cur");
  });
}

// The base is text, then `Character` placed so that the cut falls `Into` units into it,
// then more text; the character is kept whole or dropped whole.
template <class CharT>
void CheckCut(const String<CharT>& character, size_t into, bool kept) {
  const std::string suffix = "_32x32_8bit.ico";
  constexpr size_t room = kCapacity<CharT> - 1;
  String<CharT> lead = Text<CharT>(std::string(room - suffix.size() - into, 'a'));
  String<CharT> name = Compose(lead + character + Text<CharT>("zz"), suffix);
  String<CharT> expected = lead + (kept ? character : String<CharT>()) + Text<CharT>(suffix);
  EXPECT_EQ(Utf8(name), Utf8(expected));
}

template <class CharT>
struct CutCase {
  const char* Name;
  const CharT* Character;
  size_t Into;
  bool Kept;
};

// Narrow text is UTF-8 off Windows only; there it is the ANSI code page.
#ifndef _WIN32
class NarrowCutTest : public ::testing::TestWithParam<CutCase<char>> {};

TEST_P(NarrowCutTest, NeverSplitsAUtf8Sequence) {
  CheckCut<char>(GetParam().Character, GetParam().Into, GetParam().Kept);
}

INSTANTIATE_TEST_SUITE_P(Characters, NarrowCutTest,
                         ::testing::Values(CutCase<char>{"TwoBytesBefore", "\xC2\xA9", 0, false},
                                           CutCase<char>{"TwoBytesInside", "\xC2\xA9", 1, false},
                                           CutCase<char>{"TwoBytesWhole", "\xC2\xA9", 2, true},
                                           CutCase<char>{"ThreeBytesAfterOne", "\xE2\x82\xAC", 1, false},
                                           CutCase<char>{"ThreeBytesAfterTwo", "\xE2\x82\xAC", 2, false},
                                           CutCase<char>{"ThreeBytesWhole", "\xE2\x82\xAC", 3, true},
                                           CutCase<char>{"FourBytesAfterOne", "\xF0\x9F\x98\x80", 1, false},
                                           CutCase<char>{"FourBytesAfterThree", "\xF0\x9F\x98\x80", 3, false},
                                           CutCase<char>{"FourBytesWhole", "\xF0\x9F\x98\x80", 4, true}),
                         CaseName);
#endif

class WideCutTest : public ::testing::TestWithParam<CutCase<char16_t>> {};

TEST_P(WideCutTest, NeverSplitsASurrogatePair) {
  CheckCut<WideChar>(Wide(GetParam().Character), GetParam().Into, GetParam().Kept);
}

// U+00A9 is one unit that looks like a UTF-8 continuation byte: no rule of narrow text
// may apply to it.
INSTANTIATE_TEST_SUITE_P(Characters, WideCutTest,
                         ::testing::Values(CutCase<char16_t>{"OneUnitBefore", u"\u00A9", 0, false},
                                           CutCase<char16_t>{"OneUnitWhole", u"\u00A9", 1, true},
                                           CutCase<char16_t>{"PairBefore", u"\U0001F600", 0, false},
                                           CutCase<char16_t>{"PairInside", u"\U0001F600", 1, false},
                                           CutCase<char16_t>{"PairWhole", u"\U0001F600", 2, true}),
                         CaseName);

}  // namespace
}  // namespace zeb::test

namespace zeb::test {
namespace {

struct FrameNameCase {
  const char* Name;
  uint32_t Frame;
  size_t Count;
  EntryKind Kind;
  const char* Suffix;
};

class FrameSuffixTest : public ::testing::TestWithParam<FrameNameCase> {};

TEST_P(FrameSuffixTest, IndexIsWideEnoughForTheCount) {
  const FrameNameCase& c = GetParam();
  ImageEntry e;
  e.Kind = c.Kind;
  e.Frame = c.Frame;
  EXPECT_EQ(std::string_view(FormatEntrySuffix(e, FrameDigits(c.Count))), c.Suffix);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameSuffixTest,
    ::testing::Values(FrameNameCase{"OneFrame", 0, 1, EntryKind::CursorFrame, "_frame_000.cur"},
                      FrameNameCase{"IconFrame", 7, 12, EntryKind::IconFrame, "_frame_007.ico"},
                      FrameNameCase{"Thousand", 999, 1000, EntryKind::CursorFrame, "_frame_999.cur"},
                      FrameNameCase{"OverAThousand", 5, 1001, EntryKind::CursorFrame, "_frame_0005.cur"},
                      FrameNameCase{"MostFrames", 65534, 65535, EntryKind::IconFrame, "_frame_65534.ico"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace zeb::test
