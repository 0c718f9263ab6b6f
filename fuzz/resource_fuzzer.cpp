// Arbitrary bytes read as an executable or a library: its groups, each one's images and
// rebuilt file, and the names they are listed under. Whatever is read must lie inside
// the input, a plan must add up to the file it writes, and no two names of a kind may
// meet case aside.
//
// Input: the file's bytes.
#include <set>
#include <type_traits>

#include "container/group_file.h"
#include "container/resource_names.h"
#include "fuzz/harness.h"

namespace {

using namespace zeb;
using namespace zeb::fuzz;

bool Inside(const FileSpan& span, size_t size) { return span.Offset <= size && span.Size <= size - span.Offset; }

void CheckPlan(const GroupFilePlan& plan, const std::vector<ImageEntry>& images, size_t size) {
  Require(plan.Images.size() == images.size(), "a plan leaves out an image");
  uint64_t total = plan.Directory.size();
  for (size_t i = 0; i < plan.Images.size(); ++i) {
    Require(Inside(plan.Images[i], size), "a planned image lies outside the file");
    IconDirEntry dir = IconDirEntry::Load(plan.Directory.data() + IconDirHeader::kBytes + i * IconDirEntry::kBytes);
    Require(dir.ImageOffset == total && dir.BytesInRes == plan.Images[i].Size, "a directory entry is not its image's");
    total += plan.Images[i].Size;
  }
  Require(total == plan.Size, "a plan's size is not its parts'");
}

template <class CharT>
void CheckNames(const std::vector<ResourceGroup>& groups) {
  std::vector<GroupNames<CharT>> names = NameGroups<CharT>(groups, std::basic_string<CharT>(1, CharT('x')));
  Require(names.size() == groups.size(), "a group without a name");
  std::set<std::pair<GroupKind, std::basic_string<CharT>>> seen;
  for (size_t i = 0; i < names.size(); ++i) {
    std::basic_string<CharT> folded = names[i].Stem;
    for (CharT& c : folded) {
      if (c >= CharT('a') && c <= CharT('z')) c = CharT(c - 0x20);
      auto unit = static_cast<std::make_unsigned_t<CharT>>(c);
      Require(unit >= 0x20 && c != CharT(platform::kSeparator), "a name holds a control character or a separator");
    }
    Require(seen.emplace(groups[i].Kind, folded).second, "two names of a kind meet case aside");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  ByteSource source = ByteSource::OfMemory(data, size);
  std::vector<ResourceGroup> groups;
  ResourceReadOutcome outcome = ReadResourceGroups(source, groups);
  Require(outcome == ResourceReadOutcome::Read || groups.empty(), "groups without a read");
  Require(outcome != ResourceReadOutcome::Read || !groups.empty(), "a read without groups");
  for (const ResourceGroup& group : groups) {
    if (group.State == GroupState::Damaged) continue;
    Require(Inside(group.Data, size), "a group's record lies outside the file");
    if (group.Kind == GroupKind::Animated) continue;
    Require(!group.Members.empty(), "a group without images is not damaged");
    Require((group.MissingImages != 0) == (group.State == GroupState::ImagesMissing), "missing images not told");
    for (const GroupMember& member : group.Members) Require(Inside(member.Image, size), "an image outside the file");
    std::vector<ImageEntry> images;
    if (!DescribeGroupImages(source, group, images)) continue;
    if (std::optional<GroupFilePlan> plan = PlanGroupFile(group.Kind, images)) CheckPlan(*plan, images, size);
  }
  CheckNames<char>(groups);
  CheckNames<platform::WideChar>(groups);
  return 0;
}
