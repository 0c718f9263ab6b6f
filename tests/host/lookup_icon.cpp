// For each icon file: the image user32's LookupIconIdFromDirectoryEx picks at each common
// size, in the lines `wcxhost check` prints, so that a test can compare the two. Each
// image is described by its directory's width and height and its own bits per pixel, as
// the check does.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "container/icon_format.h"
#include "container/image_check.h"

namespace {

std::vector<uint8_t> ReadWhole(const wchar_t* path) {
  std::vector<uint8_t> bytes;
  FILE* file = _wfopen(path, L"rb");
  if (file == nullptr) return bytes;
  uint8_t chunk[65536];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  fclose(file);
  return bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace zeb;
  HDC screen = GetDC(nullptr);
  std::printf("depth %d\n", GetDeviceCaps(screen, BITSPIXEL));
  ReleaseDC(nullptr, screen);
  for (int a = 1; a < argc; ++a) {
    std::vector<uint8_t> file = ReadWhole(argv[a]);
    std::printf("file %d\n", a);
    if (file.size() < IconDirHeader::kBytes) continue;
    IconDirHeader header = IconDirHeader::Load(file.data());
    if (header.Type != 1 || header.Count == 0 || file.size() < 6 + 16 * size_t(header.Count)) continue;
    // A resource directory: 14-byte entries that end in the resource id.
    std::vector<uint8_t> dir(6 + 14 * size_t(header.Count), 0);
    std::copy(file.begin(), file.begin() + 6, dir.begin());
    for (size_t i = 0; i < header.Count; ++i) {
      IconDirEntry entry = IconDirEntry::Load(file.data() + 6 + 16 * i);
      ImageFacts facts;
      size_t available =
          entry.ImageOffset < file.size() ? std::min<size_t>(file.size() - entry.ImageOffset, entry.BytesInRes) : 0;
      CheckImage(file.data() + (available != 0 ? entry.ImageOffset : 0), available, entry.BytesInRes, &facts);
      uint8_t* out = dir.data() + 6 + 14 * i;
      StoreLe32(out, entry.Opaque0);
      StoreLe16(out + 4, 1);
      StoreLe16(out + 6, uint16_t(facts.BitsPerPixel));
      StoreLe32(out + 8, entry.BytesInRes);
      StoreLe16(out + 12, uint16_t(i + 1));
    }
    for (int size : {16, 20, 24, 32, 40, 48, 64, 96, 128, 256})
      std::printf("shown at %d: image %d\n", size,
                  LookupIconIdFromDirectoryEx(dir.data(), TRUE, size, size, LR_DEFAULTCOLOR));
  }
  return 0;
}
