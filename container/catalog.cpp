#include "container/catalog.h"

#include <cstring>

#include "container/dib_png.h"
#include "container/icon_directory.h"
#include "io/positioned_io.h"

namespace zeb {

namespace {
constexpr uint32_t kHeadWindowBytes = 65536;
// A head joins the window only this close behind the previous one, so that the bytes
// read between heads are no more than the pages a read of each head would touch.
constexpr uint32_t kHeadGapBytes = 4096;
}  // namespace

template <class CharT>
bool BuildCatalog(const ByteSource& source, TextView<CharT> nameBase, Catalog<CharT>& out) {
  IconDirectory directory;
  if (directory.ReadFrom(source) != DirectoryRead::Read) return false;
  uint32_t count = directory.Count();
  Catalog<CharT> catalog;
  catalog.NameBase.assign(nameBase.data(), nameBase.size());
  catalog.Type = directory.Type();
  catalog.Entries.reserve(count);

  // Heads that lie close together come in one read: small images packed back to back
  // would otherwise cost a system call each. Images far apart still cost one read of
  // their 44 bytes each.
  std::vector<uint8_t> window(kHeadWindowBytes);
  uint32_t windowStart = 0, windowBytes = 0;
  uint32_t pngOrdinal = 0;
  for (uint32_t i = 0; i < count; ++i) {
    IconDirEntry dir = directory.Entry(i);
    uint32_t offset = dir.ImageOffset;
    bool inWindow = offset >= windowStart && uint64_t(offset) + kImageHeadBytes <= uint64_t(windowStart) + windowBytes;
    if (!inWindow) {
      // Even an image smaller than this must have 44 readable bytes at its offset.
      if (!IsReachable(offset)) return false;
      uint32_t last = offset;
      for (uint32_t j = i + 1; j < count; ++j) {
        uint32_t next = directory.Entry(j).ImageOffset;
        if (next < last || next - last > kHeadGapBytes || !IsReachable(next) ||
            next + kImageHeadBytes - offset > kHeadWindowBytes)
          break;
        last = next;
      }
      uint32_t end = last + kImageHeadBytes;
      windowStart = offset;
      windowBytes = source.ReadSome(offset, window.data(), end - offset);
      if (windowBytes < kImageHeadBytes) return false;
    }
    uint8_t imageHead[kImageHeadBytes];
    std::memcpy(imageHead, window.data() + (offset - windowStart), kImageHeadBytes);
    ImageEntry& entry = catalog.Entries.emplace_back(DescribeImage(dir, imageHead, catalog.Type, pngOrdinal));
    entry.PngSize = IsPng(entry.Kind) ? dir.BytesInRes : DibPngSizeBound(imageHead);
  }
  out = std::move(catalog);
  return true;
}

template <class CharT>
void ShowPngFolder(Catalog<CharT>& catalog) {
  std::basic_string<CharT> base;
  for (const char* c = kPngFolderName; *c != 0; ++c) base += CharT(*c);
  base += CharT(platform::kSeparator);
  catalog.PngFolderBase = base + catalog.NameBase;
}

template void ShowPngFolder(Catalog<char>&);
template void ShowPngFolder(Catalog<platform::WideChar>&);
template bool BuildCatalog(const ByteSource&, TextView<char>, Catalog<char>&);
template bool BuildCatalog(const ByteSource&, TextView<platform::WideChar>, Catalog<platform::WideChar>&);

}  // namespace zeb
