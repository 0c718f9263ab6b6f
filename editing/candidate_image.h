// The images a listed file offers for packing, read from its bytes: a PNG file, a BMP
// file, or every image of an icon or cursor file.
#pragma once

#include <optional>
#include <vector>

#include "container/icon_format.h"
#include "container/image_entry.h"
#include "editing/bitmap_file.h"
#include "io/byte_source.h"

namespace zeb {

struct CandidateImage {
  // Bytes 0-7 as an image of its kind stores them, the image's size, and where its data
  // starts in the file (a BMP file's image is made anew and has no such place).
  IconDirEntry Dir;
  ImageKey Key = 0;
  ContainerType Kind = ContainerType::Icon;  // Cursor for an image of a cursor file
  uint16_t BitCount = 0;                     // the DIB header's bit count, or the PNG depth
  std::optional<BitmapLayout> Bitmap;        // set for a BMP file
};

// The file's images in its order; none when the file is none of the kinds above or any
// part of it is unsound (an image the image check finds damaged, a BMP of a kind icons
// cannot hold, an icon file whose directory points past its end). Every image holds at
// least the bytes a catalogue reads of it. `fileType`, when given, is set to the icon or
// cursor file's type, or None for a PNG or BMP file.
std::optional<std::vector<CandidateImage>> ReadCandidateImages(const ByteSource& file,
                                                               ContainerType* fileType = nullptr);

// Its directory entry in a container of `type`, without the offset. An image that
// changes kind gets sound bytes 4-7: the hotspot (0, 0) in a cursor container, planes 1
// and its bit count in an icon container.
IconDirEntry EntryIn(const CandidateImage& image, ContainerType type);

}  // namespace zeb
