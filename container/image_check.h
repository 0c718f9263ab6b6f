// Whether an image's bytes are sound: what no reader can get right is damage, what is
// merely unusual is not. The bytes arrive in pieces, as a copy reads them, so an image of
// any size is checked in constant memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "container/image_fault.h"

namespace zeb {

class ByteSource;
class PngCheck;

class ImageCheck {
 public:
  // `size` is the image's BytesInRes. Exhausted memory throws std::bad_alloc.
  explicit ImageCheck(uint32_t size);
  ~ImageCheck();
  ImageCheck(const ImageCheck&) = delete;
  ImageCheck& operator=(const ImageCheck&) = delete;

  // The next bytes of the image; bytes beyond its size are not looked at.
  void Feed(const uint8_t* data, size_t count);
  // The verdict once every byte that could be read has been fed.
  ImageFault Finish();
  const ImageFacts& Facts() const { return facts_; }

 private:
  ImageFault FinishDib();

  uint32_t size_;
  uint32_t fed_ = 0;
  ImageFacts facts_;
  // The start of the image: enough for the largest DIB header and its bit-field masks.
  uint8_t head_[136] = {};
  uint32_t headBytes_ = 0;
  std::unique_ptr<PngCheck> png_;
};

// The whole image in one buffer: `data` holds the bytes that could be read of it.
ImageFault CheckImage(const uint8_t* data, size_t count, uint32_t size, ImageFacts* facts = nullptr);
// The image of `size` bytes at `offset` in the source, read in pieces as far as the
// source holds it.
ImageFault CheckImageAt(const ByteSource& source, uint64_t offset, uint32_t size, ImageFacts* facts = nullptr);

// The depth that entry names and keys give an image, and that packing writes into its
// directory entry: a DIB's bit count, a PNG's PngDepth.
uint32_t EntryDepth(const ImageFacts& facts);

// A whole icon or cursor file, as an animated cursor's frame holds it: sound when it
// passes the container test, its directory lies inside it and every image it lists is
// sound and inside it.
bool IsSoundIconFile(const uint8_t* data, size_t count);

}  // namespace zeb
