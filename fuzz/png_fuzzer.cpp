// Converts arbitrary bytes, taken as a DIB image of an icon, to a PNG file as extraction
// does. A damaged image is refused, as the image check calls it; a converted one is a
// sound PNG of the image's sides that the image check passes, within the size listed for
// it.
//
// Input: the image's size against its bytes (the low four bits, minus 8), then the image.
#include <algorithm>

#include "container/dib_png.h"
#include "container/image_check.h"
#include "fuzz/harness.h"

namespace {

using namespace zeb;
using namespace zeb::fuzz;

// Inputs whose file would be larger are not converted: they take long and find nothing new.
constexpr uint64_t kMostPngBytes = 8 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  InputReader input(data, size);
  int sizeChange = (input.Byte() & 0x0F) - 8;
  Bytes image = input.Rest();
  if (int64_t(image.size()) + sizeChange < 0) return 0;
  uint32_t declared = uint32_t(int64_t(image.size()) + sizeChange);

  uint8_t head[kImageHeadBytes] = {};
  std::copy_n(image.begin(), std::min(image.size(), sizeof head), head);
  uint64_t bound = DibPngSizeBound(head);
  if (bound > kMostPngBytes) return 0;

  ImageFacts facts;
  ImageFault fault = CheckImage(image.data(), image.size(), declared, &facts);
  DibPng png;
  DibPixelsFault opened = png.Open(ByteSource::OfMemory(image.data(), image.size()), 0, declared);
  Require((fault != ImageFault::None) == (opened == DibPixelsFault::Damaged), "the image check's verdict is not kept");
  Require(opened != DibPixelsFault::ReadFailed, "memory failed to read");
  if (opened != DibPixelsFault::None) return 0;

  Bytes file;
  const uint8_t* piece = nullptr;
  size_t count = 0;
  for (DibPng::Step step; (step = png.Next(piece, count)) != DibPng::Step::End;) {
    Require(step == DibPng::Step::Piece && count > 0, "a piece of memory failed to read");
    file.insert(file.end(), piece, piece + count);
  }
  Require(file.size() <= bound, "the file passes its listed size");
  ImageFacts made;
  Require(CheckImage(file.data(), file.size(), uint32_t(file.size()), &made) == ImageFault::None,
          "the image check finds the file damaged");
  Require(made.Png && made.Width == facts.Width && made.Height == facts.Height && made.PngColorType == 6,
          "the file is not RGBA of the image's sides");
  return 0;
}
