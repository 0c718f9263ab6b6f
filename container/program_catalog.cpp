#include "container/program_catalog.h"

namespace zeb {

namespace {

EntryKind GroupEntryKind(GroupKind kind) {
  switch (kind) {
    case GroupKind::Icon:
      return EntryKind::IconGroup;
    case GroupKind::Cursor:
      return EntryKind::CursorGroup;
    case GroupKind::Animated:
      break;
  }
  return EntryKind::AnimatedResource;
}

}  // namespace

template <class CharT>
Outcome ReadProgramCatalog(platform::FileHandle file, TextView<CharT> nameBase, Catalog<CharT>& out) {
  std::optional<uint64_t> size = platform::SizeOf(file);
  if (!size) return Outcome::CatalogueUnreadable;
  ByteSource bytes = ByteSource::OfFile(file, *size);
  std::vector<ResourceGroup> groups;
  switch (ReadResourceGroups(bytes, groups)) {
    case ResourceReadOutcome::Read:
      break;
    case ResourceReadOutcome::Unknown:
      return Outcome::NotAContainer;
    case ResourceReadOutcome::Damaged:
      return Outcome::CatalogueUnreadable;
    case ResourceReadOutcome::NoGroups:
      return Outcome::NothingInside;
  }
  std::vector<GroupNames<CharT>> names = NameGroups<CharT>(groups, nameBase);

  Catalog<CharT> catalog;
  catalog.NameBase.assign(nameBase.data(), nameBase.size());
  catalog.Type = ContainerType::Program;
  catalog.Groups.resize(groups.size());
  // Damage inside a group stays with it: its entry is listed, and its extraction fails.
  std::vector<std::vector<ImageEntry>> images(groups.size());
  for (uint32_t g = 0; g < groups.size(); ++g) {
    const ResourceGroup& group = groups[g];
    CatalogGroup<CharT>& listed = catalog.Groups[g];
    listed.Names = std::move(names[g]);
    listed.State = group.State;
    ImageEntry e;
    e.Kind = GroupEntryKind(group.Kind);
    e.Group = g;
    if (group.Kind == GroupKind::Animated) {
      e.Dir.ImageOffset = group.Data.Offset;
      e.Dir.BytesInRes = e.UnpackedSize = group.Data.Size;
    } else if (group.State != GroupState::Damaged && DescribeGroupImages(bytes, group, images[g])) {
      listed.File = PlanGroupFile(group.Kind, images[g]);
      if (listed.File) e.Dir.BytesInRes = e.UnpackedSize = listed.File->Size;
    }
    if (group.Kind != GroupKind::Animated && !listed.File) {
      listed.State = GroupState::Damaged;
      images[g].clear();
    }
    catalog.Entries.push_back(e);
  }
  for (uint32_t g = 0; g < groups.size(); ++g) {
    for (ImageEntry& image : images[g]) {
      image.Group = g;
      catalog.Entries.push_back(image);
    }
  }
  out = std::move(catalog);
  return Outcome::Done;
}

template Outcome ReadProgramCatalog(platform::FileHandle, TextView<char>, Catalog<char>&);
template Outcome ReadProgramCatalog(platform::FileHandle, TextView<platform::WideChar>, Catalog<platform::WideChar>&);

}  // namespace zeb
