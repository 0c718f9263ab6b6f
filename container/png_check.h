// The PNG rules of the image check: signature, IHDR first with legal fields, every
// chunk's CRC, a palette before the data of a palette image, IDAT data that inflates to
// exactly what IHDR implies in rows of known filter types, and IEND.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "container/image_fault.h"

struct z_stream_s;

namespace zeb {

// Follows the inflated IDAT stream row by row, pass by pass when interlaced: each row is
// a filter byte and the row's pixels.
class PngRows {
 public:
  // An image of no pixels: nothing to follow.
  PngRows() : PngRows(0, 0, 0, false) {}
  PngRows(uint32_t width, uint32_t height, uint32_t bitsPerPixel, bool interlaced);
  // The next bytes of the stream; false when a row's filter type is none of 0 to 4.
  // Bytes after the last row are not looked at.
  bool Follow(const uint8_t* data, size_t count);

 private:
  void StartPass(uint32_t pass);

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t bitsPerPixel_ = 0;
  bool interlaced_ = false;
  uint32_t pass_ = 0;
  uint64_t rowsLeft_ = 0;  // in the pass, the current row included
  uint64_t rowBytes_ = 0;
  uint64_t rowAt_ = 0;  // bytes of the current row already seen
};

class PngCheck {
 public:
  explicit PngCheck(ImageFacts& facts);
  ~PngCheck();
  PngCheck(const PngCheck&) = delete;
  PngCheck& operator=(const PngCheck&) = delete;

  // Stops at the first fault, which it then keeps.
  void Feed(const uint8_t* data, size_t count);
  ImageFault Finish() const;

 private:
  enum class Stage { Signature, ChunkHead, ChunkData, ChunkCrc, Ended };
  void EndChunkHead();
  void ChunkData(const uint8_t* data, size_t count);
  void EndChunkData();
  void EndChunk();
  void Inflate(const uint8_t* data, size_t count);

  ImageFacts& facts_;
  ImageFault fault_ = ImageFault::None;
  Stage stage_ = Stage::Signature;
  uint8_t field_[13] = {};  // the signature, a chunk's head, IHDR's data or a CRC as it arrives
  uint32_t fieldBytes_ = 0;
  uint32_t chunkLength_ = 0;
  uint32_t chunkLeft_ = 0;
  uint32_t chunkType_ = 0;
  unsigned long crc_ = 0;
  bool sawHeader_ = false;
  bool needsPalette_ = false;
  bool sawPalette_ = false;
  bool sawData_ = false;
  uint64_t expectedBytes_ = 0;
  uint64_t inflatedBytes_ = 0;
  bool streamOpen_ = false;
  bool streamEnded_ = false;
  PngRows rows_;
  std::unique_ptr<z_stream_s> stream_;
  std::vector<uint8_t> scratch_;
};

// The bytes that a PNG image's IHDR fields imply the inflated IDAT stream holds: one
// filter byte per row, per pass when interlaced. Saturates at the largest value.
uint64_t PngInflatedBytes(uint32_t width, uint32_t height, uint32_t bitsPerPixel, bool interlaced);

}  // namespace zeb
