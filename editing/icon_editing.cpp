#include "editing/icon_editing.h"

#include <algorithm>
#include <unordered_set>

#include "container/container_format.h"
#include "editing/icon_plan.h"

namespace zeb {

namespace {

constexpr uint32_t kMostImages = 65535;

// An image of the old file, from where it is there.
PlacedImage OldImage(const ImageEntry& entry, uint32_t index) {
  return {entry.Dir, {Piece::From::Container, entry.Dir.ImageOffset, entry.Dir.BytesInRes, 0, index}};
}

// Icons and cursors are rewritten from their catalogue alone.
template <class CharT>
Outcome ReadIconForRewrite(const uint8_t (&head)[kContainerHeadBytes], ContainerType kind, TextView<CharT> nameBase,
                           EditedContainer<CharT>& old) {
  return FormatOf(kind)->Reader<CharT>()(head, old.File.Get(), kind, nameBase, old.Images);
}

// The file without its deleted images, the others in their order.
template <class CharT>
Outcome PlanIconDeletion(const EditedContainer<CharT>& old, const std::vector<bool>& deleted, RewritePlan& plan) {
  const std::vector<ImageEntry>& entries = old.Images.Entries;
  std::vector<PlacedImage> kept;
  kept.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!deleted[i]) kept.push_back(OldImage(entries[i], uint32_t(i)));
  }
  return PlanIconFile(old.Images.Type, kept, old.File.Get(), plan);
}

// The file with the listed files' images: an image with the key of a packed one is
// dropped for it, and of several packed images with one key the first in list order
// goes in. All are written in descending key order, equal keys (which only the old
// file's images share) in their order. A file goes in whole when all its images do.
template <class CharT>
Outcome PlanIconPacking(const EditedContainer<CharT>& old, const std::vector<ListedFile<CharT>>& files,
                        RewritePlan& plan, std::vector<bool>& taken) {
  struct Keyed {
    ImageKey Key;
    PlacedImage Image;
  };
  ContainerType type = old.Images.Type;
  std::unordered_set<ImageKey> packedKeys;
  std::vector<Keyed> added;
  for (size_t i = 0; i < files.size(); ++i) {
    taken[i] = true;
    for (const CandidateImage& image : files[i].File.Images) {
      if (!packedKeys.insert(image.Key).second) {
        taken[i] = false;
        continue;
      }
      added.push_back({image.Key, {EntryIn(image, type), ImagePiece(image, uint32_t(i))}});
    }
  }
  if (added.empty()) return Outcome::NoFiles;

  // The old images in catalogue order, then the packed ones in list order; a stable sort
  // by descending key keeps equal keys in that order.
  const std::vector<ImageEntry>& entries = old.Images.Entries;
  std::vector<Keyed> images;
  images.reserve(entries.size() + added.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (packedKeys.count(entries[i].Key) == 0) images.push_back({entries[i].Key, OldImage(entries[i], uint32_t(i))});
  }
  images.insert(images.end(), added.begin(), added.end());
  if (images.size() > kMostImages) return Outcome::TooManyImages;
  std::stable_sort(images.begin(), images.end(), [](const Keyed& a, const Keyed& b) { return a.Key > b.Key; });
  std::vector<PlacedImage> placed;
  placed.reserve(images.size());
  for (const Keyed& image : images) placed.push_back(image.Image);
  return PlanIconFile(type, placed, old.File.Get(), plan);
}

}  // namespace

template <class CharT>
const ContainerEditor<CharT>& IconEditor() {
  static const ContainerEditor<CharT> editor{{{ContainerType::Icon, "ICO"}, {ContainerType::Cursor, "CUR"}},
                                             ReadIconForRewrite<CharT>,
                                             PlanIconDeletion<CharT>,
                                             PlanIconPacking<CharT>};
  return editor;
}

template const ContainerEditor<char>& IconEditor();
template const ContainerEditor<platform::WideChar>& IconEditor();

}  // namespace zeb
