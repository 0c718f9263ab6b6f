// The PNG rules of the image check: signature, IHDR first with legal fields, every
// chunk's CRC, IDAT data that inflates to exactly what IHDR implies, and IEND.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "container/image_fault.h"

struct z_stream_s;

namespace zeb {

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
  bool sawData_ = false;
  uint64_t expectedBytes_ = 0;
  uint64_t inflatedBytes_ = 0;
  bool streamOpen_ = false;
  bool streamEnded_ = false;
  std::unique_ptr<z_stream_s> stream_;
  std::vector<uint8_t> scratch_;
};

// The bytes that a PNG image's IHDR fields imply the inflated IDAT stream holds: one
// filter byte per row, per pass when interlaced. Saturates at the largest value.
uint64_t PngInflatedBytes(uint32_t width, uint32_t height, uint32_t bitsPerPixel, bool interlaced);

}  // namespace zeb
