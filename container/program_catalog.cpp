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
  // The groups' entries, then each group's images after them.
  size_t members = 0;
  for (const ResourceGroup& group : groups) members += group.Members.size();
  catalog.Entries.reserve(groups.size() + members);
  catalog.Entries.resize(groups.size());
  // Damage inside a group stays with it: its entry is listed, and its extraction fails.
  for (uint32_t g = 0; g < groups.size(); ++g) {
    const ResourceGroup& group = groups[g];
    CatalogGroup<CharT>& listed = catalog.Groups[g];
    listed.Names = std::move(names[g]);
    listed.State = group.State;
    catalog.Entries[g].Kind = GroupEntryKind(group.Kind);
    catalog.Entries[g].Group = g;
    if (group.Kind == GroupKind::Animated) {
      catalog.Entries[g].Dir.ImageOffset = group.Data.Offset;
      catalog.Entries[g].Dir.BytesInRes = catalog.Entries[g].UnpackedSize = group.Data.Size;
      continue;
    }
    uint32_t first = uint32_t(catalog.Entries.size());
    std::optional<uint32_t> fileSize;
    if (group.State != GroupState::Damaged && DescribeGroupImages(bytes, group, catalog.Entries))
      fileSize = GroupFileSize(catalog.Entries.data() + first, catalog.Entries.size() - first);
    if (!fileSize) {
      listed.State = GroupState::Damaged;
      catalog.Entries.resize(first);
      continue;
    }
    listed.FirstImage = first;
    listed.ImageCount = uint32_t(catalog.Entries.size() - first);
    for (uint32_t i = first; i < catalog.Entries.size(); ++i) catalog.Entries[i].Group = g;
    catalog.Entries[g].Dir.BytesInRes = catalog.Entries[g].UnpackedSize = *fileSize;
  }
  out = std::move(catalog);
  return Outcome::Done;
}

template Outcome ReadProgramCatalog(platform::FileHandle, TextView<char>, Catalog<char>&);
template Outcome ReadProgramCatalog(platform::FileHandle, TextView<platform::WideChar>, Catalog<platform::WideChar>&);

}  // namespace zeb
