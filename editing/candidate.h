// A listed file examined for packing: a one-image icon or cursor file whose image can
// join a container.
#pragma once

#include <optional>
#include <string>

#include "container/icon_format.h"
#include "container/image_entry.h"
#include "platform/file.h"

namespace zeb {

template <class CharT>
struct Candidate {
  std::basic_string<CharT> Path;  // the source folder and the listed name, as the host gave them
  platform::NativePath NativePath;
  IconDirEntry Dir;  // the file's eight stored bytes and its image size; its data starts at byte 22
  ImageKey Key = 0;
};

// The file's image when it holds exactly one and that image can be keyed; none for
// anything else (missing, a folder, too short, not a container, several images, or the
// container being packed into, which moving the packed files would delete).
template <class CharT>
std::optional<Candidate<CharT>> ExamineCandidate(std::basic_string<CharT> path, platform::FileHandle container);

}  // namespace zeb
