#include <algorithm>

#include "container/resource_table.h"

namespace zeb {

namespace {

// The resource table: the alignment shift, then types each followed by their resources,
// ended by a type of 0, then the names. It ends where the resident-name table starts
// (the order every linker writes), or at the end of the file when that table comes first.
class NeTable {
 public:
  NeTable(const ByteSource& bytes, uint64_t start, uint64_t end) : bytes_(bytes), start_(start), end_(end) {}

  bool Read(uint64_t at, uint8_t* out, uint32_t size) const {
    return at <= end_ && size <= end_ - at && bytes_.Read(at, out, size);
  }
  // Up to `most` bytes at `at`, as far as the table and the file go; the count read.
  uint32_t ReadSome(uint64_t at, uint8_t* out, uint32_t most) const {
    return at <= end_ ? bytes_.ReadSome(at, out, uint32_t(std::min<uint64_t>(most, end_ - at))) : 0;
  }
  // A name at an offset from the table's start: a length byte, then 8-bit text, read
  // together. The names read in all are held to the table's size, as a sound table names
  // each resource once.
  bool Name(uint16_t offset, std::u16string& out) {
    uint8_t name[1 + 255];
    uint32_t got = ReadSome(start_ + offset, name, sizeof name);
    if (got < 1 || got < 1u + name[0]) return false;
    uint8_t length = name[0];
    if (length > nameBudget_) return false;
    nameBudget_ -= length;
    out.assign(name + 1, name + 1 + length);
    return true;
  }
  uint64_t Start() const { return start_; }
  uint64_t End() const { return end_; }

 private:
  const ByteSource& bytes_;
  uint64_t start_;
  uint64_t end_;
  uint64_t nameBudget_ = end_ - start_;
};

// Resource IDs and type IDs with the high bit set are numbers.
bool ReadName(NeTable& table, uint16_t id, ResourceName& out) {
  if ((id & NeTypeInfo::kIdBit) != 0) {
    out.Id = uint16_t(id & ~NeTypeInfo::kIdBit);
    return true;
  }
  out.Named = true;
  return table.Name(id, out.Text);
}

// A type's resources, whose offsets and lengths count units of 2^shift bytes.
bool ReadResources(NeTable& table, uint64_t at, uint16_t count, uint16_t shift, ResourceList list, ResourceTable& out) {
  std::vector<uint8_t> raw(size_t(count) * NeNameInfo::kBytes);
  if (!table.Read(at, raw.data(), uint32_t(raw.size()))) return false;
  for (uint16_t i = 0; i < count; ++i) {
    NeNameInfo info = NeNameInfo::Load(raw.data() + size_t(i) * NeNameInfo::kBytes);
    FileSpan data{uint32_t(info.Offset) << shift, uint32_t(info.Length) << shift};
    ResourceName name;
    if (!ReadName(table, info.Id, name)) return false;
    out.Add(list, name, 0, data);
  }
  return true;
}

}  // namespace

ResourceReadOutcome ReadNeResources(const ByteSource& bytes, uint32_t neHeader, ResourceTable& out) {
  out.LengthsRounded = true;
  uint8_t head[NeHeader::kBytes];
  if (!bytes.Read(neHeader, head, sizeof head)) return ResourceReadOutcome::Damaged;
  NeHeader ne = NeHeader::Load(head);
  if (ne.ResourceTable == 0 || ne.ResourceTable == ne.ResidentNames) return ResourceReadOutcome::Read;
  uint64_t start = uint64_t(neHeader) + ne.ResourceTable;
  uint64_t end = ne.ResidentNames > ne.ResourceTable ? uint64_t(neHeader) + ne.ResidentNames : ReadableSize(bytes);
  NeTable table(bytes, start, end);

  uint8_t shiftBytes[2];
  if (!table.Read(start, shiftBytes, sizeof shiftBytes)) return ResourceReadOutcome::Damaged;
  uint16_t shift = LoadLe16(shiftBytes);
  if (shift > NeHeader::kMostShift) return ResourceReadOutcome::Damaged;

  uint64_t at = start + sizeof shiftBytes;
  for (;;) {
    // The type that ends the table is two bytes, and may be the table's last.
    uint8_t typeBytes[NeTypeInfo::kBytes];
    uint32_t got = table.ReadSome(at, typeBytes, sizeof typeBytes);
    if (got < 2) return ResourceReadOutcome::Damaged;
    if (LoadLe16(typeBytes) == 0) break;
    if (got < sizeof typeBytes) return ResourceReadOutcome::Damaged;
    NeTypeInfo info = NeTypeInfo::Load(typeBytes);
    uint64_t resourcesAt = at + NeTypeInfo::kBytes;
    uint64_t resourceBytes = uint64_t(info.Count) * NeNameInfo::kBytes;
    if (resourceBytes > table.End() - resourcesAt) return ResourceReadOutcome::Damaged;
    ResourceName type;
    if (!ReadName(table, info.Type, type)) return ResourceReadOutcome::Damaged;
    ResourceList list = ListOfType(type);
    if (list != ResourceList::None && out.FirstOfType(type)) {
      if (!ReadResources(table, resourcesAt, info.Count, shift, list, out)) return ResourceReadOutcome::Damaged;
    }
    at = resourcesAt + resourceBytes;
  }
  return ResourceReadOutcome::Read;
}

}  // namespace zeb
