// The resources that the PE and NE walks find, before groups are put together from them.
#pragma once

#include <optional>
#include <vector>

#include "container/resource_groups.h"

namespace zeb {

// Where a resource's bytes are: none when its address lies in no section's raw data.
// NE lengths are rounded up to the table's alignment and may run past the end of the
// file; PE spans lie inside it.
struct FoundResource {
  ResourceName Name;
  uint16_t Language = 0;
  std::optional<FileSpan> Data;
};

// An image resource, which groups name by number only.
struct FoundImage {
  uint16_t Id = 0;
  uint16_t Language = 0;
  std::optional<FileSpan> Data;
};

// The lists of resources by type, for the types that are read.
enum class ResourceList : uint8_t { None, IconGroups, CursorGroups, Animated, Icons, Cursors };

// The list a type's resources go to: RT_ICON, RT_CURSOR, the two group types, and the
// animated ones, by number (21, 22) or by name ("ANICURSOR", "ANIICON", as the system
// finds names: in capitals).
ResourceList ListOfType(const ResourceName& type);
inline bool IsImageList(ResourceList list) { return list == ResourceList::Icons || list == ResourceList::Cursors; }

struct ResourceTable {
  std::vector<FoundResource> IconGroups;
  std::vector<FoundResource> CursorGroups;
  std::vector<FoundResource> Animated;
  std::vector<FoundImage> Icons;
  std::vector<FoundImage> Cursors;
  bool LengthsRounded = false;  // NE: an image is as long as its group says, up to its length
  std::vector<ResourceName> WalkedTypes;

  // Whether the type is yet to be walked, which it is then taken to be: a type listed
  // twice is walked once, as the system finds only one of them.
  bool FirstOfType(const ResourceName& type);
  // Adds a resource to its list. Groups name their images by number: an image with a
  // name is never theirs and is passed over.
  void Add(ResourceList list, const ResourceName& name, uint16_t language, std::optional<FileSpan> data);
  bool HasGroups() const { return !IconGroups.empty() || !CursorGroups.empty() || !Animated.empty(); }
};

// The walks read the file below 2^31, where positioned reads reach.
constexpr uint32_t kLargestReadable = 0x7FFFFFFF;
inline uint32_t ReadableSize(const ByteSource& bytes) {
  return bytes.Size() < kLargestReadable ? uint32_t(bytes.Size()) : kLargestReadable;
}

// The walks behind a PE signature at `peHeader`, and an NE one at `neHeader`; Read when
// the table is filled, even without groups.
ResourceReadOutcome ReadPeResources(const ByteSource& bytes, uint32_t peHeader, ResourceTable& out);
ResourceReadOutcome ReadNeResources(const ByteSource& bytes, uint32_t neHeader, ResourceTable& out);

}  // namespace zeb
