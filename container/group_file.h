// The icon or cursor file a group is rebuilt into, as the system rebuilds it: the
// directory made anew with true sizes and offsets, then the images back to back in the
// group's order. Each directory entry's width and height come from the image (0 for 256
// and more), never from the group, whose cursor entries some compilers double. An icon
// keeps the group's colour count, planes and bit count; a cursor gets the hotspot from
// its resource's first 4 bytes, a colour count of 2^bits below 8 bits and 0 from 8 on, a
// reserved byte of 0, and its image without those 4 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "container/image_entry.h"
#include "container/resource_groups.h"
#include "io/byte_source.h"

namespace zeb {

inline ContainerType ContainerTypeOf(GroupKind kind) {
  return kind == GroupKind::Cursor ? ContainerType::Cursor : ContainerType::Icon;
}

// Appends each member of an icon or cursor group as an image of the rebuilt file: its
// directory entry there (bytes 0-7 as rebuilt, BytesInRes, and ImageOffset where the
// image is in the container) and what names it (as DescribeImage tells an icon file's
// image, PNG ordinals counted in the group). Reads a cursor's hotspot and each image's
// first 44 bytes. False when they cannot be read, or an image begins as neither a DIB
// header nor a PNG stream with its IHDR; `out` is then left as it was.
bool DescribeGroupImages(const ByteSource& bytes, const ResourceGroup& group, std::vector<ImageEntry>& out);

// The size of the file `count` images are rebuilt into; none when it would pass 2^31
// bytes, which an image named many times can make it, or 65,535 images.
std::optional<uint32_t> GroupFileSize(const ImageEntry* images, size_t count);

// The rebuilt file as a plan: its directory, then the images' ranges of the container.
struct GroupFilePlan {
  std::vector<uint8_t> Directory;
  std::vector<FileSpan> Images;
  uint32_t Size = 0;  // of the whole file
};

// None when GroupFileSize gives none.
std::optional<GroupFilePlan> PlanGroupFile(GroupKind kind, const std::vector<ImageEntry>& images);

}  // namespace zeb
