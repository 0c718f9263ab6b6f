#include "container/ani_catalog.h"

#include "container/ani_loading.h"

namespace zeb {

namespace {

template <class CharT>
void BuildAniCatalog(const AniLayout& layout, TextView<CharT> nameBase, Catalog<CharT>& out) {
  Catalog<CharT> catalog;
  catalog.NameBase.assign(nameBase.data(), nameBase.size());
  catalog.Type = ContainerType::Animated;
  catalog.FrameDigits = FrameDigits(layout.Frames.size());
  catalog.Entries.reserve(layout.Frames.size());
  for (size_t i = 0; i < layout.Frames.size(); ++i) {
    const AniFrame& frame = layout.Frames[i];
    ImageEntry e;
    e.Dir.ImageOffset = frame.Data.Offset;
    e.Dir.BytesInRes = frame.Data.Size;
    e.UnpackedSize = frame.Data.Size;
    e.Kind = frame.Type == ContainerType::Cursor ? EntryKind::CursorFrame : EntryKind::IconFrame;
    e.Frame = uint32_t(i);
    catalog.Entries.push_back(e);
  }
  catalog.Unloadable = JudgeAniLoading(layout).Fault != AniLoadFault::None;
  out = std::move(catalog);
}

}  // namespace

template <class CharT>
Outcome ReadAniCatalog(platform::FileHandle file, TextView<CharT> nameBase, Catalog<CharT>& out, AniLayout& layout) {
  std::optional<uint64_t> size = platform::SizeOf(file);
  if (!size) return Outcome::CatalogueUnreadable;
  AniLayout read;
  switch (ReadAniLayout(ByteSource::OfFile(file, *size), read)) {
    case AniReadOutcome::Read:
      break;
    case AniReadOutcome::Unknown:
      return Outcome::NotAContainer;
    case AniReadOutcome::Damaged:
      return Outcome::CatalogueUnreadable;
  }
  BuildAniCatalog(read, nameBase, out);
  layout = std::move(read);
  return Outcome::Done;
}

template Outcome ReadAniCatalog(platform::FileHandle, TextView<char>, Catalog<char>&, AniLayout&);
template Outcome ReadAniCatalog(platform::FileHandle, TextView<platform::WideChar>, Catalog<platform::WideChar>&,
                                AniLayout&);

}  // namespace zeb
