// The system as the judge of what is copied out of programs and libraries: every image
// extracted alone loads from its file, with LoadImageW, at the size and with the hotspot
// that CreateIconFromResourceEx gives for its resource in the library (loaded as data);
// every group's file loads at each of its images' sizes as one of the resources of that
// size. The libraries: the fixtures' PE files, those windres compiled, and Wine's own.
// Windows builds only.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "tests/pe_fixture.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;

// An image as the system shows it.
struct Shown {
  LONG Width = 0, Height = 0;
  DWORD HotX = 0, HotY = 0;
  bool operator==(const Shown& o) const {
    return Width == o.Width && Height == o.Height && HotX == o.HotX && HotY == o.HotY;
  }
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << s.Width << "x" << s.Height << " at (" << s.HotX << ", " << s.HotY << ")";
}

// The size of the icon's bitmaps (the mask holds two rows per pixel row when there is no
// colour bitmap) and its hotspot; the icon is destroyed. None when there is no icon.
std::optional<Shown> Measure(HICON icon) {
  if (icon == nullptr) return std::nullopt;
  ICONINFO info{};
  BOOL known = GetIconInfo(icon, &info);
  DestroyIcon(icon);
  if (!known) return std::nullopt;
  Shown shown;
  BITMAP bitmap{};
  if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) != 0) {
    shown = {bitmap.bmWidth, bitmap.bmHeight, info.xHotspot, info.yHotspot};
  } else if (GetObjectW(info.hbmMask, sizeof bitmap, &bitmap) != 0) {
    shown = {bitmap.bmWidth, bitmap.bmHeight / 2, info.xHotspot, info.yHotspot};
  }
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return shown;
}

std::optional<Shown> LoadFromFile(const fs::path& path, bool cursor, int width, int height) {
  return Measure(static_cast<HICON>(
      LoadImageW(nullptr, path.wstring().c_str(), cursor ? IMAGE_CURSOR : IMAGE_ICON, width, height, LR_LOADFROMFILE)));
}

// A group as the system finds it in a module, with each image it names as the system
// makes it of its resource at its own size.
struct SystemGroup {
  bool Cursor = false;
  std::string Label;  // as the plug-in names it
  std::vector<Shown> Images;
};

std::vector<uint8_t> ResourceBytes(HMODULE module, HRSRC resource) {
  const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
  return bytes == nullptr ? std::vector<uint8_t>()
                          : std::vector<uint8_t>(bytes, bytes + SizeofResource(module, resource));
}

// The image a group's entry names: in the group's language, else the neutral one, else
// the one the system picks.
HRSRC FindImage(HMODULE module, bool cursor, WORD id, WORD language) {
  LPCWSTR type = cursor ? RT_CURSOR : RT_ICON;
  for (WORD tried : {language, WORD(0)}) {
    if (HRSRC found = FindResourceExW(module, type, MAKEINTRESOURCEW(id), tried)) return found;
  }
  return FindResourceW(module, MAKEINTRESOURCEW(id), type);
}

BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR names) {
  auto* list = reinterpret_cast<std::vector<std::wstring>*>(names);
  list->push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(uintptr_t(name)) : std::wstring(name));
  return TRUE;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages) {
  reinterpret_cast<std::vector<WORD>*>(languages)->push_back(language);
  return TRUE;
}

// Icon groups, then cursor groups, each in the resource directory's order.
std::vector<SystemGroup> SystemGroups(HMODULE module) {
  std::vector<SystemGroup> groups;
  for (bool cursor : {false, true}) {
    LPCWSTR type = cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON;
    std::vector<std::wstring> names;
    EnumResourceNamesW(module, type, AddName, LONG_PTR(&names));
    for (const std::wstring& name : names) {
      // "#N" is how the system spells a number as a name.
      LPCWSTR key = name[0] == L'#' ? MAKEINTRESOURCEW(std::stoi(name.substr(1))) : name.c_str();
      std::vector<WORD> languages;
      EnumResourceLanguagesW(module, type, key, AddLanguage, LONG_PTR(&languages));
      for (WORD language : languages) {
        SystemGroup group;
        group.Cursor = cursor;
        group.Label = ToUtf8(WideString(name[0] == L'#' ? name.begin() + 1 : name.begin(), name.end()));
        if (languages.size() > 1) group.Label += "-" + std::to_string(language);
        std::vector<uint8_t> record = ResourceBytes(module, FindResourceExW(module, type, key, language));
        size_t count = record.size() >= 6 ? LoadLe16(record.data() + 4) : 0;
        for (size_t i = 0; i < count && 6 + 14 * (i + 1) <= record.size(); ++i) {
          HRSRC found = FindImage(module, cursor, LoadLe16(record.data() + 6 + 14 * i + 12), language);
          std::vector<uint8_t> image = found ? ResourceBytes(module, found) : std::vector<uint8_t>();
          std::optional<Shown> shown =
              image.empty() ? std::nullopt
                            : Measure(CreateIconFromResourceEx(image.data(), DWORD(image.size()), !cursor, 0x00030000,
                                                               0, 0, LR_DEFAULTCOLOR));
          EXPECT_TRUE(shown) << group.Label << " image " << i;
          if (shown) group.Images.push_back(*shown);
        }
        groups.push_back(group);
      }
    }
  }
  return groups;
}

ResourceKey Id(uint16_t id) { return ResourceKey::Number(id); }

FixtureImage Dib(uint32_t side, uint16_t bits) { return {MakeDib(side, side, bits), IconDirBytes(side, side, bits)}; }
FixtureImage Pointer(Bytes image, uint32_t side, uint16_t bits, uint16_t x, uint16_t y) {
  std::array<uint8_t, 8> dir = CursorDirBytes(side, side, x, y);
  dir[2] = uint8_t(bits < 8 ? 1u << bits : 0);
  return {std::move(image), dir};
}

const Bytes kSizes = MakeContainer(ContainerType::Icon, {Dib(16, 4), Dib(32, 8), Dib(48, 32)});
const Bytes kWithPng =
    MakeContainer(ContainerType::Icon, {{MakeSoundPng(256, 256, 6), IconDirBytes(256, 256, 32)}, Dib(16, 8)});
const Bytes kPointer = MakeContainer(
    ContainerType::Cursor, {Pointer(MakeDib(32, 32, 1), 32, 1, 5, 9), Pointer(MakeDib(16, 16, 4), 16, 4, 2, 3),
                            Pointer(MakeDib(48, 48, 32), 48, 32, 20, 21)});
const Bytes kPngPointer = MakeContainer(ContainerType::Cursor, {Pointer(MakeSoundPng(64, 64, 6), 64, 32, 30, 31)});

struct LibraryCase {
  const char* Name;
  // Writes the library at the path given, or tells where it is; none when it is not there.
  std::function<std::optional<fs::path>(const fs::path&)> Place;
};

void PrintTo(const LibraryCase& c, std::ostream* os) { *os << c.Name; }

std::function<std::optional<fs::path>(const fs::path&)> Written(std::function<Bytes()> make) {
  return [make](const fs::path& path) -> std::optional<fs::path> {
    WriteBytes(path, make());
    return path;
  };
}

std::function<std::optional<fs::path>(const fs::path&)> Found(fs::path where) {
  return [where](const fs::path&) -> std::optional<fs::path> {
    if (!fs::exists(where)) return std::nullopt;
    return where;
  };
}

// Languages in the order compilers sort them, which the system's lookup relies on.
const LibraryCase kLibraries[] = {
    {"Pe32", Written([] {
       return MakePe(Joined({IconGroupResources(ResourceKey::Named(u"MAIN"), kSizes, 1),
                             IconGroupResources(Id(2), kWithPng, 10), CursorGroupResources(Id(1), kPointer, 20, true),
                             CursorGroupResources(Id(3), kPngPointer, 30, false)}))
           .File;
     })},
    {"Pe32PlusInTwoLanguages", Written([] {
       PeLayout layout;
       layout.Plus = true;
       layout.SectionAfterResources = true;
       return MakePe(Joined({IconGroupResources(Id(1), kWithPng, 1, 0x407), IconGroupResources(Id(1), kSizes, 1, 0x409),
                             CursorGroupResources(Id(5), kPointer, 10, false)}),
                     layout)
           .File;
     })},
#ifdef ZEB_RESOURCE_LIBRARIES
    {"Windres32", Found(fs::path(ZEB_RESOURCE_LIBRARIES) / "pe32.dll")},
    {"Windres64", Found(fs::path(ZEB_RESOURCE_LIBRARIES) / "pe64.dll")},
#endif
    {"WineUser32", Found("C:\\windows\\system32\\user32.dll")},
    {"WineShell32", Found("C:\\windows\\system32\\shell32.dll")},
    {"WineComctl32", Found("C:\\windows\\system32\\comctl32.dll")},
};

class SystemIconTest : public ::testing::TestWithParam<LibraryCase> {
 protected:
  TempFolder folder_;
};

TEST_P(SystemIconTest, ExtractedFilesLoadAsTheResourcesDo) {
  std::optional<fs::path> placed = GetParam().Place(folder_ / "placed.dll");
  if (!placed) GTEST_SKIP() << "not on this machine";
  // One name for every library, so that the entries' names are known.
  fs::path library = folder_ / "lib.dll";
  if (*placed != library) fs::copy_file(*placed, library, fs::copy_options::overwrite_existing);

  HMODULE module = LoadLibraryExW(library.wstring().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << GetLastError();
  std::vector<SystemGroup> groups = SystemGroups(module);
  FreeLibrary(module);
  ASSERT_FALSE(groups.empty());

  // The entries: the groups in the system's order, then each group's images in its order.
  OpenedArchive archive(library, TextKind::Wide);
  ASSERT_TRUE(archive.IsOpen()) << archive.OpenResult();
  std::vector<std::pair<std::string, fs::path>> entries;
  while (std::optional<Header> header = archive.Next()) {
    fs::path out = folder_ / ("entry" + std::to_string(entries.size()) + header->Name.substr(header->Name.size() - 4));
    ASSERT_EQ(archive.Process(wcx::PK_EXTRACT, out), 0) << header->Name;
    entries.emplace_back(header->Name, out);
  }
  size_t image = groups.size();
  ASSERT_GE(entries.size(), groups.size());
  const std::string separator(1, platform::kSeparator);
  for (size_t g = 0; g < groups.size(); ++g) {
    const SystemGroup& group = groups[g];
    SCOPED_TRACE(group.Label);
    const char* extension = group.Cursor ? ".cur" : ".ico";
    EXPECT_EQ(entries[g].first, "lib_" + group.Label + extension);
    // Each size of the group's file shows as one of the resources of that size.
    for (const Shown& resource : group.Images) {
      std::optional<Shown> shown = LoadFromFile(entries[g].second, group.Cursor, resource.Width, resource.Height);
      ASSERT_TRUE(shown) << resource;
      EXPECT_TRUE(std::find(group.Images.begin(), group.Images.end(), *shown) != group.Images.end()) << *shown;
    }
    std::string folder =
        std::string("images") + separator + (group.Cursor ? "cursor " : "icon ") + group.Label + separator;
    for (const Shown& resource : group.Images) {
      ASSERT_LT(image, entries.size());
      const auto& [name, path] = entries[image++];
      EXPECT_EQ(name.rfind(folder, 0), 0u) << name;
      // A PNG image is copied out as the bare stream, which is no icon file.
      if (name.substr(name.size() - 4) == ".png") continue;
      EXPECT_EQ(LoadFromFile(path, group.Cursor, 0, 0), resource) << name;
    }
  }
  EXPECT_EQ(image, entries.size());
}

INSTANTIATE_TEST_SUITE_P(Libraries, SystemIconTest, ::testing::ValuesIn(kLibraries),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace zeb::test
