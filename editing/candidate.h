// A listed file examined for packing: a file whose images can join a container.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editing/candidate_image.h"
#include "platform/file.h"

namespace zeb {

template <class CharT>
struct Candidate {
  std::basic_string<CharT> Path;  // the source folder and the listed name, as the host gave them
  platform::NativePath NativePath;
  std::vector<CandidateImage> Images;  // in the file's order
  uint64_t Size = 0;
  ContainerType Type = ContainerType::None;  // of an icon or cursor file; None for a PNG or BMP file
};

// The file's images; none for a file that offers none (missing, a folder, unreadable,
// of no kind that can be packed, or the container being packed into, which moving the
// packed files would delete).
template <class CharT>
std::optional<Candidate<CharT>> ExamineCandidate(std::basic_string<CharT> path, platform::FileHandle container);

}  // namespace zeb
