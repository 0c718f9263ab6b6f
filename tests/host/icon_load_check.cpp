// The system as the judge of a written container: loads every image of an icon or cursor
// file with LoadImageW(LR_LOADFROMFILE) at its own size, as programs load them, and
// prints per image "WIDTH HEIGHT HOTX HOTY" (a cursor's hotspot as GetIconInfo gives it,
// "- -" for an icon). Exits with 1 when an image does not load at its size.
//
//     icon_load_check FILE
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The bitmap's size, in pixels.
bool SizeOf(HBITMAP bitmap, LONG& width, LONG& height) {
  BITMAP info;
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) return false;
  width = info.bmWidth;
  height = info.bmHeight;
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon_load_check FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 6) return 2;
  bool cursor = Le(file, 2, 2) == 2;
  uint32_t count = Le(file, 4, 2);
  bool allLoaded = true;
  for (uint32_t i = 0; i < count; ++i) {
    size_t entry = 6 + 16 * size_t(i);
    if (entry + 16 > file.size()) return 2;
    uint32_t offset = Le(file, entry + 12, 4);
    if (uint64_t(offset) + 26 > file.size()) return 2;
    bool png = file[offset] == 0x89 && file[offset + 1] == 'P';
    int width = int(png ? Be32(file, offset + 16) : Le(file, offset + 4, 4));
    int height = int(png ? Be32(file, offset + 20) : Le(file, offset + 8, 4) / 2);
    HANDLE image = LoadImageW(nullptr, argv[1], cursor ? IMAGE_CURSOR : IMAGE_ICON, width, height, LR_LOADFROMFILE);
    ICONINFO info{};
    LONG shownWidth = 0, shownHeight = 0;
    bool loaded = image != nullptr && GetIconInfo(static_cast<HICON>(image), &info);
    if (loaded) {
      // A colour image has a mask of its own size; a monochrome one holds both, stacked.
      bool colour = info.hbmColor != nullptr;
      loaded = SizeOf(colour ? info.hbmColor : info.hbmMask, shownWidth, shownHeight) && shownWidth == width &&
               shownHeight == (colour ? height : 2 * height);
      if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
      if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    }
    if (!loaded) {
      std::printf("%d %d failed\n", width, height);
      allLoaded = false;
    } else if (cursor) {
      std::printf("%d %d %lu %lu\n", width, height, info.xHotspot, info.yHotspot);
    } else {
      std::printf("%d %d - -\n", width, height);
    }
    if (image != nullptr) DestroyIcon(static_cast<HICON>(image));
  }
  return allLoaded ? 0 : 1;
}
