#include "editing/bitmap_file.h"

#include <gtest/gtest.h>

#include "tests/fixtures.h"

namespace zeb::test {
namespace {

auto CaseName = [](const auto& info) { return std::string(info.param.Name); };

std::optional<Bytes> Convert(const Bytes& file) {
  std::optional<BitmapLayout> layout =
      ReadBitmapLayout(file.data(), std::min(file.size(), kBitmapHeadBytes), file.size());
  if (!layout) return std::nullopt;
  std::optional<std::vector<uint8_t>> dib = MakeIconDib(*layout, ByteSource::OfMemory(file.data(), file.size()));
  EXPECT_TRUE(dib && dib->size() == layout->DibBytes());
  return dib;
}

struct ConvertCase {
  const char* Name;
  BmpRecipe Recipe;
  bool Alpha;   // the mask follows alpha: set on each row's first pixel
  bool Opaque;  // a 32-bit image without alpha, made opaque
};
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.Name; }

class ConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTest, GivesTheIconImageOfTheSamePixels) {
  const ConvertCase& c = GetParam();
  Bytes file = MakeBmp(c.Recipe);
  std::optional<Bytes> dib = Convert(file);
  ASSERT_TRUE(dib);
  uint32_t width = uint32_t(c.Recipe.Width), height = uint32_t(std::abs(c.Recipe.Height));
  uint16_t bits = c.Recipe.BitCount;
  EXPECT_EQ(LoadLe32(dib->data()), 40u);
  EXPECT_EQ(LoadLe32(dib->data() + 4), width);
  EXPECT_EQ(LoadLe32(dib->data() + 8), height * 2);
  EXPECT_EQ(LoadLe16(dib->data() + 12), 1);
  EXPECT_EQ(LoadLe16(dib->data() + 14), bits);
  EXPECT_EQ(LoadLe32(dib->data() + 16), 0u);

  // The palette in full, the file's colours first.
  uint32_t palette = bits <= 8 ? 4u << bits : 0;
  uint32_t colors = bits <= 8 ? (c.Recipe.PaletteColors != 0 ? c.Recipe.PaletteColors : 1u << bits) : 0;
  uint32_t filePixels = LoadLe32(file.data() + 10);
  for (uint32_t i = 0; i < palette; ++i) {
    uint8_t expected = i < 4 * colors ? file[filePixels - 4 * colors + i] : 0;
    EXPECT_EQ((*dib)[40 + i], expected) << "palette byte " << i;
  }
  // The rows bottom-up, whichever way the file stores them.
  uint32_t row = (width * bits + 31) / 32 * 4, maskRow = (width + 31) / 32 * 4;
  const uint8_t* colour = dib->data() + 40 + palette;
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t fileRow = c.Recipe.Height < 0 ? height - 1 - y : y;
    for (uint32_t x = 0; x < row; ++x) {
      uint8_t expected = file[filePixels + fileRow * row + x];
      if (c.Opaque && x % 4 == 3) expected = 0xFF;
      EXPECT_EQ(colour[y * row + x], expected) << "row " << y << " byte " << x;
    }
    for (uint32_t x = 0; x < maskRow; ++x) {
      uint8_t expected = c.Alpha && x == 0 ? 0x80 : 0;
      EXPECT_EQ(colour[row * height + y * maskRow + x], expected) << "mask row " << y << " byte " << x;
    }
  }
}

BmpRecipe ShortPalette() {
  BmpRecipe recipe = Bmp(5, 2, 8);
  recipe.PaletteColors = 3;
  return recipe;
}
BmpRecipe WithoutAlpha(BmpRecipe recipe) {
  recipe.AlphaMask = 0;
  return recipe;
}
BmpRecipe AllAlphaZero() {
  BmpRecipe recipe = Bmp(1, 2, 32);  // its only pixel per row is the one whose alpha is 0
  return recipe;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConvertTest,
                         ::testing::Values(ConvertCase{"Bits24", Bmp(4, 3, 24), false, false},
                                           ConvertCase{"Bits24TopDown", Bmp(4, -3, 24), false, false},
                                           ConvertCase{"Bits1", Bmp(33, 2, 1), false, false},
                                           ConvertCase{"Bits4", Bmp(3, 3, 4), false, false},
                                           ConvertCase{"Bits8ShortPalette", ShortPalette(), false, false},
                                           ConvertCase{"Bits32V5Alpha", Bmp(3, 2, 32, 124, 3), true, false},
                                           ConvertCase{"Bits32V4AlphaTopDown", Bmp(3, -2, 32, 108, 3), true, false},
                                           ConvertCase{"Bits32PlainWithAlpha", Bmp(3, 2, 32), true, false},
                                           ConvertCase{"Bits32PlainAllAlphaZero", AllAlphaZero(), false, true},
                                           ConvertCase{"Bits32BitfieldsAfterHeader", Bmp(3, 2, 32, 40, 3), false, true},
                                           ConvertCase{"Bits32V5NoAlphaMask", WithoutAlpha(Bmp(3, 2, 32, 124, 3)),
                                                       false, true},
                                           ConvertCase{"Largest", Bmp(256, -256, 32, 124, 3), true, false}),
                         CaseName);

struct RefuseCase {
  const char* Name;
  Bytes File;
};
void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.Name; }

class RefuseTest : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(RefuseTest, IsNoIconImage) { EXPECT_FALSE(Convert(GetParam().File)); }

Bytes OtherRedMask() {
  BmpRecipe recipe = Bmp(2, 2, 32, 124, 3);
  recipe.RedMask = 0x000000FF;
  return MakeBmp(recipe);
}
Bytes OddAlphaMask() {
  BmpRecipe recipe = Bmp(2, 2, 32, 124, 3);
  recipe.AlphaMask = 0x0F000000;
  return MakeBmp(recipe);
}
Bytes TooManyColours() {
  BmpRecipe recipe = Bmp(2, 2, 4);
  recipe.PaletteColors = 17;
  return MakeBmp(recipe);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefuseTest,
    ::testing::Values(
        RefuseCase{"Rle8", Patched(MakeBmp(Bmp(4, 4, 8)), 30, 1)},
        RefuseCase{"Bits16Bitfields", MakeBmp(Bmp(4, 4, 16, 40, 3))}, RefuseCase{"Bits16", MakeBmp(Bmp(4, 4, 16))},
        RefuseCase{"Bits24Bitfields", MakeBmp(Bmp(4, 4, 24, 40, 3))}, RefuseCase{"Width300", MakeBmp(Bmp(300, 2, 24))},
        RefuseCase{"Height257", MakeBmp(Bmp(2, 257, 24))}, RefuseCase{"TopDown257", MakeBmp(Bmp(2, -257, 24))},
        RefuseCase{"NoWidth", MakeBmp(Bmp(0, 2, 24))}, RefuseCase{"NoHeight", MakeBmp(Bmp(2, 0, 24))},
        RefuseCase{"CoreHeader", Patched(MakeBmp(Bmp(2, 2, 24)), 14, 12)},
        RefuseCase{"TwoPlanes", Patched(MakeBmp(Bmp(2, 2, 24)), 26, 2)}, RefuseCase{"OtherRedMask", OtherRedMask()},
        RefuseCase{"OddAlphaMask", OddAlphaMask()}, RefuseCase{"TooManyColours", TooManyColours()},
        RefuseCase{"RowsCutShort", WithoutLastBytes(MakeBmp(Bmp(4, 4, 24)), 1)},
        RefuseCase{"PixelsInsideThePalette", Patched(MakeBmp(Bmp(2, 2, 8)), 10, 54)},
        RefuseCase{"HeaderCutShort", WithoutLastBytes(MakeBmp(Bmp(2, 2, 24, 124, 0)), 100)}),
    CaseName);

}  // namespace
}  // namespace zeb::test
