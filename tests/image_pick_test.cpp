// The pick rule against user32's own on directories made to tie and to miss in every
// way; the Windows builds only, where user32 is there to ask.
#include "host/image_pick.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zeb::host {
namespace {

#ifdef _WIN32
// A resource directory (14-byte entries ending in the resource id) of the candidates.
std::vector<uint8_t> ResourceDirectory(const std::vector<PickCandidate>& images) {
  std::vector<uint8_t> dir(6 + 14 * images.size(), 0);
  dir[2] = 1;
  dir[4] = uint8_t(images.size());
  dir[5] = uint8_t(images.size() >> 8);
  for (size_t i = 0; i < images.size(); ++i) {
    uint8_t* e = dir.data() + 6 + 14 * i;
    e[0] = images[i].DirWidth;
    e[1] = images[i].DirHeight;
    e[4] = 1;
    e[6] = uint8_t(images[i].Bits);
    e[7] = uint8_t(images[i].Bits >> 8);
    e[8] = 100;
    e[12] = uint8_t(i + 1);
    e[13] = uint8_t((i + 1) >> 8);
  }
  return dir;
}

int ScreenDepth() {
  HDC screen = GetDC(nullptr);
  int depth = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return depth;
}

TEST(PickImageTest, ChoosesAsUser32Does) {
  int depth = ScreenDepth();
  uint32_t seed = 12345;
  auto next = [&](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  const uint8_t sides[] = {0, 0, 16, 20, 24, 30, 32, 34, 40, 48, 64, 96, 128, 200, 255, 1};
  const uint32_t depths[] = {1, 4, 8, 16, 24, 32, 0, 2};
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<PickCandidate> images(1 + next(7));
    for (PickCandidate& image : images) {
      image.DirWidth = sides[next(16)];
      image.DirHeight = next(4) == 0 ? sides[next(16)] : image.DirWidth;
      image.Bits = depths[next(8)];
    }
    std::vector<uint8_t> dir = ResourceDirectory(images);
    for (int size : {16, 20, 24, 32, 40, 48, 64, 96, 128, 256, 33}) {
      int want = LookupIconIdFromDirectoryEx(dir.data(), TRUE, size, size, LR_DEFAULTCOLOR) - 1;
      std::string listed;
      for (const PickCandidate& image : images)
        listed += " " + std::to_string(image.DirWidth) + "x" + std::to_string(image.DirHeight) + "/" +
                  std::to_string(image.Bits);
      ASSERT_EQ(PickImage(images, size, size, depth), want) << "size " << size << " depth " << depth << ":" << listed;
      ++compared;
    }
  }
  std::printf("compared %d picks at screen depth %d\n", compared, depth);
}
#else
TEST(PickImageTest, ChoosesAsUser32Does) { GTEST_SKIP() << "user32 is asked on the Windows builds"; }
#endif

}  // namespace
}  // namespace zeb::host
