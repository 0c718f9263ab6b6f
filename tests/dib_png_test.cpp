// The conversion of DIB images to PNG files beyond their pixels, which the ImageMagick
// comparison (host/png_conversion_test.py) holds: images it refuses, what a failing read
// does, and PNG streams that zlib inflates to their rows and that never pass their bound.
#include "container/dib_png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>

#include "container/png_writer.h"
#include "platform/fault_switch.h"
#include "platform/unique_file.h"
#include "tests/fixtures.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

enum class Ending { Done, ReadFailed };

// The PNG file of the image that fills `source` from `offset` on, or the fault that stops it.
struct Converted {
  DibPixelsFault Fault = DibPixelsFault::None;
  Ending End = Ending::Done;
  Bytes Png;
};

Converted Convert(const ByteSource& source, uint64_t offset, uint32_t size) {
  Converted out;
  DibPng png;
  out.Fault = png.Open(source, offset, size);
  if (out.Fault != DibPixelsFault::None) return out;
  const uint8_t* piece = nullptr;
  size_t count = 0;
  for (DibPng::Step step; (step = png.Next(piece, count)) != DibPng::Step::End;) {
    if (step == DibPng::Step::ReadFailed) {
      out.End = Ending::ReadFailed;
      break;
    }
    out.Png.insert(out.Png.end(), piece, piece + count);
  }
  return out;
}

Converted Convert(const Bytes& image, uint32_t size) {
  return Convert(ByteSource::OfMemory(image.data(), image.size()), 0, size);
}
Converted Convert(const Bytes& image) { return Convert(image, uint32_t(image.size())); }

Bytes Patched(Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), b.begin() + at);
  return b;
}
Bytes Cut(Bytes b, size_t count) {
  b.resize(count);
  return b;
}

struct RefusedCase {
  const char* Name;
  std::function<Bytes()> Image;
  DibPixelsFault Expected;
  int64_t SizeChange = 0;  // BytesInRes minus the bytes there are
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithItsFault) {
  const RefusedCase& c = GetParam();
  Bytes image = c.Image();
  Converted converted = Convert(image, uint32_t(int64_t(image.size()) + c.SizeChange));
  EXPECT_EQ(converted.Fault, c.Expected);
  EXPECT_TRUE(converted.Png.empty());
}

// The damage is the image check's to tell: one case per way it finds an image damaged
// (its own suite has them all), then the sound images that have no rows of pixels.
INSTANTIATE_TEST_SUITE_P(
    Images, Refused,
    ::testing::Values(
        RefusedCase{"ItsBytesRunPastTheFile", [] { return MakeDib(16, 16, 32); }, DibPixelsFault::Damaged, 1},
        RefusedCase{"RowsDeclaredPastItsBytes", [] { return Cut(MakeDib(16, 16, 8), 40 + 1024 + 16 * 16 - 1); },
                    DibPixelsFault::Damaged},
        // A 1-bit image of 2^30 by 2^30 pixels, declared in a 40-byte header: nothing is
        // allocated for what the file does not hold.
        RefusedCase{"HugeSidesInAFewBytes",
                    [] {
                      return Patched(MakeDib(1, 1, 1), 4, {0, 0, 0, 0x40, 0, 0, 0, 0x80});
                    },
                    DibPixelsFault::Damaged},
        RefusedCase{"UnknownHeaderSize", [] { return Patched(MakeDib(16, 16, 4), 0, {41}); }, DibPixelsFault::Damaged},
        RefusedCase{"NoWidth", [] { return Patched(MakeDib(16, 16, 4), 4, {0}); }, DibPixelsFault::Damaged},
        RefusedCase{"NoHeight", [] { return Patched(MakeDib(16, 16, 4), 8, {0}); }, DibPixelsFault::Damaged},
        RefusedCase{"ThreeBitsAPixel", [] { return Patched(MakeDib(16, 16, 4), 14, {3}); }, DibPixelsFault::Damaged},
        RefusedCase{"RunLengthCompressed", [] { return Patched(MakeDib(16, 16, 8), 16, {1}); },
                    DibPixelsFault::Damaged},
        RefusedCase{"NotAnImage", [] { return Bytes(64, 0xA5); }, DibPixelsFault::Damaged},
        RefusedCase{"CompressedAsPng",
                    [] {
                      return Patched(MakeDib(16, 16, 32), 14, {0, 0, 5});
                    },
                    DibPixelsFault::NoPixels},
        RefusedCase{"BitFieldsOfAPaletteImage", [] { return Patched(MakeDib(16, 16, 8), 16, {3}); },
                    DibPixelsFault::NoPixels},
        RefusedCase{"HalfARow", [] { return Patched(MakeDib(16, 16, 8), 8, {1}); }, DibPixelsFault::NoPixels},
        RefusedCase{"APngImage", [] { return MakeSoundPng(16, 16, 6); }, DibPixelsFault::NoPixels}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.Name); });

// What zlib inflates the PNG's IDAT chunks to, once every chunk's CRC has been checked.
Bytes InflatedRows(const Bytes& png) {
  Bytes stream;
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t length = LoadBe32(png.data() + at);
    EXPECT_EQ(LoadBe32(png.data() + at + 8 + length), uint32_t(crc32(0, png.data() + at + 4, length + 4)));
    if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0)
      stream.insert(stream.end(), png.data() + at + 8, png.data() + at + 8 + length);
    at += 12 + length;
  }
  Bytes rows(1 << 24);
  uLongf size = uLongf(rows.size());
  EXPECT_EQ(uncompress(rows.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
  rows.resize(size);
  return rows;
}

struct WriterCase {
  const char* Name;
  uint32_t Width;
  uint32_t Height;
  uint32_t NoiseRows;  // rows of random pixels at the top; the rest are one colour
  bool Stored;         // no segment deflates to less than storing it
};

class Writer : public ::testing::TestWithParam<WriterCase> {};

// Rows of 64 pixels are 257 bytes with their filter byte: 255 of them fill a segment.
TEST_P(Writer, InflatesToItsRowsWithinTheBound) {
  const WriterCase& c = GetParam();
  std::mt19937 random(c.Width * 31 + c.Height);
  Bytes expected, png;
  PngWriter writer(c.Width, c.Height);
  auto take = [&] {
    png.insert(png.end(), writer.Output().begin(), writer.Output().end());
    writer.ClearOutput();
  };
  Bytes row(size_t(c.Width) * 4, 0x5A);
  for (uint32_t y = 0; y < c.Height; ++y) {
    if (y < c.NoiseRows)
      for (uint8_t& b : row) b = uint8_t(random());
    expected.push_back(0);
    expected.insert(expected.end(), row.begin(), row.end());
    writer.BeginRow();
    // In pieces of uneven sizes, as a row is converted.
    for (uint32_t x = 0; x < c.Width;) {
      uint32_t n = std::min(c.Width - x, 1 + y % 7 + x);
      writer.AddPixels(row.data() + size_t(x) * 4, n);
      x += n;
      take();
    }
  }
  writer.Finish();
  take();
  EXPECT_EQ(InflatedRows(png), expected);
  if (c.Stored) {
    EXPECT_EQ(png.size(), StoredPngSize(c.Width, c.Height));
  } else {
    EXPECT_LT(png.size(), StoredPngSize(c.Width, c.Height));
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, Writer,
                         ::testing::Values(WriterCase{"OnePixel", 1, 1, 0, false},
                                           WriterCase{"NoiseFillingOneSegment", 64, 255, 255, true},
                                           WriterCase{"NoiseFillingTwoSegments", 64, 510, 510, true},
                                           WriterCase{"NoiseAndThenOneColour", 64, 700, 300, false},
                                           WriterCase{"NoiseRowsWiderThanASegment", 20000, 3, 3, true}),
                         [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.Name); });

// A read that fails, wherever it falls, ends the conversion with ReadFailed; each run
// that meets no failure makes the same file.
TEST(ReadFailure, EndsTheConversionWhereverItFalls) {
  TempFolder folder;
  Bytes image = MakeDib(40, 700, 24);  // rows in several blocks
  for (size_t i = 40; i < image.size(); ++i) image[i] = uint8_t(i * 7);
  Converted whole = Convert(image);
  ASSERT_EQ(whole.Fault, DibPixelsFault::None);
  WriteBytes(folder / "image.dib", image);
  platform::UniqueFile file(
      platform::OpenForReading(*platform::ToNativePath(NarrowPath(folder / "image.dib").c_str())));
  ByteSource source = ByteSource::OfFile(file.Get(), image.size());
  unsigned failures = 0;
  for (unsigned k = 1;; ++k) {
    platform::faults::FailNthCall(k);
    Converted converted = Convert(source, 0, uint32_t(image.size()));
    bool injected = platform::faults::FaultsInjected() > 0;
    platform::faults::Reset();
    if (!injected) {
      EXPECT_EQ(converted.Png, whole.Png);
      break;
    }
    ++failures;
    EXPECT_TRUE(converted.Fault == DibPixelsFault::ReadFailed || converted.End == Ending::ReadFailed) << k;
  }
  EXPECT_GT(failures, 3u);
}

}  // namespace
}  // namespace zeb::test
