// A DIB image of an icon or cursor as a PNG file: its pixels as DibPixels reads them,
// written by PngWriter and handed out in pieces, so that extraction writes the file as it
// is made, holding no more than a block of rows and a segment of the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "container/dib_pixels.h"
#include "container/icon_format.h"

namespace zeb {

class PngWriter;

// The size to list for the PNG of a DIB image, from the start of its header: that of the
// PNG with its rows stored uncompressed, which the file made never passes. 0 when the
// header gives no pixels (converting it then fails).
uint64_t DibPngSizeBound(const uint8_t (&head)[kImageHeadBytes]);

class DibPng {
 public:
  DibPng();
  ~DibPng();
  DibPng(const DibPng&) = delete;
  DibPng& operator=(const DibPng&) = delete;

  // As DibPixels::Open; once per converter. Exhausted memory throws std::bad_alloc.
  DibPixelsFault Open(const ByteSource& source, uint64_t offset, uint32_t size);

  enum class Step { Piece, End, ReadFailed };
  // After a successful Open: the next piece of the file, valid until the next call (a
  // Piece of at least one byte); End once the file is complete; ReadFailed when the
  // source would not give a row, after which the file cannot be completed.
  Step Next(const uint8_t*& bytes, size_t& count);

 private:
  DibPixels pixels_;
  std::unique_ptr<PngWriter> writer_;
  std::vector<uint8_t> run_;  // converted pixels on their way into the writer
  uint32_t nextRow_ = 0;
  bool handedOut_ = false;
  bool finished_ = false;
};

}  // namespace zeb
