// An 8-bit RGBA image as a PNG stream, made as its pixels arrive and handed out in
// pieces, so that a copy can write it with no more held than a few blocks of it.
//
// The rows go unfiltered into one zlib stream, cut into stored-block sized segments of
// 65535 bytes, each in an IDAT chunk of its own. A segment that deflates to more than a
// stored block would take is stored instead: the stream is never longer than the same
// image with every row stored, which StoredPngSize gives without encoding anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct z_stream_s;

namespace zeb {

// zlib's default level: the floor a conversion is measured against compresses at it too.
constexpr int kPngDeflateLevel = 6;

// The size of the PNG stream of a width × height RGBA image with its rows stored
// uncompressed: the most that PngWriter makes of it.
uint64_t StoredPngSize(uint32_t width, uint32_t height);

class PngWriter {
 public:
  // Sides of 1 to 2^31 - 1. Exhausted memory throws std::bad_alloc.
  PngWriter(uint32_t width, uint32_t height);
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // Each row from the top: BeginRow, then its pixels, 4 bytes each, in as many calls as
  // suit; the pixels of all calls of a row add up to the width.
  void BeginRow();
  void AddPixels(const uint8_t* rgba, size_t count);
  // After the last row: the last IDAT chunk and IEND follow.
  void Finish();

  // The bytes made since the last call: the signature and IHDR first, then whole chunks
  // as segments fill, the rest at Finish. Valid until the next call of any of these.
  const std::vector<uint8_t>& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }

 private:
  void Add(const uint8_t* bytes, size_t count);
  void WriteSegment(bool last);

  std::unique_ptr<z_stream_s> stream_;
  bool streamOpen_ = false;
  bool firstSegment_ = true;
  uint32_t adler_ = 1;
  std::vector<uint8_t> segment_;
  size_t segmentBytes_ = 0;
  std::vector<uint8_t> output_;
};

}  // namespace zeb
