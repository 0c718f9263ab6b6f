// What the image check finds: the faults that make an image damaged, and the facts it
// read on the way, for reports about the image.
#pragma once

#include <cstdint>

namespace zeb {

enum class ImageFault : uint8_t {
  None,
  CutOff,  // the image's bytes do not lie wholly inside the file
  DibHeaderSize,
  DibWidth,
  DibHeight,
  DibPlanes,
  DibBitCount,
  DibCompression,
  DibColourBytes,  // header, palette and colour rows need more bytes than the image holds
  PngSignature,
  PngHeaderFirst,  // the first chunk is not a 13-byte IHDR
  PngHeaderFields,
  PngChunkCrc,
  PngNoPalette,   // a palette image without a PLTE chunk of 1 to 256 colours before its IDAT
  PngNoData,      // no IDAT before IEND
  PngNoEnd,       // the image ends before an IEND chunk
  PngInflate,     // the IDAT stream does not inflate
  PngDataSize,    // it inflates to another size than IHDR implies
  PngFilterType,  // a row's filter type is none of 0 to 4
};

// What the check read from the image, for reports about it.
struct ImageFacts {
  bool Png = false;
  uint32_t Width = 0;
  uint32_t Height = 0;        // a DIB's is half the stored one (colour rows and mask stacked)
  uint32_t BitsPerPixel = 0;  // a DIB's bit count, or a PNG's bits per pixel
  uint8_t PngColorType = 0;
  uint8_t PngBitDepth = 0;
  bool HasMask = false;  // a DIB's AND mask lies within the image
};

}  // namespace zeb
