#include "editing/ani_editing.h"

#include <algorithm>
#include <unordered_map>

#include "container/ani_catalog.h"
#include "editing/ani_plan.h"
#include "editing/name_match.h"
#include "wcx/host_conventions.h"

namespace zeb {

namespace {

// A packed file as a frame: an icon or cursor file whole, or a PNG or BMP file made the
// one-image file of the animation's kind that packing it into a new container would make.
template <class CharT>
uint64_t FrameBytes(const Candidate<CharT>& file) {
  return file.Type != ContainerType::None ? file.Size : OneImageHeader::kBytes + file.Images.front().Dir.BytesInRes;
}

// The layout of a new file, which states the first frame's size and depth.
AniLayout NewLayout(const CandidateImage& first) {
  AniLayout layout;
  AniHeader& header = layout.Header;
  header.DisplayRate = kDefaultDisplayRate;
  header.Flags = AniHeader::kIconFrames;
  header.Planes = 1;
  header.Width = KeyWidth(first.Key);
  header.Height = KeyHeight(first.Key);
  header.BitCount = first.BitCount;
  return layout;
}

// The catalogue, and the chunks that the planners rewrite.
template <class CharT>
Outcome ReadAniForRewrite(const uint8_t (&)[kContainerHeadBytes], ContainerType, TextView<CharT> nameBase,
                          EditedContainer<CharT>& old) {
  return ReadAniCatalog(old.File.Get(), nameBase, old.Images, old.Animation);
}

// The file without its deleted frames and their steps; NoFramesLeft when no frame, or no
// step that shows one, would stay.
template <class CharT>
Outcome PlanAniDeletion(const EditedContainer<CharT>& old, const std::vector<bool>& deleted, RewritePlan& plan) {
  AniEdit edit;
  edit.Deleted = deleted;
  std::optional<AniPlan> planned = PlanAniRewrite(old.Animation, edit);
  if (!planned) return Outcome::TooLarge;
  // An animated cursor without frames, or without a step that shows one, is no cursor.
  bool framesLeft = std::find(deleted.begin(), deleted.end(), false) != deleted.end();
  if (!framesLeft || planned->Steps == 0) return Outcome::NoFramesLeft;
  plan = std::move(*planned);
  return Outcome::Done;
}

// The file with the listed files as frames: one listed under a frame's name takes that
// frame's place and keeps its steps (of several for one frame, the first); every other
// becomes a new last frame with a step of its own. An icon or cursor file is a frame
// whole; a PNG or BMP file becomes the one-image file of the frames' kind. Files that do
// not go in stay where they are.
template <class CharT>
Outcome PlanAniPacking(const EditedContainer<CharT>& old, const std::vector<ListedFile<CharT>>& files,
                       RewritePlan& plan, std::vector<bool>& taken) {
  const Catalog<CharT>& catalog = old.Images;
  size_t count = catalog.Entries.size();
  std::unordered_map<std::basic_string<CharT>, uint32_t> frameOfName;
  {
    CharT name[wcx::HostText<CharT>::kNameCapacity];
    for (size_t i = 0; i < count; ++i) {
      size_t length = catalog.EntryName(catalog.Entries[i], name, wcx::HostText<CharT>::kNameCapacity);
      frameOfName.emplace(ComparableName(std::basic_string_view<CharT>(name, length)), uint32_t(i));
    }
  }
  AniEdit edit;
  edit.Replaced.resize(count);
  bool any = false;
  for (size_t i = 0; i < files.size(); ++i) {
    const Candidate<CharT>& file = files[i].File;
    if (FrameBytes(file) > UINT32_MAX) continue;
    PackedFrame placed{uint32_t(i), uint32_t(FrameBytes(file))};
    auto named = frameOfName.find(ComparableName(files[i].Name));
    if (named == frameOfName.end()) {
      edit.Appended.push_back(placed);
    } else if (!edit.Replaced[named->second]) {
      edit.Replaced[named->second] = placed;
    } else {
      continue;  // of several files for one frame the first is packed
    }
    taken[i] = any = true;
  }
  if (!any) return Outcome::NoFiles;
  if (count + edit.Appended.size() > kMostAniFrames) return Outcome::TooManyImages;

  // New frames made of pictures take the kind of the frames there are.
  ContainerType pictureKind =
      count != 0 && catalog.Entries[0].Kind == EntryKind::IconFrame ? ContainerType::Icon : ContainerType::Cursor;
  auto asPicture = [&](PackedFrame& frame) {
    const Candidate<CharT>& file = files[frame.Source].File;
    if (file.Type != ContainerType::None) return;
    const CandidateImage& image = file.Images.front();
    frame.AsPicture = PackedFrame::Picture{OneImageHeader::For(pictureKind, EntryIn(image, pictureKind)),
                                           ImagePiece(image, frame.Source)};
  };
  for (std::optional<PackedFrame>& replaced : edit.Replaced) {
    if (replaced) asPicture(*replaced);
  }
  for (PackedFrame& appended : edit.Appended) asPicture(appended);

  AniLayout fresh;
  const AniLayout* layout = &old.Animation;
  if (layout->Chunks.empty()) {
    fresh = NewLayout(files[edit.Appended.front().Source].File.Images.front());
    layout = &fresh;
  }
  std::optional<AniPlan> planned = PlanAniRewrite(*layout, edit);
  if (!planned) return Outcome::TooLarge;
  plan = std::move(*planned);
  return Outcome::Done;
}

}  // namespace

template <class CharT>
const ContainerEditor<CharT>& AniEditor() {
  static const ContainerEditor<CharT> editor{
      {{ContainerType::Animated, "ANI"}}, ReadAniForRewrite<CharT>, PlanAniDeletion<CharT>, PlanAniPacking<CharT>};
  return editor;
}

template const ContainerEditor<char>& AniEditor();
template const ContainerEditor<platform::WideChar>& AniEditor();

}  // namespace zeb
