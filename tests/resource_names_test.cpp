// The names of a library's groups: labels from numbers and names, languages where a name
// has several, numbered twins where labels meet case aside, and characters that file
// names do not take.
#include "container/resource_names.h"

#include <gtest/gtest.h>

#include "tests/fixtures.h"

namespace zeb::test {
namespace {

using platform::WideChar;

auto CaseName = [](const auto& info) { return std::string(info.param.Name); };

struct Group {
  GroupKind Kind;
  std::u16string Name;  // empty: the number
  uint16_t Id;
  uint16_t Language;
};

struct Expected {
  const char* Stem;       // UTF-8, '/' for the folder separator
  const char* ImageStem;  // "" for none
};

struct NamesCase {
  const char* Name;
  std::vector<Group> Groups;
  std::vector<Expected> Names;
};

void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.Name; }

std::vector<ResourceGroup> GroupsOf(const std::vector<Group>& list) {
  std::vector<ResourceGroup> groups;
  for (const Group& g : list) {
    ResourceGroup group;
    group.Kind = g.Kind;
    group.Name.Named = !g.Name.empty();
    group.Name.Id = g.Id;
    group.Name.Text = g.Name;
    group.Language = g.Language;
    groups.push_back(group);
  }
  return groups;
}

// The expected UTF-8 text in the host's text of that kind, '/' made this system's separator.
template <class CharT>
std::basic_string<CharT> HostText(std::string utf8) {
  for (char& c : utf8) {
    if (c == '/') c = platform::kSeparator;
  }
  std::filesystem::path path = std::filesystem::u8path(utf8);
  if constexpr (sizeof(CharT) == 1) {
    return NarrowPath(path);
  } else {
    return WidePath(path);
  }
}

class ResourceNamesTest : public ::testing::TestWithParam<NamesCase> {};

template <class CharT>
void CheckNames(const NamesCase& c) {
  std::basic_string<CharT> base = HostText<CharT>("app");
  std::vector<GroupNames<CharT>> names = NameGroups<CharT>(GroupsOf(c.Groups), base);
  ASSERT_EQ(names.size(), c.Names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(names[i].Stem, HostText<CharT>(c.Names[i].Stem));
    EXPECT_EQ(names[i].ImageStem, HostText<CharT>(c.Names[i].ImageStem));
  }
}

TEST_P(ResourceNamesTest, NamesEachGroupOnce) {
  {
    SCOPED_TRACE("narrow");
    CheckNames<char>(GetParam());
  }
  {
    SCOPED_TRACE("wide");
    CheckNames<WideChar>(GetParam());
  }
}

constexpr GroupKind kIcon = GroupKind::Icon, kCursor = GroupKind::Cursor, kAnimated = GroupKind::Animated;

const NamesCase kNames[] = {
    {"NumbersAndNames",
     {{kIcon, u"", 1, 1033}, {kIcon, u"MAIN", 0, 1033}, {kCursor, u"", 1, 1033}, {kAnimated, u"BUSY", 0, 0}},
     {{"app_1", "images/icon 1/app_1"},
      {"app_MAIN", "images/icon MAIN/app_MAIN"},
      {"app_1", "images/cursor 1/app_1"},
      {"app_BUSY", ""}}},
    {"LanguagesWhereANameHasSeveral",
     {{kIcon, u"", 1, 1033}, {kIcon, u"", 1, 1031}, {kIcon, u"", 2, 1033}, {kCursor, u"", 1, 1031}},
     {{"app_1-1033", "images/icon 1-1033/app_1-1033"},
      {"app_1-1031", "images/icon 1-1031/app_1-1031"},
      {"app_2", "images/icon 2/app_2"},
      {"app_1", "images/cursor 1/app_1"}}},
    {"LabelsThatMeetCaseAside",
     {{kIcon, u"a", 0, 0}, {kIcon, u"A", 0, 0}, {kIcon, u"a~2", 0, 0}, {kCursor, u"A", 0, 0}},
     {{"app_a", "images/icon a/app_a"},
      {"app_A~2", "images/icon A~2/app_A~2"},
      {"app_a~2~2", "images/icon a~2~2/app_a~2~2"},
      {"app_A", "images/cursor A/app_A"}}},
    {"OneNameAndLanguageTwice",
     {{kAnimated, u"", 5, 1033}, {kAnimated, u"", 5, 1033}, {kAnimated, u"", 5, 1033}},
     {{"app_5", ""}, {"app_5~2", ""}, {"app_5~3", ""}}},
    {"ControlCharactersAndLoneSurrogates",
     {{kIcon, u"a/b", 0, 0}, {kIcon, u"x\ty\x7F\x85", 0, 0}, {kIcon, u"\xD800z\xDC00", 0, 0}},
     {{"app_a_b", "images/icon a_b/app_a_b"},
      {"app_x_y__", "images/icon x_y__/app_x_y__"},
      {"app__z_", "images/icon _z_/app__z_"}}},
#ifdef _WIN32
    {"CharactersWindowsFileNamesRefuse",
     {{kIcon, u"<a>:\"b\\c|?*", 0, 0}},
     {{"app__a___b_c___", "images/icon _a___b_c___/app__a___b_c___"}}},
#else
    {"CharactersOnlyWindowsFileNamesRefuse",
     {{kIcon, u"<a>:\"b\\c|?*", 0, 0}},
     {{"app_<a>:\"b\\c|?*", "images/icon <a>:\"b\\c|?*/app_<a>:\"b\\c|?*"}}},
#endif
    {"NonAsciiName", {{kIcon, u"Caf\u00E9", 0, 0}}, {{"app_Caf\xC3\xA9", "images/icon Caf\xC3\xA9/app_Caf\xC3\xA9"}}},
};

INSTANTIATE_TEST_SUITE_P(Groups, ResourceNamesTest, ::testing::ValuesIn(kNames), CaseName);

// Narrow text on Windows has '_' for a character the ANSI code page lacks.
TEST(ResourceNamesNarrowTest, CharacterWithoutANarrowForm) {
  std::vector<ResourceGroup> groups = GroupsOf({{kIcon, u"\u4E00", 0, 0}});
  std::vector<GroupNames<char>> names = NameGroups<char>(groups, "app");
  ASSERT_EQ(names.size(), 1u);
#ifdef _WIN32
  EXPECT_EQ(names[0].Stem, "app__");
#else
  EXPECT_EQ(names[0].Stem, "app_\xE4\xB8\x80");
#endif
}

}  // namespace
}  // namespace zeb::test
