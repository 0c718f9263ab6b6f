// A DIB image of an icon or cursor as straight 8-bit RGBA pixels, row by row from the top.
//
// Colour comes from the colour bits and the colour table (an index past a short table is
// black); fields of bit masks narrower than 8 bits are widened by repeating their bits.
// Transparency comes from the alpha channel of a 32-bit image in which any pixel has
// alpha, otherwise from the AND mask: a set bit is transparent even where the colour is
// not black (the system inverts the screen there, which a picture cannot). An image
// without room for its mask is opaque.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "io/byte_source.h"

namespace zeb {

enum class DibPixelsFault : uint8_t {
  None,
  Damaged,  // the image check finds it damaged, or the source does not hold all of it
  // Sound, but without rows of pixels to read: colour data compressed as PNG, bit masks
  // at a depth other than 16 and 32 bits, or a height of no whole row.
  NoPixels,
  ReadFailed,  // the source holds the bytes but would not give them
};

struct DibSides {
  uint32_t Width = 0;
  uint32_t Height = 0;
};
// The sides of the pixels as DibPixels reads them from the start of a DIB header (the
// first kImageHeadBytes bytes of an image hold them); none when it gives no whole row.
std::optional<DibSides> DibPixelSides(const uint8_t* head, size_t count);

class DibPixels {
 public:
  // The image of `size` bytes (its BytesInRes) at `offset` in the source. The source
  // must outlive the reader. Exhausted memory throws std::bad_alloc; what is allocated
  // is bounded by the bytes of the image that the source was found to hold.
  DibPixelsFault Open(const ByteSource& source, uint64_t offset, uint32_t size);

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }

  // Makes row `y` (0 is the top) the current one; false when the source would not give
  // its bytes.
  bool ReadRow(uint32_t y);
  // Pixels [first, first + count) of the current row, 4 bytes each.
  void Pixels(uint32_t first, uint32_t count, uint8_t* rgba) const;

 private:
  // Stored rows of one kind (colour or mask) read a block at a time, in the order in
  // which the image's rows are asked for.
  struct RowBlock {
    uint64_t Offset = 0;  // of stored row 0 within the image
    uint32_t RowBytes = 0;
    uint32_t RowsPerBlock = 0;
    uint32_t First = 0;  // the stored row at the start of the buffer
    uint32_t Held = 0;   // rows held
    std::vector<uint8_t> Bytes;
  };
  struct Channel {
    uint32_t Mask = 0;
    uint32_t Shift = 0;
    uint32_t Bits = 0;
    uint8_t Of(uint32_t pixel) const;
  };
  enum class Format : uint8_t { Indexed, Bgr, Bgra, Masked };

  // The pixel format and its channels; masks red, green, blue and alpha as the header has them.
  void SetUpChannels(uint32_t compression, const uint32_t (&masks)[4]);
  bool HoldRow(RowBlock& block, uint32_t stored);
  DibPixelsFault ScanAlpha();

  ByteSource image_ = ByteSource::OfMemory(nullptr, 0);
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t bits_ = 0;
  bool topDown_ = false;
  bool useAlpha_ = false;
  bool maskUsed_ = false;
  Format format_ = Format::Indexed;
  Channel red_, green_, blue_, alpha_;
  uint8_t palette_[256][3] = {};
  RowBlock colour_, mask_;
  uint32_t current_ = 0;  // the stored row that Pixels reads
};

}  // namespace zeb
