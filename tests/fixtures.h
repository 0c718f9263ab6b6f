// Small builders for the bytes of images and containers, and file helpers for tests.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "container/ani_layout.h"
#include "container/icon_format.h"
#include "platform/file.h"

namespace zeb::test {

using Bytes = std::vector<uint8_t>;
using WideString = std::basic_string<platform::WideChar>;

// A DIB image as icons store it: BITMAPINFOHEADER with the doubled height, palette,
// colour rows and mask rows, all zero.
Bytes MakeDib(uint32_t width, uint32_t height, uint16_t bitCount);
// The start of a PNG stream with the given IHDR (its CRC right), padded with `extra` bytes.
Bytes MakePng(uint32_t width, uint32_t height, uint8_t colorType, size_t extra = 32);

// A BMP file as painting programs write one. Its pixels are a pattern that tells rows
// and columns apart; a 32-bit one's alpha is 0 on the first pixel of every row, 255 elsewhere.
struct BmpRecipe {
  int32_t Width = 4;
  int32_t Height = 3;  // negative: top-down
  uint16_t BitCount = 24;
  uint32_t InfoBytes = 40;          // 40, or 108 / 124 for the V4 / V5 headers
  uint32_t Compression = 0;         // BI_RGB; 3 is BI_BITFIELDS
  uint32_t PaletteColors = 0;       // 0: all 2^n of a palette image
  uint32_t AlphaMask = 0xFF000000;  // written by the larger headers with bitfields
  uint32_t RedMask = 0x00FF0000;
};
Bytes MakeBmp(const BmpRecipe& recipe);
// A recipe of that size and depth; a V5 header (124) with bitfields (3) is how painting
// programs save 32-bit images with alpha.
BmpRecipe Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t infoBytes = 40, uint32_t compression = 0);

struct PngChunk {
  const char* Type;
  Bytes Data;
};
// The chunks of a sound PNG image: IHDR, a full palette for a palette image, one IDAT
// holding the deflated rows (all zero), and IEND.
std::vector<PngChunk> SoundPngChunks(uint32_t width, uint32_t height, uint8_t colorType, uint8_t bitDepth = 8,
                                     bool interlaced = false);
// The chunks with byte `at` of the rows that their IDAT inflates to set to `value`.
std::vector<PngChunk> WithInflatedByte(std::vector<PngChunk> chunks, size_t at, uint8_t value);
// The signature and the chunks, each with its length and CRC.
Bytes PngStream(const std::vector<PngChunk>& chunks);
inline Bytes MakeSoundPng(uint32_t width, uint32_t height, uint8_t colorType, uint8_t bitDepth = 8) {
  return PngStream(SoundPngChunks(width, height, colorType, bitDepth));
}

struct FixtureImage {
  Bytes Data;
  // Bytes 0-7 of the directory entry (width, height, colours, reserved, planes, bit
  // count or hotspot), stored as given.
  std::array<uint8_t, 8> DirBytes{};
};

// Directory bytes 0-7 for an icon image: width, height, colour count, planes 1, bit count.
std::array<uint8_t, 8> IconDirBytes(uint32_t width, uint32_t height, uint16_t bitCount);
// Directory bytes 0-7 for a cursor image: width, height and the hotspot.
std::array<uint8_t, 8> CursorDirBytes(uint32_t width, uint32_t height, uint16_t hotX, uint16_t hotY);

struct ContainerLayout {
  uint32_t GapBefore = 0;    // bytes between consecutive images
  bool ReverseData = false;  // store the data of the images after the first in reverse order
  bool ReverseAll = false;   // store the data of all images in reverse order
  uint32_t PadAfterDirectory = 0;
  uint32_t TrailingBytes = 0;  // bytes after the last image
  uint32_t CutLastBytes = 0;   // cut the file short, as a damaged copy would be
};

// A complete container.
Bytes MakeContainer(ContainerType type, const std::vector<FixtureImage>& images, ContainerLayout layout = {});
// A container of no images, as long as every container check reads, with the offset
// the header test wants where a first image's would be.
Bytes MakeEmptyContainer(ContainerType type);
// A one-image file such as extraction writes.
Bytes MakeOneImageFile(ContainerType type, const FixtureImage& image);

// A cursor file of one image of the side and bit count; an icon file of one 4-bit image
// per side.
Bytes CursorFile(uint32_t side, uint16_t bitCount);
Bytes IconFile(const std::vector<uint32_t>& sides);

// RIFF chunks: a chunk with its pad byte after an odd size (none when `pad` is false), a
// list of the given type, and a whole file of form "ACON" with its RIFF size.
Bytes RiffChunk(const char (&id)[5], const Bytes& data, bool pad = true);
Bytes RiffList(const char (&type)[5], const std::vector<Bytes>& chunks);
Bytes RiffFile(const std::vector<Bytes>& chunks);
Bytes WordsChunk(const char (&id)[5], const std::vector<uint32_t>& words);
Bytes AniHeaderChunk(uint32_t frames, uint32_t steps, uint32_t displayRate, uint32_t flags);

// An animated cursor: an "INFO" list, "anih", an unknown chunk, "rate", "seq " and the
// frame list, in that order; the optional ones only when given.
struct AniFixture {
  std::vector<Bytes> Frames;
  std::vector<uint32_t> Rates;
  std::vector<uint32_t> Sequence;
  std::string Title;  // "INAM" in the "INFO" list
  Bytes UnknownData;  // of a chunk "zebX"
  uint32_t DisplayRate = 10;
};
Bytes MakeAni(const AniFixture& ani);
// A frame as a rewrite writes it, with one zero byte after an odd size inside its chunk;
// and a fixture of such frames.
Bytes Evened(Bytes frame);
std::vector<Bytes> Evened(std::vector<Bytes> frames);
AniFixture Evened(AniFixture ani);
// Whether a step would still show a frame once `frame` is deleted: without "seq " each
// frame has its own.
bool StepLeftWithout(const AniLayout& layout, uint32_t frame);
// The fixture of these frames and steps, titled "Busy", with the unknown chunk when given.
AniFixture BusyAni(std::vector<Bytes> frames, std::vector<uint32_t> rates, std::vector<uint32_t> sequence,
                   Bytes unknownData = {});

// Damage made to order: the first `count` bytes, or all but the last `count`, as a copy
// cut short would be; a little-endian 32-bit value stored at `at`, or bytes as given.
Bytes FirstBytes(Bytes bytes, size_t count);
Bytes WithoutLastBytes(Bytes bytes, size_t count);
Bytes Patched(Bytes bytes, size_t at, uint32_t value);
Bytes PatchedBytes(Bytes bytes, size_t at, std::initializer_list<uint8_t> values);

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadBytes(const std::filesystem::path& path);

// The host's narrow and wide forms of a path.
std::string NarrowPath(const std::filesystem::path& path);
WideString WidePath(const std::filesystem::path& path);
std::string ToUtf8(const WideString& text);

}  // namespace zeb::test
