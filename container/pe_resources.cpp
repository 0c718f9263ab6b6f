#include <algorithm>
#include <set>

#include "container/resource_table.h"

namespace zeb {

namespace {

// The sections' raw data, through which every address is mapped. A loadable image has
// its sections in ascending order without overlaps; in any other the section starting
// last at or before an address is the one taken.
class SectionMap {
 public:
  SectionMap(std::vector<SectionHeader> sections, uint32_t fileSize)
      : sections_(std::move(sections)), fileSize_(fileSize) {
    std::stable_sort(sections_.begin(), sections_.end(), [](const SectionHeader& a, const SectionHeader& b) {
      return a.VirtualAddress < b.VirtualAddress;
    });
  }

  // The `size` bytes at an address, when they lie in one section's raw data and in the
  // file. Bytes past the raw data, which the loader fills with zeros, are not the file's.
  std::optional<FileSpan> Map(uint64_t rva, uint32_t size) const {
    auto after = std::upper_bound(sections_.begin(), sections_.end(), rva,
                                  [](uint64_t a, const SectionHeader& s) { return a < s.VirtualAddress; });
    if (after == sections_.begin()) return std::nullopt;
    const SectionHeader& s = *(after - 1);
    uint64_t into = rva - s.VirtualAddress;
    if (into > s.RawSize || size > s.RawSize - into) return std::nullopt;
    uint64_t at = s.RawOffset + into;
    if (at > fileSize_ || size > fileSize_ - at) return std::nullopt;
    return FileSpan{uint32_t(at), size};
  }

 private:
  std::vector<SectionHeader> sections_;
  uint32_t fileSize_;
};

// Reads of the tree, at offsets from its root. Each directory is read once: reaching one
// again is a loop, or a tree that shares its parts, which no compiler writes. The tree's
// bytes read in all are held to what the file holds, so that directories, names and data
// entries that overlap cannot multiply the work a small file costs.
class TreeReader {
 public:
  TreeReader(const ByteSource& bytes, const SectionMap& sections, uint32_t rootRva, uint32_t budget)
      : bytes_(bytes), sections_(sections), root_(rootRva), budget_(budget) {}

  bool Directory(uint32_t offset, std::vector<ResourceDirectoryEntry>& entries) {
    if (!visited_.insert(offset).second) return false;
    uint8_t head[ResourceDirectory::kBytes];
    if (!Read(offset, head, sizeof head)) return false;
    uint32_t count = ResourceDirectory::Load(head).EntryCount();
    uint32_t listBytes = count * uint32_t(ResourceDirectoryEntry::kBytes);
    std::optional<FileSpan> list = Take(uint64_t(offset) + sizeof head, listBytes);
    if (!list) return false;
    std::vector<uint8_t> raw(listBytes);
    if (!bytes_.Read(list->Offset, raw.data(), listBytes)) return false;
    entries.resize(count);
    for (uint32_t i = 0; i < count; ++i)
      entries[i] = ResourceDirectoryEntry::Load(raw.data() + size_t(i) * ResourceDirectoryEntry::kBytes);
    return true;
  }

  // A name: its length in UTF-16 units, then the units.
  bool Name(uint32_t offset, std::u16string& out) {
    uint8_t length[2];
    if (!Read(offset, length, sizeof length)) return false;
    uint32_t units = LoadLe16(length);
    std::optional<FileSpan> text = Take(uint64_t(offset) + sizeof length, 2 * units);
    if (!text) return false;
    std::vector<uint8_t> raw(size_t(units) * 2);
    if (!bytes_.Read(text->Offset, raw.data(), uint32_t(raw.size()))) return false;
    out.resize(units);
    for (uint32_t i = 0; i < units; ++i) out[i] = char16_t(LoadLe16(raw.data() + 2 * size_t(i)));
    return true;
  }

  // A data entry, and where its bytes are; false when the entry itself cannot be read.
  bool Data(uint32_t offset, std::optional<FileSpan>& out) {
    uint8_t raw[ResourceDataEntry::kBytes];
    if (!Read(offset, raw, sizeof raw)) return false;
    ResourceDataEntry entry = ResourceDataEntry::Load(raw);
    out = sections_.Map(entry.Rva, entry.Size);
    return true;
  }

 private:
  // Where the tree's bytes at an offset are, counted against the budget before anything
  // is made to hold them.
  std::optional<FileSpan> Take(uint64_t offset, uint32_t size) {
    std::optional<FileSpan> span = sections_.Map(root_ + offset, size);
    if (!span || size > budget_) return std::nullopt;
    budget_ -= size;
    return span;
  }
  bool Read(uint64_t offset, uint8_t* out, uint32_t size) {
    std::optional<FileSpan> span = Take(offset, size);
    return span && bytes_.Read(span->Offset, out, size);
  }

  const ByteSource& bytes_;
  const SectionMap& sections_;
  uint64_t root_;
  uint32_t budget_;
  std::set<uint32_t> visited_;
};

// The tree has three levels: type, name, language. A leaf higher up or a directory below
// the languages is damage; languages are numbers, and one given a name is never found.
bool WalkType(TreeReader& tree, const ResourceDirectoryEntry& type, ResourceList list, ResourceTable& out) {
  std::vector<ResourceDirectoryEntry> names;
  if (!type.IsDirectory() || !tree.Directory(type.TargetOffset(), names)) return false;
  for (const ResourceDirectoryEntry& name : names) {
    if (IsImageList(list) && name.IsNamed()) continue;
    ResourceName resourceName;
    if (name.IsNamed()) {
      resourceName.Named = true;
      if (!tree.Name(name.NameOffset(), resourceName.Text)) return false;
    } else {
      resourceName.Id = name.Id();
    }
    std::vector<ResourceDirectoryEntry> languages;
    if (!name.IsDirectory() || !tree.Directory(name.TargetOffset(), languages)) return false;
    for (const ResourceDirectoryEntry& language : languages) {
      if (language.IsDirectory()) return false;
      if (language.IsNamed()) continue;
      std::optional<FileSpan> data;
      if (!tree.Data(language.TargetOffset(), data)) return false;
      out.Add(list, resourceName, language.Id(), data);
    }
  }
  return true;
}

bool WalkTree(TreeReader& tree, ResourceTable& out) {
  std::vector<ResourceDirectoryEntry> types;
  if (!tree.Directory(0, types)) return false;
  for (const ResourceDirectoryEntry& entry : types) {
    ResourceName type;
    if (entry.IsNamed()) {
      type.Named = true;
      if (!tree.Name(entry.NameOffset(), type.Text)) return false;
    } else {
      type.Id = entry.Id();
    }
    ResourceList list = ListOfType(type);
    if (list == ResourceList::None || !out.FirstOfType(type)) continue;
    if (!WalkType(tree, entry, list, out)) return false;
  }
  return true;
}

}  // namespace

ResourceReadOutcome ReadPeResources(const ByteSource& bytes, uint32_t peHeader, ResourceTable& out) {
  uint32_t fileSize = ReadableSize(bytes);
  uint8_t coffBytes[CoffHeader::kBytes];
  if (!bytes.Read(uint64_t(peHeader) + 4, coffBytes, sizeof coffBytes)) return ResourceReadOutcome::Damaged;
  CoffHeader coff = CoffHeader::Load(coffBytes);
  uint64_t optionalAt = uint64_t(peHeader) + 4 + CoffHeader::kBytes;
  uint8_t magic[2];
  if (coff.OptionalHeaderBytes < sizeof magic || !bytes.Read(optionalAt, magic, sizeof magic))
    return ResourceReadOutcome::Damaged;
  uint16_t kind = LoadLe16(magic);
  if (kind != OptionalHeaderForm::kPe32 && kind != OptionalHeaderForm::kPe32Plus) return ResourceReadOutcome::Unknown;

  // A header too short to hold the resource directory, or counting too few, has none.
  OptionalHeaderForm form = OptionalHeaderForm::Of(kind);
  uint32_t resourceAt = form.DirectoriesAt + DataDirectory::kResources * uint32_t(DataDirectory::kBytes);
  DataDirectory resources;
  if (coff.OptionalHeaderBytes >= resourceAt + DataDirectory::kBytes) {
    uint8_t count[4], directory[DataDirectory::kBytes];
    if (!bytes.Read(optionalAt + form.DirectoryCountAt, count, sizeof count) ||
        !bytes.Read(optionalAt + resourceAt, directory, sizeof directory))
      return ResourceReadOutcome::Damaged;
    if (LoadLe32(count) > DataDirectory::kResources) resources = DataDirectory::Load(directory);
  }

  uint64_t tableAt = optionalAt + coff.OptionalHeaderBytes;
  uint32_t tableBytes = uint32_t(coff.SectionCount) * uint32_t(SectionHeader::kBytes);
  if (tableAt > fileSize || tableBytes > fileSize - tableAt) return ResourceReadOutcome::Damaged;
  std::vector<uint8_t> table(tableBytes);
  if (!bytes.Read(tableAt, table.data(), tableBytes)) return ResourceReadOutcome::Damaged;
  std::vector<SectionHeader> sections(coff.SectionCount);
  for (size_t i = 0; i < sections.size(); ++i)
    sections[i] = SectionHeader::Load(table.data() + i * SectionHeader::kBytes);

  if (resources.Rva == 0) return ResourceReadOutcome::Read;
  SectionMap map(std::move(sections), fileSize);
  TreeReader tree(bytes, map, resources.Rva, fileSize);
  return WalkTree(tree, out) ? ResourceReadOutcome::Read : ResourceReadOutcome::Damaged;
}

}  // namespace zeb
