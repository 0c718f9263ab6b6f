// The settings come from the [ZEB] section of the ini file the host names; anything else
// leaves the defaults.
#include "reading/settings.h"

#include <gtest/gtest.h>

#include <cstring>

#include "exports/exports.h"
#include "tests/fixtures.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

wcx::PackDefaultParamStruct ParamsFor(const std::string& iniName) {
  wcx::PackDefaultParamStruct params{};
  params.size = sizeof params;
  params.PluginInterfaceVersionLow = 22;
  params.PluginInterfaceVersionHi = 2;
  std::strncpy(params.DefaultIniName, iniName.c_str(), sizeof params.DefaultIniName - 1);
  return params;
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct SettingsCase {
  const char* Name;
  std::string Text;  // the file's bytes
  bool PngFolder;
};

class IniFile : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(IniFile, GivesItsSettings) {
  TempFolder folder;
  const SettingsCase& c = GetParam();
  WriteBytes(folder / "wcx.ini", TextBytes(c.Text));
  EXPECT_EQ(LoadSettings(ParamsFor(NarrowPath(folder / "wcx.ini"))).PngFolder, c.PngFolder);
}

std::string Utf16(const std::string& ascii) {
  std::string wide = "\xFF\xFE";
  for (char c : ascii) wide += std::string{c, '\0'};
  return wide;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IniFile,
    ::testing::Values(SettingsCase{"Empty", "", true}, SettingsCase{"NoSection", "PngFolder=0\n", true},
                      SettingsCase{"OtherSectionsOnly", "[doublecmd]\nPngFolder=0\n[Other]\nPngFolder=0\n", true},
                      SettingsCase{"PngFolderOff", "[Other]\nx=1\n[ZEB]\nPngFolder=0\n[Next]\n", false},
                      SettingsCase{"PngFolderOn", "[ZEB]\nPngFolder=1\n", true},
                      SettingsCase{"NamesInAnyCase", "[zeb]\r\npngfolder=0\r\n", false},
                      SettingsCase{"SpacesAroundNamesAndValue", "  [ Zeb ]  \n\t PNGFOLDER \t=  0 \n", false},
                      SettingsCase{"ByteOrderMark", "\xEF\xBB\xBF[ZEB]\nPngFolder=0\n", false},
                      SettingsCase{"Utf16", Utf16("[ZEB]\r\nPngFolder=0\r\n"), false},
                      SettingsCase{"LinesEndedByCarriageReturns", "[ZEB]\rPngFolder=0\r", false},
                      SettingsCase{"CommentedOut", "[ZEB]\n;PngFolder=0\n#PngFolder=0\n", true},
                      SettingsCase{"BadValue", "[ZEB]\nPngFolder=no\n", true},
                      SettingsCase{"ValueWithACommentBehind", "[ZEB]\nPngFolder=0 ; off\n", true},
                      SettingsCase{"EmptyValue", "[ZEB]\nPngFolder=\n", true},
                      SettingsCase{"FirstOfTwoValues", "[ZEB]\nPngFolder=0\nPngFolder=1\n", false},
                      SettingsCase{"FirstOfTwoSections", "[ZEB]\nOther=1\n[ZEB]\nPngFolder=0\n", true},
                      SettingsCase{"UnclosedSectionName", "[ZEB\nPngFolder=0\n", true},
                      SettingsCase{"KeyOfTheSectionBefore", "[ZEB]\n[Next]\nPngFolder=0\n", true}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.Name); });

TEST(IniFile, MissingOrUnreadableGivesTheDefaults) {
  TempFolder folder;
  EXPECT_TRUE(LoadSettings(ParamsFor(NarrowPath(folder / "missing.ini"))).PngFolder);
  EXPECT_TRUE(LoadSettings(ParamsFor(NarrowPath(folder.Path()))).PngFolder);
  EXPECT_TRUE(LoadSettings(ParamsFor("")).PngFolder);
  // A record shorter than the host's has no name to trust.
  WriteBytes(folder / "wcx.ini", TextBytes("[ZEB]\nPngFolder=0\n"));
  wcx::PackDefaultParamStruct shortRecord = ParamsFor(NarrowPath(folder / "wcx.ini"));
  EXPECT_FALSE(LoadSettings(shortRecord).PngFolder);
  shortRecord.size = 12;
  EXPECT_TRUE(LoadSettings(shortRecord).PngFolder);
  // A name that fills the field, with no terminator.
  wcx::PackDefaultParamStruct unterminated = ParamsFor("");
  std::memset(unterminated.DefaultIniName, 'a', sizeof unterminated.DefaultIniName);
  EXPECT_TRUE(LoadSettings(unterminated).PngFolder);
}

TEST(PackSetDefaultParams, SetsTheProcessSettings) {
  TempFolder folder;
  WriteBytes(folder / "wcx.ini", TextBytes("[ZEB]\nPngFolder=0\n"));
  ASSERT_FALSE(CurrentSettings().PngFolder);  // as the suites' main sets it
  wcx::PackDefaultParamStruct params = ParamsFor(NarrowPath(folder / "missing.ini"));
  PackSetDefaultParams(&params);
  EXPECT_TRUE(CurrentSettings().PngFolder);
  params = ParamsFor(NarrowPath(folder / "wcx.ini"));
  PackSetDefaultParams(&params);
  EXPECT_FALSE(CurrentSettings().PngFolder);
  PackSetDefaultParams(nullptr);
  EXPECT_FALSE(CurrentSettings().PngFolder);
}

}  // namespace
}  // namespace zeb::test
