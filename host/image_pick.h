// Which image of an icon's directory the system shows at a given size and screen depth.
#pragma once

#include <cstdint>
#include <vector>

namespace zeb::host {

struct PickCandidate {
  uint8_t DirWidth = 0;  // as the directory stores it: 0 with a 0 height means 256
  uint8_t DirHeight = 0;
  uint32_t Bits = 0;  // the image's bits per pixel
};

// The index of the image user32's LookupIconIdFromDirectoryEx chooses: the least sum of
// the width and height distances (the first of equals), then among the images at those
// distances the least depth distance (again the first of equals). -1 for no images.
int PickImage(const std::vector<PickCandidate>& images, int width, int height, int depth);

}  // namespace zeb::host
