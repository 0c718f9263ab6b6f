// The system as the judge: the animated cursors that deleting and packing frames make
// load as cursors, with the steps and rates promised where the system tells them.
#include "platform/system_cursor.h"

#include <gtest/gtest.h>

#include "tests/fixtures.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

TEST(SystemCursorTest, Fixture) {
  TempFolder folder;
  AniFixture ani;
  ani.Frames = {CursorFile(32, 1), CursorFile(32, 4), CursorFile(32, 1)};
  ani.Rates = {5, 6, 7};
  ani.Sequence = {2, 0, 1};
  WriteBytes(folder / "a.ani", MakeAni(ani));
  auto cursor = platform::LoadSystemCursor(*platform::ToNativePath(NarrowPath(folder / "a.ani").c_str()));
  ASSERT_TRUE(cursor);
  EXPECT_TRUE(cursor->TellsSteps);
  EXPECT_EQ(cursor->Rates, (std::vector<uint32_t>{5, 6, 7, 8}));
}

}  // namespace
}  // namespace zeb::test
