#include "container/resource_groups.h"

#include <algorithm>

#include "container/resource_table.h"

namespace zeb {

namespace {

// Groups put together from the table: each record read, each of its entries matched with
// an image. The records read in all are held to what the file holds, so that one record
// shared by many groups cannot multiply what a small file costs.
class GroupAssembly {
 public:
  GroupAssembly(const ByteSource& bytes, ResourceTable& table)
      : bytes_(bytes), table_(table), fileSize_(ReadableSize(bytes)), budget_(fileSize_), record_(kRecordRoom) {
    // A tree lists its IDs in ascending order already; the sort is for other trees and NE tables.
    auto byId = [](const FoundImage& a, const FoundImage& b) { return a.Id < b.Id; };
    for (std::vector<FoundImage>* images : {&table_.Icons, &table_.Cursors}) {
      if (!std::is_sorted(images->begin(), images->end(), byId)) std::stable_sort(images->begin(), images->end(), byId);
    }
  }

  // False when the records to read pass the budget.
  bool Group(const FoundResource& found, GroupKind kind, ResourceGroup& out) {
    out.Kind = kind;
    out.Name = found.Name;
    out.Language = found.Language;
    std::optional<FileSpan> data = InFile(CutRounded(found.Data));
    if (!data) return Damaged(out);
    out.Data = *data;
    uint32_t got = bytes_.ReadSome(data->Offset, record_.data(), std::min(data->Size, kRecordRoom));
    if (got < IconDirHeader::kBytes) return Damaged(out);
    IconDirHeader header = IconDirHeader::Load(record_.data());
    if (header.Reserved != 0 ||
        (header.Type != uint16_t(ContainerType::Icon) && header.Type != uint16_t(ContainerType::Cursor)))
      return Damaged(out);
    uint32_t entryBytes = uint32_t(header.Count) * uint32_t(GroupDirEntry::kBytes);
    if (entryBytes > data->Size - IconDirHeader::kBytes) return Damaged(out);
    if (entryBytes > budget_) return false;
    budget_ -= entryBytes;
    uint32_t recordBytes = uint32_t(IconDirHeader::kBytes) + entryBytes;
    if (recordBytes > got) {
      if (record_.size() < recordBytes) record_.resize(recordBytes);
      if (!bytes_.Read(uint64_t(data->Offset) + got, record_.data() + got, recordBytes - got)) return Damaged(out);
    }
    const uint8_t* entries = record_.data() + IconDirHeader::kBytes;

    const std::vector<FoundImage>& images = kind == GroupKind::Cursor ? table_.Cursors : table_.Icons;
    // An image must hold more than a cursor's hotspot.
    uint32_t leastImage = kind == GroupKind::Cursor ? uint32_t(CursorHotspot::kBytes) + 1 : 1;
    bool damaged = false;
    out.Members.reserve(header.Count);
    for (uint16_t i = 0; i < header.Count; ++i) {
      GroupDirEntry entry = GroupDirEntry::Load(entries + size_t(i) * GroupDirEntry::kBytes);
      const FoundImage* image = Find(images, entry.Id, out.Language);
      if (image == nullptr) {
        ++out.MissingImages;
        continue;
      }
      std::optional<FileSpan> span = image->Data;
      if (span && table_.LengthsRounded) span->Size = std::min(span->Size, entry.BytesInRes);
      span = InFile(span);
      if (!span || span->Size < leastImage) {
        damaged = true;
        continue;
      }
      out.Members.push_back({entry, *span});
    }
    if (damaged || out.Members.empty()) return Damaged(out);
    if (out.MissingImages != 0) out.State = GroupState::ImagesMissing;
    return true;
  }

  void Animated(const FoundResource& found, ResourceGroup& out) {
    out.Kind = GroupKind::Animated;
    out.Name = found.Name;
    out.Language = found.Language;
    std::optional<FileSpan> data = InFile(CutRounded(found.Data));
    if (data && data->Size != 0)
      out.Data = *data;
    else
      out.State = GroupState::Damaged;
  }

 private:
  // A record is read with room for 16 entries: one read for all but large groups. What
  // the room reads past a small record is not counted, as each group's read holds little.
  static constexpr uint32_t kRecordRoom = IconDirHeader::kBytes + 16 * GroupDirEntry::kBytes;

  // The group's language first, then the neutral one, then the first of that ID.
  static const FoundImage* Find(const std::vector<FoundImage>& images, uint16_t id, uint16_t language) {
    auto first = std::lower_bound(images.begin(), images.end(), id,
                                  [](const FoundImage& image, uint16_t wanted) { return image.Id < wanted; });
    auto end = std::find_if(first, images.end(), [id](const FoundImage& image) { return image.Id != id; });
    if (first == end) return nullptr;
    for (auto it = first; it != end; ++it) {
      if (it->Language == language) return &*it;
    }
    for (auto it = first; it != end; ++it) {
      if (it->Language == 0) return &*it;
    }
    return &*first;
  }

  // NE lengths are rounded up: the last resource may run past the end by its padding.
  std::optional<FileSpan> CutRounded(std::optional<FileSpan> span) const {
    if (span && table_.LengthsRounded && span->Offset < fileSize_)
      span->Size = std::min(span->Size, fileSize_ - span->Offset);
    return span;
  }

  std::optional<FileSpan> InFile(std::optional<FileSpan> span) const {
    if (!span || span->Offset > fileSize_ || span->Size > fileSize_ - span->Offset) return std::nullopt;
    return span;
  }

  static bool Damaged(ResourceGroup& group) {
    group.State = GroupState::Damaged;
    return true;
  }

  const ByteSource& bytes_;
  ResourceTable& table_;
  uint32_t fileSize_;
  uint32_t budget_;
  std::vector<uint8_t> record_;  // the record last read
};

}  // namespace

ProgramHeader FindProgramHeader(const ByteSource& bytes, uint32_t& at) {
  uint32_t fileSize = ReadableSize(bytes);
  uint8_t dos[DosHeader::kBytes];
  uint32_t got = bytes.ReadSome(0, dos, sizeof dos);
  if (got < 2 || LoadLe16(dos) != DosHeader::kMagic) return ProgramHeader::None;
  // A stub too short to point anywhere, or pointing outside the file, is a DOS program's.
  if (got < sizeof dos) return ProgramHeader::None;
  uint32_t next = DosHeader::Load(dos).NewHeader;
  if (next < DosHeader::kBytes || next >= fileSize) return ProgramHeader::None;
  // NE's signature is two bytes, PE's four, and a file may end after two. Recognition
  // reads the file as if it had no end, so the read stops where the file does.
  uint8_t signature[4] = {};
  got = bytes.ReadSome(next, signature, sizeof signature);
  if (got < 2) return ProgramHeader::None;
  at = next;
  if (got == sizeof signature && LoadLe32(signature) == kPeSignature) return ProgramHeader::Pe;
  return LoadLe16(signature) == kNeSignature ? ProgramHeader::Ne : ProgramHeader::None;
}

ResourceReadOutcome ReadResourceGroups(const ByteSource& bytes, std::vector<ResourceGroup>& out) {
  uint32_t next = 0;
  ResourceTable table;
  ResourceReadOutcome walked = ResourceReadOutcome::Unknown;
  switch (FindProgramHeader(bytes, next)) {
    case ProgramHeader::Pe:
      walked = ReadPeResources(bytes, next, table);
      break;
    case ProgramHeader::Ne:
      walked = ReadNeResources(bytes, next, table);
      break;
    case ProgramHeader::None:
      return ResourceReadOutcome::Unknown;
  }
  if (walked != ResourceReadOutcome::Read) return walked;
  if (!table.HasGroups()) return ResourceReadOutcome::NoGroups;

  GroupAssembly assembly(bytes, table);
  std::vector<ResourceGroup> groups;
  groups.reserve(table.IconGroups.size() + table.CursorGroups.size() + table.Animated.size());
  for (const FoundResource& found : table.IconGroups) {
    if (!assembly.Group(found, GroupKind::Icon, groups.emplace_back())) return ResourceReadOutcome::Damaged;
  }
  for (const FoundResource& found : table.CursorGroups) {
    if (!assembly.Group(found, GroupKind::Cursor, groups.emplace_back())) return ResourceReadOutcome::Damaged;
  }
  for (const FoundResource& found : table.Animated) assembly.Animated(found, groups.emplace_back());
  out = std::move(groups);
  return ResourceReadOutcome::Read;
}

}  // namespace zeb
