#include "container/resource_table.h"

#include <algorithm>

namespace zeb {

ResourceList ListOfType(const ResourceName& type) {
  if (type.Named)
    return type.Text == u"ANICURSOR" || type.Text == u"ANIICON" ? ResourceList::Animated : ResourceList::None;
  switch (type.Id) {
    case kRtCursor:
      return ResourceList::Cursors;
    case kRtIcon:
      return ResourceList::Icons;
    case kRtGroupCursor:
      return ResourceList::CursorGroups;
    case kRtGroupIcon:
      return ResourceList::IconGroups;
    case kRtAniCursor:
    case kRtAniIcon:
      return ResourceList::Animated;
    default:
      return ResourceList::None;
  }
}

bool ResourceTable::FirstOfType(const ResourceName& type) {
  if (std::find(WalkedTypes.begin(), WalkedTypes.end(), type) != WalkedTypes.end()) return false;
  WalkedTypes.push_back(type);
  return true;
}

void ResourceTable::Add(ResourceList list, const ResourceName& name, uint16_t language, std::optional<FileSpan> data) {
  if (IsImageList(list) && name.Named) return;
  switch (list) {
    case ResourceList::Icons:
      Icons.push_back({name.Id, language, data});
      break;
    case ResourceList::Cursors:
      Cursors.push_back({name.Id, language, data});
      break;
    case ResourceList::IconGroups:
      IconGroups.push_back({name, language, data});
      break;
    case ResourceList::CursorGroups:
      CursorGroups.push_back({name, language, data});
      break;
    case ResourceList::Animated:
      Animated.push_back({name, language, data});
      break;
    case ResourceList::None:
      break;
  }
}

}  // namespace zeb
