// Libraries that binutils' windres compiled from icon and cursor files that icotool made
// (make_resource_libraries.py): every group rebuilds to its source file byte for byte, in
// 32-bit and 64-bit form. windres doubles the heights of cursor groups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "container/group_file.h"
#include "container/resource_groups.h"
#include "tests/fixtures.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder = ZEB_RESOURCE_LIBRARIES;

struct Compiled {
  GroupKind Kind;
  std::string Name;
  uint16_t Language;
  std::string Source;
};

std::vector<Compiled> Manifest() {
  std::vector<Compiled> out;
  std::ifstream in(kFolder / "manifest.txt");
  std::string kind, name, source;
  unsigned language;
  while (in >> kind >> name >> language >> source)
    out.push_back({kind == "cursor" ? GroupKind::Cursor : GroupKind::Icon, name, uint16_t(language), source});
  return out;
}

std::string Label(const ResourceName& name) {
  return name.Named ? std::string(name.Text.begin(), name.Text.end()) : std::to_string(name.Id);
}

class ResourceLibraryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ResourceLibraryTest, EveryGroupRebuildsToItsSourceFile) {
  Bytes library = ReadBytes(kFolder / GetParam());
  ByteSource source = ByteSource::OfMemory(library.data(), library.size());
  std::vector<ResourceGroup> groups;
  ASSERT_EQ(ReadResourceGroups(source, groups), ResourceReadOutcome::Read);
  std::vector<Compiled> manifest = Manifest();
  ASSERT_FALSE(manifest.empty());
  EXPECT_EQ(groups.size(), manifest.size());
  for (const Compiled& compiled : manifest) {
    SCOPED_TRACE(compiled.Name + " " + std::to_string(compiled.Language));
    auto group = std::find_if(groups.begin(), groups.end(), [&](const ResourceGroup& g) {
      return g.Kind == compiled.Kind && Label(g.Name) == compiled.Name && g.Language == compiled.Language;
    });
    ASSERT_NE(group, groups.end());
    ASSERT_EQ(group->State, GroupState::Sound);
    std::vector<ImageEntry> images;
    ASSERT_TRUE(DescribeGroupImages(source, *group, images));
    std::optional<GroupFilePlan> plan = PlanGroupFile(group->Kind, images);
    ASSERT_TRUE(plan);
    Bytes rebuilt = plan->Directory;
    for (const FileSpan& s : plan->Images)
      rebuilt.insert(rebuilt.end(), library.begin() + s.Offset, library.begin() + s.Offset + s.Size);
    EXPECT_EQ(rebuilt, ReadBytes(kFolder / compiled.Source));
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, ResourceLibraryTest, ::testing::Values("pe32.dll", "pe64.dll"),
                         [](const auto& info) { return std::string(info.param).substr(0, 4); });

}  // namespace
}  // namespace zeb::test
