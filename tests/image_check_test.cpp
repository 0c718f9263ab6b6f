// Sound images pass; each damaged one is a sound fixture with one change and fails with
// its fault, whether its bytes arrive at once or one by one, and PK_TEST gives E_BAD_DATA
// for it.
#include "container/image_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/fixtures.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

struct CheckCase {
  const char* Name;
  std::function<Bytes()> Make;
  ImageFault Expected;
  int64_t SizeChange = 0;  // BytesInRes minus the bytes there are
};

Bytes Dib16(uint16_t bits) { return MakeDib(16, 16, bits); }
Bytes WithoutMask(Bytes dib) {
  dib.resize(dib.size() - 16 * 4);
  return dib;
}
Bytes CoreDib() {
  // A 12-byte header with a 3-byte palette entry per colour.
  Bytes b(12 + 2 * 3 + (4 + 4) * 8, 0);
  b[0] = 12;
  b[4] = 8;
  b[6] = 16;
  b[8] = 1;
  b[10] = 1;
  return b;
}
std::vector<PngChunk> Chunks() { return SoundPngChunks(16, 16, 6); }
Bytes PngWith(std::function<void(std::vector<PngChunk>&)> change) {
  std::vector<PngChunk> chunks = Chunks();
  change(chunks);
  return PngStream(chunks);
}
// Its chunks are IHDR, PLTE, IDAT and IEND.
Bytes PalettePngWith(std::function<void(std::vector<PngChunk>&)> change) {
  std::vector<PngChunk> chunks = SoundPngChunks(9, 9, 3, 2);
  change(chunks);
  return PngStream(chunks);
}
// Rows of 1 + 16 * 4 bytes.
Bytes PngWithInflatedByte(size_t at, uint8_t value) { return PngStream(WithInflatedByte(Chunks(), at, value)); }
// 451 bytes in seven passes: pass 3 is one row at 28-40, pass 7 five rows of 40 bytes
// from 251 on. Were the image not interlaced, its rows of 40 bytes would put a filter
// byte at 40.
Bytes InterlacedWithInflatedByte(size_t at, uint8_t value) {
  return PngStream(WithInflatedByte(SoundPngChunks(13, 11, 2, 8, true), at, value));
}

class ImageCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ImageCheckTest, GivesTheFault) {
  const CheckCase& c = GetParam();
  Bytes bytes = c.Make();
  uint32_t size = uint32_t(int64_t(bytes.size()) + c.SizeChange);
  if (c.SizeChange < 0) bytes.resize(size);
  EXPECT_EQ(CheckImage(bytes.data(), bytes.size(), size), c.Expected);
  ImageCheck piecewise(size);
  for (uint8_t byte : bytes) piecewise.Feed(&byte, 1);
  EXPECT_EQ(piecewise.Finish(), c.Expected) << "fed byte by byte";
}

TEST_P(ImageCheckTest, IsWhatPkTestSays) {
  const CheckCase& c = GetParam();
  Bytes bytes = c.Make();
  uint32_t size = uint32_t(int64_t(bytes.size()) + c.SizeChange);
  if (c.SizeChange < 0) bytes.resize(size);
  // Bytes behind the image, so that even a short one has the head the listing reads;
  // none where the image is to run past the end.
  ContainerLayout layout;
  layout.TrailingBytes = c.SizeChange > 0 ? 0 : 64;
  Bytes container = MakeContainer(ContainerType::Icon, {{bytes, IconDirBytes(16, 16, 8)}}, layout);
  StoreLe32(container.data() + IconDirHeader::kBytes + 8, size);
  TempFolder folder;
  WriteBytes(folder / "art.ico", container);
  OpenedArchive archive(folder / "art.ico", TextKind::Wide);
  ASSERT_TRUE(archive.IsOpen());
  ASSERT_TRUE(archive.Next());
  EXPECT_EQ(archive.Process(wcx::PK_TEST, folder / "out"), c.Expected == ImageFault::None ? 0 : wcx::E_BAD_DATA);
  EXPECT_FALSE(std::filesystem::exists(folder / "out"));
}

using F = ImageFault;
INSTANTIATE_TEST_SUITE_P(
    Images, ImageCheckTest,
    ::testing::Values(
        CheckCase{"Dib1", [] { return Dib16(1); }, F::None}, CheckCase{"Dib4", [] { return Dib16(4); }, F::None},
        CheckCase{"Dib8", [] { return Dib16(8); }, F::None}, CheckCase{"Dib16", [] { return Dib16(16); }, F::None},
        CheckCase{"Dib24", [] { return Dib16(24); }, F::None}, CheckCase{"Dib32", [] { return Dib16(32); }, F::None},
        CheckCase{"OddWidth", [] { return MakeDib(13, 7, 4); }, F::None}, CheckCase{"CoreHeader", CoreDib, F::None},
        CheckCase{"NoMask", [] { return WithoutMask(Dib16(32)); }, F::None},
        CheckCase{"PlanesZero", [] { return PatchedBytes(Dib16(8), 12, {0}); }, F::None},
        CheckCase{"TopDown",
                  [] {
                    return PatchedBytes(Dib16(8), 8, {0xE0, 0xFF, 0xFF, 0xFF});
                  },
                  F::None},
        CheckCase{"FewerColoursUsed", [] { return PatchedBytes(WithoutMask(Dib16(8)), 32, {16}); }, F::None},
        CheckCase{"BitFields", [] { return PatchedBytes(PatchedBytes(Dib16(32), 16, {3}), 20, {0}); }, F::None},
        CheckCase{"PngRgba", [] { return MakeSoundPng(16, 16, 6); }, F::None},
        CheckCase{"PngGrey16", [] { return MakeSoundPng(5, 3, 0, 16); }, F::None},
        CheckCase{"PngPalette2", [] { return MakeSoundPng(9, 9, 3, 2); }, F::None},
        CheckCase{"PngInterlaced", [] { return PngStream(SoundPngChunks(13, 11, 2, 8, true)); }, F::None},
        CheckCase{"PngTrailingBytes",
                  [] {
                    Bytes b = MakeSoundPng(4, 4, 6);
                    b.resize(b.size() + 9, 0xEE);
                    return b;
                  },
                  F::None},
        CheckCase{"PngTwoIdat",
                  [] {
                    return PngWith([](auto& c) {
                      Bytes& data = c[1].Data;
                      PngChunk second{"IDAT", Bytes(data.begin() + 5, data.end())};
                      data.resize(5);
                      c.insert(c.begin() + 2, second);
                    });
                  },
                  F::None},
        CheckCase{"PngInterlacedPixelWhereARowWouldStart", [] { return InterlacedWithInflatedByte(40, 7); }, F::None},
        CheckCase{"DibCutOff", [] { return Dib16(8); }, F::CutOff, 1},
        CheckCase{"PngCutOff", [] { return MakeSoundPng(16, 16, 6); }, F::CutOff, 7},
        CheckCase{"HeaderSize", [] { return PatchedBytes(Dib16(8), 0, {44}); }, F::DibHeaderSize},
        CheckCase{"TooShortForHeader",
                  [] {
                    return Bytes{40, 0, 0};
                  },
                  F::DibHeaderSize},
        CheckCase{"HeaderBeyondImage", [] { return FirstBytes(Dib16(8), 39); }, F::DibColourBytes},
        CheckCase{"WidthZero", [] { return PatchedBytes(Dib16(8), 4, {0}); }, F::DibWidth},
        CheckCase{"WidthNegative",
                  [] {
                    return PatchedBytes(Dib16(8), 4, {0xF0, 0xFF, 0xFF, 0xFF});
                  },
                  F::DibWidth},
        CheckCase{"HeightZero", [] { return PatchedBytes(Dib16(8), 8, {0}); }, F::DibHeight},
        CheckCase{"Planes2", [] { return PatchedBytes(Dib16(8), 12, {2}); }, F::DibPlanes},
        CheckCase{"BitCount2", [] { return PatchedBytes(Dib16(8), 14, {2}); }, F::DibBitCount},
        CheckCase{"Rle8", [] { return PatchedBytes(Dib16(8), 16, {1}); }, F::DibCompression},
        CheckCase{"ColourRowsShort", [] { return WithoutMask(Dib16(24)); }, F::DibColourBytes, -1},
        CheckCase{"PaletteShort", [] { return FirstBytes(Dib16(8), 40 + 1023); }, F::DibColourBytes},
        CheckCase{"PngSignature", [] { return PatchedBytes(MakeSoundPng(16, 16, 6), 6, {0}); }, F::PngSignature},
        CheckCase{"PngTextFirst", [] { return PngWith([](auto& c) {
                                         c.insert(c.begin(), {"tEXt", {'a'}});
                                       }); },
                  F::PngHeaderFirst},
        CheckCase{"PngHeaderLength", [] { return PngWith([](auto& c) { c[0].Data.push_back(0); }); },
                  F::PngHeaderFirst},
        CheckCase{"PngWidthZero", [] { return PngWith([](auto& c) { c[0].Data[3] = 0; }); }, F::PngHeaderFields},
        CheckCase{"PngDepthForType", [] { return PngWith([](auto& c) { c[0].Data[8] = 4; }); }, F::PngHeaderFields},
        CheckCase{"PngCompression", [] { return PngWith([](auto& c) { c[0].Data[10] = 1; }); }, F::PngHeaderFields},
        CheckCase{"PngInterlace2", [] { return PngWith([](auto& c) { c[0].Data[12] = 2; }); }, F::PngHeaderFields},
        CheckCase{"PngCrc", [] { return PatchedBytes(MakeSoundPng(16, 16, 6), 40, {0x55}); }, F::PngChunkCrc},
        CheckCase{"PngPaletteMissing", [] { return PalettePngWith([](auto& c) { c.erase(c.begin() + 1); }); },
                  F::PngNoPalette},
        CheckCase{"PngPaletteAfterData", [] { return PalettePngWith([](auto& c) { std::swap(c[1], c[2]); }); },
                  F::PngNoPalette},
        CheckCase{"PngPaletteEmpty", [] { return PalettePngWith([](auto& c) { c[1].Data.clear(); }); },
                  F::PngNoPalette},
        CheckCase{"PngNoIdat", [] { return PngWith([](auto& c) { c.erase(c.begin() + 1); }); }, F::PngNoData},
        CheckCase{"PngNoIend", [] { return PngWith([](auto& c) { c.pop_back(); }); }, F::PngNoEnd},
        CheckCase{"PngDeflateBroken", [] { return PngWith([](auto& c) { c[1].Data[0] = 0x77; }); }, F::PngInflate},
        CheckCase{"PngDataCut", [] { return PngWith([](auto& c) { c[1].Data.resize(c[1].Data.size() - 6); }); },
                  F::PngDataSize},
        CheckCase{"PngTallerThanData", [] { return PngWith([](auto& c) { c[0].Data[7] = 17; }); }, F::PngDataSize},
        CheckCase{"PngShorterThanData", [] { return PngWith([](auto& c) { c[0].Data[7] = 15; }); }, F::PngDataSize},
        CheckCase{"PngFilterType7", [] { return PngWithInflatedByte(15 * 65, 7); }, F::PngFilterType},
        CheckCase{"PngInterlacedFilterType7", [] { return InterlacedWithInflatedByte(251, 7); }, F::PngFilterType},
        CheckCase{"PngAdler", [] { return PngWith([](auto& c) { c[1].Data.back() ^= 1; }); }, F::PngInflate}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ImageCheckFacts, TellWhatWasRead) {
  ImageFacts facts;
  Bytes dib = WithoutMask(MakeDib(24, 24, 4));
  ASSERT_EQ(CheckImage(dib.data(), dib.size(), uint32_t(dib.size()), &facts), ImageFault::None);
  EXPECT_FALSE(facts.Png);
  EXPECT_EQ(facts.Width, 24u);
  EXPECT_EQ(facts.Height, 24u);
  EXPECT_EQ(facts.BitsPerPixel, 4u);
  EXPECT_FALSE(facts.HasMask);
  Bytes png = MakeSoundPng(48, 32, 2, 16);
  ASSERT_EQ(CheckImage(png.data(), png.size(), uint32_t(png.size()), &facts), ImageFault::None);
  EXPECT_TRUE(facts.Png);
  EXPECT_EQ(facts.Width, 48u);
  EXPECT_EQ(facts.Height, 32u);
  EXPECT_EQ(facts.BitsPerPixel, 48u);
}

}  // namespace
}  // namespace zeb::test
