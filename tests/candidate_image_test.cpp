#include "editing/candidate_image.h"

#include <gtest/gtest.h>

#include "container/png_head.h"
#include "tests/fixtures.h"

namespace zeb::test {
namespace {

constexpr ContainerType kIcon = ContainerType::Icon;
constexpr ContainerType kCursor = ContainerType::Cursor;
auto CaseName = [](const auto& info) { return std::string(info.param.Name); };

std::optional<std::vector<CandidateImage>> Read(const Bytes& file) {
  return ReadCandidateImages(ByteSource::OfMemory(file.data(), file.size()));
}

Bytes PngFile(uint32_t width, uint32_t height, uint8_t colorType) { return MakeSoundPng(width, height, colorType); }

ImageKey DibKey(uint16_t bits, uint32_t width, uint32_t height) {
  return MakeImageKey(DibDepthByte(bits), width, height);
}

TEST(CandidateImageTest, APngFileIsOneImageKeyedAsADibOfItsDepth) {
  struct Case {
    uint32_t Side;
    uint8_t ColorType;
    uint16_t Depth;
  };
  for (Case c : {Case{256, 6, 32}, Case{48, 2, 24}, Case{16, 3, 8}, Case{300, 0, 32}}) {
    Bytes file = PngFile(c.Side, c.Side, c.ColorType);
    std::optional<std::vector<CandidateImage>> images = Read(file);
    ASSERT_TRUE(images && images->size() == 1) << c.Side;
    const CandidateImage& image = images->front();
    uint8_t side = c.Side >= 256 ? 0 : uint8_t(c.Side);
    EXPECT_EQ(image.Dir.Opaque0, uint32_t(side | side << 8)) << c.Side;
    EXPECT_EQ(image.Dir.Opaque1, 1u | uint32_t(c.Depth) << 16) << c.Side;
    EXPECT_EQ(image.Dir.BytesInRes, file.size());
    EXPECT_EQ(image.Dir.ImageOffset, 0u);
    EXPECT_EQ(image.Key, DibKey(c.Depth, c.Side, c.Side)) << c.Side;
    EXPECT_FALSE(image.Bitmap);
  }
}

TEST(CandidateImageTest, ABmpFileIsOneImageMadeAnew) {
  std::optional<std::vector<CandidateImage>> images = Read(MakeBmp(Bmp(16, -8, 4)));
  ASSERT_TRUE(images && images->size() == 1);
  const CandidateImage& image = images->front();
  EXPECT_EQ(image.Dir.Opaque0, 16u | 8u << 8 | 16u << 16);
  EXPECT_EQ(image.Dir.Opaque1, 1u | 4u << 16);
  EXPECT_EQ(image.Key, DibKey(4, 16, 8));
  ASSERT_TRUE(image.Bitmap);
  EXPECT_EQ(image.Dir.BytesInRes, image.Bitmap->DibBytes());
}

// Padded and wholly reordered files too: the plug-in opens them, so it packs from them.
TEST(CandidateImageTest, EveryImageOfAnIconFileInItsOrderKeyedAsAlone) {
  FixtureImage dib{MakeDib(32, 32, 8), CursorDirBytes(32, 32, 3, 4)};
  FixtureImage png{PngFile(256, 256, 6), CursorDirBytes(0, 0, 9, 9)};
  FixtureImage second{PngFile(64, 64, 2), CursorDirBytes(64, 64, 1, 2)};
  ContainerLayout reversed, padded;
  reversed.ReverseData = true;
  padded.ReverseAll = true;
  padded.PadAfterDirectory = 7;
  for (const ContainerLayout& layout : {reversed, padded}) {
    SCOPED_TRACE(layout.ReverseAll ? "padded" : "reversed");
    Bytes file = MakeContainer(kCursor, {dib, png, second}, layout);
    std::optional<std::vector<CandidateImage>> images = Read(file);
    ASSERT_TRUE(images && images->size() == 3);
    std::vector<ImageKey> keys = {DibKey(8, 32, 32), DibKey(32, 256, 256), DibKey(24, 64, 64)};
    std::vector<uint16_t> bits = {8, 32, 24};
    for (size_t i = 0; i < 3; ++i) {
      const CandidateImage& image = (*images)[i];
      IconDirEntry stored = IconDirEntry::Load(file.data() + 6 + 16 * i);
      EXPECT_EQ(image.Key, keys[i]) << i;
      EXPECT_EQ(image.Kind, kCursor) << i;
      EXPECT_EQ(image.BitCount, bits[i]) << i;
      EXPECT_EQ(image.Dir.Opaque0, stored.Opaque0) << i;
      EXPECT_EQ(image.Dir.Opaque1, stored.Opaque1) << i;
      EXPECT_EQ(image.Dir.BytesInRes, stored.BytesInRes) << i;
      EXPECT_EQ(image.Dir.ImageOffset, stored.ImageOffset) << i;
    }
  }
}

struct BadCase {
  const char* Name;
  Bytes File;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.Name; }

class BadCandidateTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCandidateTest, OffersNoImage) { EXPECT_FALSE(Read(GetParam().File)); }

Bytes WithCrc(Bytes b) {
  uint32_t crc = PngCrc(b.data() + 12, 17);
  for (int i = 0; i < 4; ++i) b[29 + i] = uint8_t(crc >> (24 - 8 * i));
  return b;
}
FixtureImage IconDib(uint32_t side, uint16_t bits) {
  return {MakeDib(side, side, bits), IconDirBytes(side, side, bits)};
}
Bytes IconPointingPastItsEnd() {
  Bytes b = MakeContainer(kIcon, {IconDib(16, 8), IconDib(32, 8)});
  StoreLe32(b.data() + 6 + 16 + 12, uint32_t(b.size() - 100));
  return b;
}
Bytes IconSizedPastItsEnd() {
  Bytes b = MakeContainer(kIcon, {IconDib(16, 8), IconDib(32, 8)});
  StoreLe32(b.data() + 6 + 8, LoadLe32(b.data() + 6 + 8) + uint32_t(b.size()));
  return b;
}
Bytes IconOfTooShortAnImage() {
  FixtureImage tiny{Bytes(43, 0), IconDirBytes(1, 1, 1)};
  return MakeContainer(kIcon, {IconDib(16, 8), tiny});
}
Bytes IconWithADamagedPng() {
  FixtureImage png{PatchedBytes(PngFile(64, 64, 6), 20, {0x7F}), IconDirBytes(64, 64, 32)};
  return MakeContainer(kIcon, {IconDib(16, 8), png});
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadCandidateTest,
    ::testing::Values(BadCase{"Empty", Bytes()}, BadCase{"Text", Bytes(100, 'x')},
                      BadCase{"PngCutInItsIhdr", FirstBytes(PngFile(16, 16, 6), 32)},
                      BadCase{"PngShorterThanAnImageHead", FirstBytes(PngFile(16, 16, 6), 43)},
                      BadCase{"PngWithoutIhdr", WithCrc(PatchedBytes(PngFile(16, 16, 6), 12, {'i'}))},
                      BadCase{"PngIhdrOfOtherLength", WithCrc(PatchedBytes(PngFile(16, 16, 6), 11, {12}))},
                      BadCase{"PngWrongCrc", PatchedBytes(PngFile(16, 16, 6), 32, {0})},
                      BadCase{"PngNoWidth", WithCrc(PatchedBytes(PngFile(16, 16, 6), 18, {0, 0}))},
                      BadCase{"PngWiderThanItCanBe", WithCrc(PatchedBytes(PngFile(16, 16, 6), 16, {0x80}))},
                      BadCase{"PngBadBitDepth", WithCrc(PatchedBytes(PngFile(16, 16, 2), 24, {4}))},
                      BadCase{"PngUnknownColourType", WithCrc(PatchedBytes(PngFile(16, 16, 6), 25, {7}))},
                      BadCase{"PngUnknownInterlace", WithCrc(PatchedBytes(PngFile(16, 16, 6), 28, {2}))},
                      BadCase{"BmpRle", PatchedBytes(MakeBmp({}), 30, {1})},
                      BadCase{"BmpTooWide", MakeBmp({300, 2, 24})},
                      BadCase{"IconOfNoImages", MakeEmptyContainer(kIcon)},
                      BadCase{"IconPointingPastItsEnd", IconPointingPastItsEnd()},
                      BadCase{"IconSizedPastItsEnd", IconSizedPastItsEnd()},
                      BadCase{"IconDirectoryCut",
                              FirstBytes(MakeContainer(kIcon, {IconDib(16, 8), IconDib(32, 8)}), 30)},
                      BadCase{"IconOfTooShortAnImage", IconOfTooShortAnImage()},
                      BadCase{"IconWithADamagedPng", IconWithADamagedPng()}),
    CaseName);

TEST(CandidateImageTest, AnImageThatChangesKindGetsSoundBytesFourToSeven) {
  CandidateImage icon;
  icon.Dir = {0x00040020, 0x00200001, 1000, 22};  // 32 pixels, planes 1, 32 bits
  icon.BitCount = 32;
  CandidateImage cursor = icon;
  cursor.Kind = kCursor;
  cursor.Dir.Opaque1 = 0x00070005;  // the hotspot (5, 7)
  EXPECT_EQ(EntryIn(icon, kIcon).Opaque1, 0x00200001u);
  EXPECT_EQ(EntryIn(icon, kCursor).Opaque1, 0u);
  EXPECT_EQ(EntryIn(cursor, kCursor).Opaque1, 0x00070005u);
  EXPECT_EQ(EntryIn(cursor, kIcon).Opaque1, 0x00200001u);
  for (ContainerType type : {kIcon, kCursor}) {
    IconDirEntry entry = EntryIn(cursor, type);
    EXPECT_EQ(entry.Opaque0, icon.Dir.Opaque0);
    EXPECT_EQ(entry.BytesInRes, 1000u);
    EXPECT_EQ(entry.ImageOffset, 0u);
  }
}

}  // namespace
}  // namespace zeb::test
