// Wine's own modules as the reader's conformance set: every PE file of its 32-bit and
// 64-bit libraries reads, every group rebuilds to a sound icon or cursor file, and the NE
// module inside a 16-bit one holds a group that user32 holds too.
#include <gtest/gtest.h>

#include <filesystem>

#include "container/group_file.h"
#include "container/image_check.h"
#include "container/resource_groups.h"
#include "platform/unique_file.h"
#include "tests/fixtures.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;

const fs::path kWine64 = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
const fs::path kWine32 = "/usr/lib/i386-linux-gnu/wine/i386-windows";

Bytes RebuiltFile(const ByteSource& source, const Bytes& file, const ResourceGroup& group) {
  std::vector<ImageEntry> images;
  if (!DescribeGroupImages(source, group, images)) return {};
  std::optional<GroupFilePlan> plan = PlanGroupFile(group.Kind, images);
  if (!plan) return {};
  Bytes out = plan->Directory;
  for (const FileSpan& s : plan->Images)
    out.insert(out.end(), file.begin() + s.Offset, file.begin() + s.Offset + s.Size);
  return out;
}

// The reader runs over the file by position, as the plug-in reads it; the whole file is
// read here only to check what it made.
struct Sweep {
  size_t Files = 0, WithGroups = 0, Groups = 0, CursorGroups = 0;
};

void CheckModule(const fs::path& path, Sweep& sweep) {
  SCOPED_TRACE(path.string());
  platform::UniqueFile file(platform::OpenForReading(path.native()));
  ASSERT_TRUE(file);
  std::optional<uint64_t> size = platform::SizeOf(file.Get());
  ASSERT_TRUE(size);
  std::vector<ResourceGroup> groups;
  ResourceReadOutcome outcome = ReadResourceGroups(ByteSource::OfFile(file.Get(), *size), groups);
  ++sweep.Files;
  ASSERT_TRUE(outcome == ResourceReadOutcome::Read || outcome == ResourceReadOutcome::NoGroups) << int(outcome);
  if (outcome == ResourceReadOutcome::NoGroups) return;
  ++sweep.WithGroups;
  Bytes bytes = ReadBytes(path);
  ByteSource memory = ByteSource::OfMemory(bytes.data(), bytes.size());
  for (const ResourceGroup& group : groups) {
    ++sweep.Groups;
    sweep.CursorGroups += group.Kind == GroupKind::Cursor;
    ASSERT_EQ(group.State, GroupState::Sound);
    if (group.Kind == GroupKind::Animated) continue;
    Bytes rebuilt = RebuiltFile(memory, bytes, group);
    EXPECT_TRUE(IsSoundIconFile(rebuilt.data(), rebuilt.size())) << group.Name.Id;
  }
}

TEST(WineModulesTest, EveryGroupRebuildsToASoundFile) {
  for (const fs::path& folder : {kWine64, kWine32}) {
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no Wine at " << folder;
    Sweep sweep;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string extension = entry.path().extension().string();
      if (extension.size() > 2 && extension.substr(extension.size() - 2) == "16") continue;
      CheckModule(entry.path(), sweep);
    }
    // Icons in about a score of them, cursors in user32 and comctl32.
    EXPECT_GE(sweep.WithGroups, 15u) << folder;
    EXPECT_GE(sweep.CursorGroups, 20u) << folder;
    RecordProperty(folder.filename().string() + "_groups", int(sweep.Groups));
  }
}

// Wine's 16-bit modules are PE files that carry the NE module in a section.
std::optional<size_t> EmbeddedNeModule(const Bytes& file) {
  for (size_t at = 0x200; at + DosHeader::kBytes <= file.size(); at += 0x200) {
    DosHeader dos = DosHeader::Load(file.data() + at);
    if (dos.Magic == DosHeader::kMagic && at + dos.NewHeader + 2 <= file.size() &&
        LoadLe16(file.data() + at + dos.NewHeader) == kNeSignature)
      return at;
  }
  return std::nullopt;
}

TEST(WineModulesTest, SixteenBitDisplayDriverHoldsUser32sIcon) {
  fs::path driver = kWine32 / "display.drv16", user32 = kWine32 / "user32.dll";
  if (!fs::exists(driver) || !fs::exists(user32)) GTEST_SKIP() << "no 16-bit Wine";
  Bytes ne = ReadBytes(driver);
  std::optional<size_t> at = EmbeddedNeModule(ne);
  ASSERT_TRUE(at);
  ne.erase(ne.begin(), ne.begin() + *at);
  Bytes pe = ReadBytes(user32);
  ByteSource neSource = ByteSource::OfMemory(ne.data(), ne.size()),
             peSource = ByteSource::OfMemory(pe.data(), pe.size());
  std::vector<ResourceGroup> neGroups, peGroups;
  ASSERT_EQ(ReadResourceGroups(neSource, neGroups), ResourceReadOutcome::Read);
  ASSERT_EQ(ReadResourceGroups(peSource, peGroups), ResourceReadOutcome::Read);
  ASSERT_EQ(neGroups.size(), 1u);
  auto sameIcon = [](const ResourceGroup& g) {
    return g.Kind == GroupKind::Icon && !g.Name.Named && g.Name.Id == 32513;
  };
  auto icon = std::find_if(peGroups.begin(), peGroups.end(), sameIcon);
  ASSERT_NE(icon, peGroups.end());
  Bytes fromNe = RebuiltFile(neSource, ne, neGroups[0]);
  EXPECT_FALSE(fromNe.empty());
  EXPECT_EQ(fromNe, RebuiltFile(peSource, pe, *icon));
}

}  // namespace
}  // namespace zeb::test
