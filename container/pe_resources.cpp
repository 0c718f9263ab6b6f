#include <algorithm>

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

  // The bytes at an address, up to `most` of them: as many as lie in its section's raw
  // data and in the file. Bytes past the raw data, which the loader fills with zeros,
  // are not the file's.
  std::optional<FileSpan> MapUpTo(uint64_t rva, uint32_t most) const {
    auto after = std::upper_bound(sections_.begin(), sections_.end(), rva,
                                  [](uint64_t a, const SectionHeader& s) { return a < s.VirtualAddress; });
    if (after == sections_.begin()) return std::nullopt;
    const SectionHeader& s = *(after - 1);
    uint64_t into = rva - s.VirtualAddress;
    if (into > s.RawSize) return std::nullopt;
    uint64_t at = s.RawOffset + into;
    if (at > fileSize_) return std::nullopt;
    uint64_t size = std::min<uint64_t>({most, s.RawSize - into, fileSize_ - at});
    return FileSpan{uint32_t(at), uint32_t(size)};
  }

  // The `size` bytes at an address, when all of them lie in one section's raw data and
  // in the file.
  std::optional<FileSpan> Map(uint64_t rva, uint32_t size) const {
    std::optional<FileSpan> span = MapUpTo(rva, size);
    if (!span || span->Size < size) return std::nullopt;
    return span;
  }

 private:
  std::vector<SectionHeader> sections_;
  uint32_t fileSize_;
};

// Reads of the tree, at offsets from its root. A directory reached twice makes the tree
// damaged: a loop, or a tree that shares its parts, which no compiler writes. The tree's
// bytes read in all are held to what the file holds, so that directories, names and data
// entries that overlap cannot multiply the work a small file costs; this bounds the walk
// until its directories are compared at its end, and the tree's fixed depth ends loops.
class TreeReader {
 public:
  TreeReader(const ByteSource& bytes, const SectionMap& sections, uint32_t rootRva, uint32_t budget)
      : bytes_(bytes), sections_(sections), root_(rootRva), budget_(budget), record_(kRecordRoom) {}

  bool Directory(uint32_t offset, std::vector<ResourceDirectoryEntry>& entries) {
    visited_.push_back(offset);
    const uint8_t* raw = Record(offset, ResourceDirectory::kBytes, [](const uint8_t* head) {
      return uint32_t(ResourceDirectory::kBytes) +
             ResourceDirectory::Load(head).EntryCount() * uint32_t(ResourceDirectoryEntry::kBytes);
    });
    if (raw == nullptr) return false;
    entries.resize(ResourceDirectory::Load(raw).EntryCount());
    const uint8_t* list = raw + ResourceDirectory::kBytes;
    for (size_t i = 0; i < entries.size(); ++i)
      entries[i] = ResourceDirectoryEntry::Load(list + i * ResourceDirectoryEntry::kBytes);
    return true;
  }

  // A name: its length in UTF-16 units, then the units.
  bool Name(uint32_t offset, std::u16string& out) {
    const uint8_t* raw = Record(offset, 2, [](const uint8_t* head) { return 2 + 2 * uint32_t(LoadLe16(head)); });
    if (raw == nullptr) return false;
    out.resize(LoadLe16(raw));
    for (size_t i = 0; i < out.size(); ++i) out[i] = char16_t(LoadLe16(raw + 2 + 2 * i));
    return true;
  }

  // A data entry, and where its bytes are; false when the entry itself cannot be read.
  bool Data(uint32_t offset, std::optional<FileSpan>& out) {
    uint8_t raw[ResourceDataEntry::kBytes];
    std::optional<FileSpan> span = Map(offset, sizeof raw);
    if (!span || !Charge(sizeof raw) || !bytes_.Read(span->Offset, raw, sizeof raw)) return false;
    ResourceDataEntry entry = ResourceDataEntry::Load(raw);
    out = sections_.Map(entry.Rva, entry.Size);
    return true;
  }

  // Whether no directory was read twice.
  bool EachDirectoryOnce() {
    std::sort(visited_.begin(), visited_.end());
    return std::adjacent_find(visited_.begin(), visited_.end()) == visited_.end();
  }

 private:
  // Directories and names are read with room for a directory of 16 entries: one read for
  // all but the types' large directories. What the room reads past a small record is not
  // counted: each read holds little of it, and the budget bounds the reads.
  static constexpr uint32_t kRecordRoom = ResourceDirectory::kBytes + 16 * ResourceDirectoryEntry::kBytes;

  // The bytes of a record whose head of `headBytes` gives its length, held until the next
  // record is read: the head and, unless the record is larger than the room, the rest in
  // the same read. Null when it does not lie in one section's raw data, or passes the
  // budget.
  template <class LengthOf>
  const uint8_t* Record(uint32_t offset, uint32_t headBytes, LengthOf lengthOf) {
    std::optional<FileSpan> room = sections_.MapUpTo(root_ + offset, kRecordRoom);
    if (!room || room->Size < headBytes) return nullptr;
    uint32_t got = bytes_.ReadSome(room->Offset, record_.data(), room->Size);
    if (got < headBytes) return nullptr;
    uint32_t length = lengthOf(record_.data());
    std::optional<FileSpan> span = length <= room->Size ? FileSpan{room->Offset, length} : Map(offset, length);
    if (!span || !Charge(length)) return nullptr;
    if (length > got) {
      if (record_.size() < length) record_.resize(length);
      if (!bytes_.Read(uint64_t(span->Offset) + got, record_.data() + got, length - got)) return nullptr;
    }
    return record_.data();
  }

  // Where the tree's bytes at an offset from its root are.
  std::optional<FileSpan> Map(uint64_t offset, uint32_t size) const { return sections_.Map(root_ + offset, size); }

  // Counts the tree's bytes against the budget before anything is made to hold them.
  bool Charge(uint32_t size) {
    if (size > budget_) return false;
    budget_ -= size;
    return true;
  }

  const ByteSource& bytes_;
  const SectionMap& sections_;
  uint64_t root_;
  uint32_t budget_;
  std::vector<uint32_t> visited_;  // the directories' offsets
  std::vector<uint8_t> record_;
};

// The tree has three levels: type, name, language. A leaf higher up or a directory below
// the languages is damage; languages are numbers, and one given a name is never found.
bool WalkType(TreeReader& tree, const ResourceDirectoryEntry& type, ResourceList list, ResourceTable& out) {
  std::vector<ResourceDirectoryEntry> names, languages;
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
  // The COFF header and the optional header as far as the resource directory (PE32+'s
  // lies farther), in one read.
  constexpr uint32_t kOptionalBytesRead =
      OptionalHeaderForm::Plus().DirectoriesAt + (DataDirectory::kResources + 1) * uint32_t(DataDirectory::kBytes);
  uint8_t headers[CoffHeader::kBytes + kOptionalBytesRead];
  uint32_t got = bytes.ReadSome(uint64_t(peHeader) + 4, headers, sizeof headers);
  if (got < CoffHeader::kBytes) return ResourceReadOutcome::Damaged;
  CoffHeader coff = CoffHeader::Load(headers);
  uint64_t optionalAt = uint64_t(peHeader) + 4 + CoffHeader::kBytes;
  const uint8_t* optional = headers + CoffHeader::kBytes;
  uint32_t optionalRead = got - uint32_t(CoffHeader::kBytes);
  if (coff.OptionalHeaderBytes < 2 || optionalRead < 2) return ResourceReadOutcome::Damaged;
  uint16_t kind = LoadLe16(optional);
  if (kind != OptionalHeaderForm::kPe32 && kind != OptionalHeaderForm::kPe32Plus) return ResourceReadOutcome::Unknown;

  // A header too short to hold the resource directory, or counting too few, has none.
  OptionalHeaderForm form = OptionalHeaderForm::Of(kind);
  uint32_t resourceAt = form.DirectoriesAt + DataDirectory::kResources * uint32_t(DataDirectory::kBytes);
  DataDirectory resources;
  if (coff.OptionalHeaderBytes >= resourceAt + DataDirectory::kBytes) {
    if (optionalRead < resourceAt + DataDirectory::kBytes) return ResourceReadOutcome::Damaged;
    if (LoadLe32(optional + form.DirectoryCountAt) > DataDirectory::kResources)
      resources = DataDirectory::Load(optional + resourceAt);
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
  return WalkTree(tree, out) && tree.EachDirectoryOnce() ? ResourceReadOutcome::Read : ResourceReadOutcome::Damaged;
}

}  // namespace zeb
