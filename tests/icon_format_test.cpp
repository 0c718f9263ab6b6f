#include "container/icon_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zeb {
namespace {

struct HeaderCase {
  const char* Name;
  uint16_t Reserved, Type, Count;
  uint32_t FirstOffset;
  ContainerType Expected;
  std::vector<uint8_t> FirstImage = {};  // what lies at the first offset; none when it cannot be read
};

const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
std::vector<uint8_t> DibHeader(uint8_t size) { return {size, 0, 0, 0, 16, 0, 0, 0}; }

class IsIconContainerHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(IsIconContainerHeaderTest, Classifies) {
  const HeaderCase& c = GetParam();
  uint8_t head[kContainerHeadBytes] = {};
  IconDirHeader{c.Reserved, c.Type, c.Count}.Store(head);
  StoreLe32(head + 18, c.FirstOffset);
  EXPECT_EQ(IsIconContainerHeader(head, c.FirstImage.empty() ? nullptr : c.FirstImage.data()), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, IsIconContainerHeaderTest,
    ::testing::Values(
        HeaderCase{"EmptyIcon", 0, 1, 0, 6, ContainerType::Icon},
        HeaderCase{"EmptyIconBadOffset", 0, 1, 0, 7, ContainerType::None},
        HeaderCase{"Cursor", 0, 2, 3, 54, ContainerType::Cursor},
        HeaderCase{"GapNothingRead", 0, 1, 1, 23, ContainerType::None},
        HeaderCase{"GapThenDib12", 0, 1, 1, 23, ContainerType::Icon, DibHeader(12)},
        HeaderCase{"GapThenDib40", 0, 2, 2, 900, ContainerType::Cursor, DibHeader(40)},
        HeaderCase{"GapThenDib52", 0, 1, 1, 40, ContainerType::Icon, DibHeader(52)},
        HeaderCase{"GapThenDib56", 0, 1, 1, 40, ContainerType::Icon, DibHeader(56)},
        HeaderCase{"GapThenDib108", 0, 1, 1, 40, ContainerType::Icon, DibHeader(108)},
        HeaderCase{"GapThenDib124", 0, 1, 1, 40, ContainerType::Icon, DibHeader(124)},
        HeaderCase{"GapThenPng", 0, 1, 3, 4000, ContainerType::Icon, kPng},
        HeaderCase{"GapThenOtherSize", 0, 1, 1, 40, ContainerType::None, DibHeader(44)},
        HeaderCase{"GapThenHalfPngSignature", 0, 1, 1, 40, ContainerType::None, {0x89, 'P', 'N', 'G', 0, 0, 0, 0}},
        HeaderCase{"OffsetInsideDirectory", 0, 1, 2, 30, ContainerType::None, DibHeader(40)},
        HeaderCase{"NoImagesFarOffset", 0, 1, 0, 40, ContainerType::None, DibHeader(40)},
        HeaderCase{"GapWrongType", 0, 3, 1, 40, ContainerType::None, DibHeader(40)},
        HeaderCase{"TypeZero", 0, 0, 1, 22, ContainerType::None},
        HeaderCase{"TypeThree", 0, 3, 1, 22, ContainerType::None},
        HeaderCase{"ReservedSet", 1, 1, 1, 22, ContainerType::None},
        HeaderCase{"MaximumCount", 0, 1, 65535, 6 + 16 * 65535u, ContainerType::Icon}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(OneImageHeaderTest, KeepsOpaqueBytesAndPointsBehindItself) {
  IconDirEntry dir{0x04030201, 0x08070605, 1234, 999};
  uint8_t bytes[OneImageHeader::kBytes];
  OneImageHeader::For(ContainerType::Cursor, dir).Store(bytes);
  const uint8_t expected[] = {0, 0, 2, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0xD2, 4, 0, 0, 22, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
  EXPECT_EQ(IsIconContainerHeader(bytes), ContainerType::Cursor);
}

}  // namespace
}  // namespace zeb
