// What a format's planners are given: the old container as a rewrite reads it, and the
// files a packing lists.
#pragma once

#include <string_view>

#include "container/ani_layout.h"
#include "container/catalog.h"
#include "editing/candidate.h"
#include "editing/rewrite_plan.h"
#include "platform/unique_file.h"

namespace zeb {

// A container that is not there yet has no file, and an empty catalogue of the kind its
// name gives.
template <class CharT>
struct EditedContainer {
  platform::UniqueFile File;
  Catalog<CharT> Images;
  AniLayout Animation;  // an animated cursor's chunks, which its planner rewrites
};

// A listed file that offers images, under the name the host listed it by.
template <class CharT>
struct ListedFile {
  std::basic_string_view<CharT> Name;  // relative to the source folder
  Candidate<CharT> File;
};

// The piece that carries an image of listed file `file` into a new file: a range of it,
// or for a BMP file the icon image made of it.
inline Piece ImagePiece(const CandidateImage& image, uint32_t file) {
  if (image.Bitmap) return {Piece::From::Bitmap, 0, image.Dir.BytesInRes, file};
  return {Piece::From::Packed, image.Dir.ImageOffset, image.Dir.BytesInRes, file};
}

}  // namespace zeb
