#include "container/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "tests/fixtures.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

using platform::WideChar;

auto CaseName = [](const auto& info) { return std::string(info.param.Name); };

// The first 44 bytes of an image, as the catalogue reads them.
struct ImageHead {
  uint8_t Bytes[kImageHeadBytes] = {};
};
ImageHead HeadOf(const Bytes& data) {
  ImageHead head;
  std::copy_n(data.begin(), std::min(data.size(), kImageHeadBytes), head.Bytes);
  return head;
}

// A DIB header with any stored width and height, without the pixels those would need.
Bytes DibHead(uint32_t width, uint32_t storedHeight, uint16_t bitCount) {
  Bytes dib = MakeDib(1, 1, bitCount);
  StoreLe32(dib.data() + 4, width);
  StoreLe32(dib.data() + 8, storedHeight);
  return dib;
}

Bytes DamagedPng() {
  Bytes b(60, 0xAB);
  const uint8_t signature[] = {0x89, 'P', 'N', 'G'};
  std::copy(std::begin(signature), std::end(signature), b.begin());
  return b;
}

// A DIB whose first bytes differ from the PNG signature in the fourth only.
Bytes NearlyPng() {
  Bytes b = MakeDib(16, 16, 8);
  const uint8_t almost[] = {0x89, 'P', 'N', 'X'};
  std::copy(std::begin(almost), std::end(almost), b.begin());
  return b;
}

Bytes PngWithBitDepth(uint8_t colorType, uint8_t bitDepth) {
  Bytes b = MakePng(64, 32, colorType);
  b[24] = bitDepth;
  return b;
}

struct DescribeCase {
  const char* Name;
  ContainerType Type;
  Bytes Data;
  uint32_t BytesInRes;
  uint32_t OrdinalBefore;
  EntryKind Kind;
  uint32_t Width, Height, Depth;
  uint8_t DepthByte;
  uint32_t UnpackedSize;
};

void PrintTo(const DescribeCase& c, std::ostream* os) { *os << c.Name; }

class DescribeImageTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeImageTest, TakesWhatIsShownFromTheImageData) {
  const DescribeCase& c = GetParam();
  IconDirEntry dir{0x44332211, 0x88776655, c.BytesInRes, 1234};
  uint32_t ordinal = c.OrdinalBefore;
  ImageEntry e = DescribeImage(dir, HeadOf(c.Data).Bytes, c.Type, ordinal);

  EXPECT_EQ(e.Kind, c.Kind);
  EXPECT_EQ(e.Width, c.Width);
  EXPECT_EQ(e.Height, c.Height);
  EXPECT_EQ(e.Depth, c.Depth);
  EXPECT_EQ(e.UnpackedSize, c.UnpackedSize);
  EXPECT_EQ(e.Key >> 56, c.DepthByte);
  bool png = c.Kind == EntryKind::IconPng || c.Kind == EntryKind::CursorPng;
  EXPECT_EQ(ordinal, c.OrdinalBefore + (png ? 1 : 0)) << "only PNG images take an ordinal";
  if (png) {
    EXPECT_EQ(e.PngOrdinal, c.OrdinalBefore);
  }
  EXPECT_EQ(e.Dir.Opaque0, dir.Opaque0);
  EXPECT_EQ(e.Dir.Opaque1, dir.Opaque1);
  EXPECT_EQ(e.Dir.BytesInRes, dir.BytesInRes);
  EXPECT_EQ(e.Dir.ImageOffset, dir.ImageOffset);
}

constexpr ContainerType kIcon = ContainerType::Icon;
constexpr ContainerType kCursor = ContainerType::Cursor;
constexpr EntryKind kIconDib = EntryKind::IconDib;
constexpr EntryKind kIconPng = EntryKind::IconPng;

INSTANTIATE_TEST_SUITE_P(
    DibDepths, DescribeImageTest,
    ::testing::Values(DescribeCase{"Bits1", kIcon, MakeDib(32, 32, 1), 1000, 0, kIconDib, 32, 32, 1, 0xFF, 1022},
                      DescribeCase{"Bits2", kIcon, MakeDib(32, 32, 2), 1000, 0, kIconDib, 32, 32, 2, 0xFE, 1022},
                      DescribeCase{"Bits4", kIcon, MakeDib(32, 32, 4), 1000, 0, kIconDib, 32, 32, 4, 0xFC, 1022},
                      DescribeCase{"Bits8", kIcon, MakeDib(32, 32, 8), 1000, 0, kIconDib, 32, 32, 8, 0xF8, 1022},
                      DescribeCase{"Bits16", kIcon, MakeDib(32, 32, 16), 1000, 0, kIconDib, 32, 32, 16, 0xF0, 1022},
                      DescribeCase{"Bits24", kIcon, MakeDib(32, 32, 24), 1000, 0, kIconDib, 32, 32, 24, 0xE8, 1022},
                      DescribeCase{"Bits32", kIcon, MakeDib(32, 32, 32), 1000, 0, kIconDib, 32, 32, 32, 0xE0, 1022},
                      DescribeCase{"Bits0", kIcon, MakeDib(32, 32, 0), 1000, 0, kIconDib, 32, 32, 0, 0xE0, 1022},
                      DescribeCase{"Bits64", kIcon, MakeDib(4, 4, 64), 1000, 0, kIconDib, 4, 4, 64, 0xE0, 1022}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    DibSizes, DescribeImageTest,
    ::testing::Values(
        DescribeCase{"DoubledHeight", kIcon, DibHead(48, 96, 8), 500, 3, kIconDib, 48, 48, 8, 0xF8, 522},
        DescribeCase{"OddStoredHeight", kIcon, DibHead(48, 97, 8), 500, 0, kIconDib, 48, 48, 8, 0xF8, 522},
        // Top-down: the stored -64 is shifted as the unsigned value it is.
        DescribeCase{"TopDown", kIcon, DibHead(32, uint32_t(-64), 32), 500, 0, kIconDib, 32, 2147483616u, 32, 0xE0,
                     522},
        DescribeCase{"SidesBeyond28Bits", kIcon, DibHead(0x12345678, 0xFFFFFFFE, 4), 500, 0, kIconDib, 0x12345678,
                     0x7FFFFFFF, 4, 0xFC, 522},
        DescribeCase{"CursorDib", kCursor, MakeDib(32, 32, 8), 1000, 0, EntryKind::CursorDib, 32, 32, 8, 0xF8, 1022},
        DescribeCase{"UnpackedSizeWraps", kIcon, MakeDib(1, 1, 1), 0xFFFFFFF0u, 0, kIconDib, 1, 1, 1, 0xFF, 6},
        DescribeCase{"NearlyPngIsDib", kIcon, NearlyPng(), 100, 0, kIconDib, 16, 16, 8, 0xF8, 122}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Pngs, DescribeImageTest,
    ::testing::Values(
        DescribeCase{"Greyscale", kIcon, MakePng(256, 256, 0), 5000, 0, kIconPng, 256, 256, 32, 0xE0, 5000},
        DescribeCase{"Truecolour", kIcon, MakePng(256, 256, 2), 5000, 0, kIconPng, 256, 256, 24, 0xE8, 5000},
        DescribeCase{"Indexed", kIcon, MakePng(256, 256, 3), 5000, 0, kIconPng, 256, 256, 8, 0xF8, 5000},
        DescribeCase{"IndexedAt16Bits", kIcon, PngWithBitDepth(3, 16), 5000, 0, kIconPng, 64, 32, 8, 0xF8, 5000},
        DescribeCase{"GreyscaleAlpha", kIcon, MakePng(256, 256, 4), 5000, 0, kIconPng, 256, 256, 32, 0xE0, 5000},
        DescribeCase{"TruecolourAlpha", kIcon, MakePng(256, 256, 6), 5000, 0, kIconPng, 256, 256, 32, 0xE0, 5000},
        DescribeCase{"UnknownColourType", kIcon, MakePng(8, 8, 7), 5000, 0, kIconPng, 8, 8, 32, 0xE0, 5000},
        DescribeCase{"CursorPng", kCursor, MakePng(64, 64, 2), 700, 0, EntryKind::CursorPng, 64, 64, 24, 0xE8, 700},
        // The ordinal names the image but takes no part in its key.
        DescribeCase{"SecondIndexed", kIcon, MakePng(16, 16, 3), 90, 1, kIconPng, 16, 16, 8, 0xF8, 90},
        DescribeCase{"NinthAt24", kIcon, MakePng(16, 16, 2), 90, 8, kIconPng, 16, 16, 24, 0xE8, 90},
        DescribeCase{"Damaged", kIcon, DamagedPng(), 60, 0, kIconPng, 0xABABABAB, 0xABABABAB, 32, 0xE0, 60}),
    CaseName);

TEST(ImageKeyTest, PacksDepthWidthAndHeight) {
  uint32_t ordinal = 0;
  EXPECT_EQ(DescribeImage({}, HeadOf(MakeDib(32, 32, 8)).Bytes, kIcon, ordinal).Key, 0xF800000200000020u);
  EXPECT_EQ(DescribeImage({}, HeadOf(MakePng(256, 256, 6)).Bytes, kIcon, ordinal).Key, 0xE000001000000100u);
  // Sides keep their low 28 bits.
  EXPECT_EQ(DescribeImage({}, HeadOf(DibHead(0x12345678, 0xFFFFFFFE, 4)).Bytes, kIcon, ordinal).Key,
            0xFC2345678FFFFFFFu);
}

enum class From { File, Memory };

// Builds the catalogue of a container file through the platform layer, or of its bytes
// in memory.
class CatalogTest : public ::testing::Test {
 protected:
  template <class CharT>
  bool Build(const Bytes& bytes, TextView<CharT> base, Catalog<CharT>& out, From from = From::File) {
    uint8_t head[kContainerHeadBytes];
    std::copy_n(bytes.begin(), kContainerHeadBytes, head);
    EXPECT_NE(IsIconContainerHeader(head), ContainerType::None) << "the fixture must pass the header test";
    if (from == From::Memory) return BuildCatalog<CharT>(ByteSource::OfMemory(bytes.data(), bytes.size()), base, out);
    path_ = folder_ / "container";
    WriteBytes(path_, bytes);
    platform::FileHandle file = platform::OpenForReading(*platform::ToNativePath(NarrowPath(path_).c_str()));
    EXPECT_NE(file, nullptr);
    bool built = BuildCatalog<CharT>(ByteSource::OfFile(file, bytes.size()), base, out);
    platform::Close(file);
    return built;
  }

  template <class CharT>
  static std::vector<std::string> Names(const Catalog<CharT>& catalog) {
    std::vector<std::string> names;
    for (const ImageEntry& e : catalog.Entries) {
      CharT name[sizeof(CharT) == 1 ? 260 : 1024];
      size_t n = catalog.EntryName(e, name, std::size(name));
      if constexpr (sizeof(CharT) == 1) {
        names.emplace_back(name, n);
      } else {
        names.push_back(ToUtf8(WideString(name, n)));
      }
    }
    return names;
  }

  TempFolder folder_;
  std::filesystem::path path_;
};

FixtureImage Dib(uint32_t side, uint16_t bits) { return {MakeDib(side, side, bits), IconDirBytes(side, side, bits)}; }
FixtureImage Png(uint32_t side, uint8_t colorType) { return {MakePng(side, side, colorType), IconDirBytes(0, 0, 32)}; }

struct NamesCase {
  const char* Name;
  ContainerType Type;
  std::vector<FixtureImage> Images;
  std::vector<std::string> Expected;
};

void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.Name; }

class CatalogNamesTest : public CatalogTest, public ::testing::WithParamInterface<NamesCase> {
 protected:
  void ExpectNamesAndFields(const NamesCase& c, const Bytes& bytes);
};

TEST_P(CatalogNamesTest, NamesEveryImageInDirectoryOrder) {
  const NamesCase& c = GetParam();
  // The order of the data does not matter, that of the directory does; images close
  // together and far apart are read alike.
  ContainerLayout reversed, spread;
  reversed.ReverseData = true;
  spread.GapBefore = 70000;
  for (const ContainerLayout& layout : {ContainerLayout{}, reversed, spread}) {
    SCOPED_TRACE(layout.ReverseData ? "reversed" : layout.GapBefore != 0 ? "spread" : "back to back");
    ExpectNamesAndFields(c, MakeContainer(c.Type, c.Images, layout));
  }
}

void CatalogNamesTest::ExpectNamesAndFields(const NamesCase& c, const Bytes& bytes) {
  Catalog<char> narrow;
  ASSERT_TRUE(Build<char>(bytes, "app", narrow));
  EXPECT_EQ(Names(narrow), c.Expected);
  Catalog<WideChar> wide;
  const WideChar base[] = {'a', 'p', 'p', 0};
  ASSERT_TRUE(Build<WideChar>(bytes, base, wide));
  EXPECT_EQ(Names(wide), c.Expected);

  ASSERT_EQ(narrow.Entries.size(), c.Images.size());
  ASSERT_EQ(wide.Entries.size(), c.Images.size());
  for (size_t i = 0; i < c.Images.size(); ++i) {
    EXPECT_EQ(narrow.Entries[i].Key, wide.Entries[i].Key) << i;
    EXPECT_EQ(narrow.Entries[i].Dir.BytesInRes, c.Images[i].Data.size()) << i;
    EXPECT_EQ(narrow.Entries[i].Dir.Opaque0, LoadLe32(c.Images[i].DirBytes.data())) << i;
    EXPECT_EQ(narrow.Entries[i].Dir.Opaque1, LoadLe32(c.Images[i].DirBytes.data() + 4)) << i;
  }
}

std::vector<FixtureImage> NinePngsAndADib() {
  std::vector<FixtureImage> images;
  for (int i = 0; i < 9; ++i) {
    if (i == 3) images.push_back(Dib(16, 32));
    images.push_back(Png(16, 6));
  }
  return images;
}

INSTANTIATE_TEST_SUITE_P(
    Containers, CatalogNamesTest,
    ::testing::Values(
        NamesCase{"IconMixed",
                  kIcon,
                  {Dib(32, 8), Png(256, 6), Dib(16, 4), Png(48, 2)},
                  {"app_32x32_8bit.ico", "app_256x256_32bit_0.png", "app_16x16_4bit.ico", "app_48x48_24bit_1.png"}},
        NamesCase{"CursorMixed",
                  kCursor,
                  {Dib(32, 1), Png(64, 3), Dib(48, 32)},
                  {"app_32x32_1bit.cur", "app_64x64_8bit_0.png", "app_48x48_32bit.cur"}},
        NamesCase{"SameDibTwice", kIcon, {Dib(16, 8), Dib(16, 8)}, {"app_16x16_8bit.ico", "app_16x16_8bit.ico"}},
        NamesCase{"TopDownDib",
                  kIcon,
                  {{DibHead(16, uint32_t(-32), 32), IconDirBytes(16, 16, 32)}},
                  {"app_16x2147483632_32bit.ico"}},
        NamesCase{"NinePngsAndADib",
                  kIcon,
                  NinePngsAndADib(),
                  {"app_16x16_32bit_0.png", "app_16x16_32bit_1.png", "app_16x16_32bit_2.png", "app_16x16_32bit.ico",
                   "app_16x16_32bit_3.png", "app_16x16_32bit_4.png", "app_16x16_32bit_5.png", "app_16x16_32bit_6.png",
                   "app_16x16_32bit_7.png", "app_16x16_32bit_8.png"}}),
    CaseName);

TEST_F(CatalogTest, PngImagesAreKeyedAsDibsOfTheirDepthAndSize) {
  Bytes bytes = MakeContainer(kIcon, NinePngsAndADib());
  for (int build = 0; build < 2; ++build) {
    Catalog<char> catalog;
    ASSERT_TRUE(Build<char>(bytes, "app", catalog));
    for (const ImageEntry& e : catalog.Entries) EXPECT_EQ(e.Key, catalog.Entries[3].Key) << "build " << build;
  }
}

TEST_F(CatalogTest, KeepsTheBaseAsGivenWhateverItsCharacters) {
  Bytes bytes = MakeContainer(kCursor, {Dib(16, 4)});
  Catalog<char> narrow;
  ASSERT_TRUE(Build<char>(bytes, "\xD0\xB7\xD0\xBD\xD0\xB0\xD0\xBA", narrow));
  EXPECT_EQ(Names(narrow), std::vector<std::string>{"\xD0\xB7\xD0\xBD\xD0\xB0\xD0\xBA_16x16_4bit.cur"});
  Catalog<WideChar> wide;
  const char16_t base[] = u"\u0437\u043d\u0430\u043a\U0001F600";
  WideString wideBase(base, base + std::size(base) - 1);
  ASSERT_TRUE(Build<WideChar>(bytes, wideBase, wide));
  EXPECT_EQ(Names(wide), std::vector<std::string>{"\xD0\xB7\xD0\xBD\xD0\xB0\xD0\xBA\xF0\x9F\x98\x80_16x16_4bit.cur"});
}

// Patches a directory field of image `index`.
Bytes WithDirField(Bytes bytes, size_t index, size_t field, uint32_t value) {
  return Patched(std::move(bytes), IconDirHeader::kBytes + IconDirEntry::kBytes * index + field, value);
}
constexpr size_t kBytesInRes = 8, kImageOffset = 12;

Bytes WithTail(const std::vector<FixtureImage>& images, uint32_t trailing) {
  ContainerLayout layout;
  layout.TrailingBytes = trailing;
  return MakeContainer(kIcon, images, layout);
}

Bytes Spread(const std::vector<FixtureImage>& images, uint32_t trailing) {
  ContainerLayout layout;
  layout.GapBefore = 70000;
  layout.TrailingBytes = trailing;
  return MakeContainer(kIcon, images, layout);
}

// A last image of 10 bytes: BytesInRes under 44 does not lower the 44 bytes that must be readable.
const FixtureImage kTiny{Bytes(10, 0x28), IconDirBytes(1, 1, 1)};

struct BuildCase {
  const char* Name;
  Bytes Container;
  bool Built;
  size_t Count;
};

void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.Name; }

class BuildCatalogTest : public CatalogTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(BuildCatalogTest, BuildsWholeOrNotAtAll) {
  const BuildCase& c = GetParam();
  auto check = [&](auto ch, auto base, From from) {
    using CharT = decltype(ch);
    Catalog<CharT> catalog;
    catalog.NameBase = base;
    catalog.Entries.resize(3);
    catalog.Entries[0].Key = 42;
    bool built = Build<CharT>(c.Container, base, catalog, from);
    EXPECT_EQ(built, c.Built);
    if (built) {
      EXPECT_EQ(catalog.Entries.size(), c.Count);
    } else {
      ASSERT_EQ(catalog.Entries.size(), 3u) << "a failed build leaves the catalogue as it was";
      EXPECT_EQ(catalog.Entries[0].Key, 42u);
    }
  };
  for (From from : {From::File, From::Memory}) {
    SCOPED_TRACE(from == From::File ? "from a file" : "from memory");
    {
      SCOPED_TRACE("narrow");
      check(char(), std::string("old"), from);
    }
    {
      SCOPED_TRACE("wide");
      check(WideChar(), WideString(3, WideChar('o')), from);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, BuildCatalogTest,
    ::testing::Values(
        BuildCase{"CountZero", MakeEmptyContainer(kIcon), true, 0},
        BuildCase{"CursorCountZero", MakeEmptyContainer(kCursor), true, 0},
        BuildCase{"LastImageUnder44BytesFromTheEnd", WithTail({Dib(16, 4), kTiny}, 0), false, 0},
        BuildCase{"LastImageOneByteShort", WithTail({Dib(16, 4), kTiny}, 33), false, 0},
        BuildCase{"LastImageExactly44BytesFromTheEnd", WithTail({Dib(16, 4), kTiny}, 34), true, 2},
        BuildCase{"FarApartLastImageOneByteShort", Spread({Dib(16, 4), Dib(16, 8), kTiny}, 33), false, 0},
        BuildCase{"FarApartLastImageExactly44Bytes", Spread({Dib(16, 4), Dib(16, 8), kTiny}, 34), true, 3},
        BuildCase{"DirectoryCutShort", FirstBytes(MakeContainer(kIcon, {Dib(16, 4), Dib(32, 4), Dib(48, 4)}), 40),
                  false, 0},
        BuildCase{"OffsetBeyondTheFile",
                  WithDirField(MakeContainer(kIcon, {Dib(16, 4), Dib(16, 8)}), 1, kImageOffset, 0x10000), false, 0},
        BuildCase{"OffsetOutOfReach",
                  WithDirField(MakeContainer(kIcon, {Dib(16, 4), Dib(16, 8)}), 1, kImageOffset, 0x80000000u), false, 0},
        // Neither the size nor overlaps are checked: such images fail only when copied.
        BuildCase{"DataRunsPastTheEnd",
                  WithDirField(MakeContainer(kIcon, {Dib(16, 4), Dib(16, 8)}), 1, kBytesInRes, 0x7FFFFFFF), true, 2},
        BuildCase{"OverlappingImages",
                  WithDirField(MakeContainer(kIcon, {Dib(16, 4), Dib(16, 8)}), 1, kImageOffset, 38), true, 2}),
    CaseName);

}  // namespace
}  // namespace zeb::test
