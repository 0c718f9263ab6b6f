// The header and directory of an icon or cursor file, read from its bytes: one reader of
// them for listing, checking and packing alike.
#pragma once

#include <cstdint>
#include <vector>

#include "container/icon_format.h"
#include "io/byte_source.h"

namespace zeb {

enum class DirectoryRead {
  Read,
  NotIconFile,  // the head cannot be read, or the container test finds no icon or cursor in it
  CutShort,     // the directory cannot be read whole: it runs past the end of the bytes
};

// The container test for icon and cursor files: the kind their 22-byte head (as many as
// `headBytes` of it) makes them, where it does not tell, by the first image's signature
// in `file`; None for any other file.
ContainerType RecogniseIconFile(const uint8_t (&head)[kContainerHeadBytes], size_t headBytes, const ByteSource& file);

class IconDirectory {
 public:
  // Reads the head of `source`, applies the container test to it (an animated cursor is
  // no icon file here) and reads the directory. Type and Count are those of the head
  // once it passed, on CutShort as well. A count that the source cannot hold costs no
  // allocation.
  DirectoryRead ReadFrom(const ByteSource& source);

  ContainerType Type() const { return type_; }
  uint32_t Count() const { return count_; }
  // The record of image `index`, below Count(), once the directory has been read.
  IconDirEntry Entry(uint32_t index) const {
    return IconDirEntry::Load(records_.data() + size_t(index) * IconDirEntry::kBytes);
  }

 private:
  ContainerType type_ = ContainerType::None;
  uint32_t count_ = 0;
  std::vector<uint8_t> records_;  // read in one piece, loaded a record at a time
};

}  // namespace zeb
