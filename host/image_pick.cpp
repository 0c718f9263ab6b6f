#include "host/image_pick.h"

#include <cstdlib>

namespace zeb::host {

namespace {
struct Side {
  int Width, Height;
};
Side SideOf(const PickCandidate& image) {
  if (image.DirWidth == 0 && image.DirHeight == 0) return {256, 256};
  return {image.DirWidth, image.DirHeight};
}
}  // namespace

int PickImage(const std::vector<PickCandidate>& images, int width, int height, int depth) {
  long bestSum = -1;
  int bestX = 0, bestY = 0;
  for (const PickCandidate& image : images) {
    Side side = SideOf(image);
    int x = std::abs(width - side.Width), y = std::abs(height - side.Height);
    if (bestSum < 0 || x + y < bestSum) {
      bestSum = x + y;
      bestX = x;
      bestY = y;
    }
  }
  int best = -1;
  long bestDepth = -1;
  for (size_t i = 0; i < images.size(); ++i) {
    Side side = SideOf(images[i]);
    if (std::abs(width - side.Width) != bestX || std::abs(height - side.Height) != bestY) continue;
    long distance = std::labs(long(depth) - long(images[i].Bits));
    if (bestDepth < 0 || distance < bestDepth) {
      best = int(i);
      bestDepth = distance;
    }
  }
  return best;
}

}  // namespace zeb::host
