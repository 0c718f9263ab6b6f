// Rewriting animated cursors: what deleting, replacing and appending frames makes of the
// steps and rates, and that every chunk not rewritten comes over byte for byte.
#include "editing/ani_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures.h"

namespace zeb::test {
namespace {

AniLayout Layout(const Bytes& file) {
  AniLayout layout;
  EXPECT_EQ(ReadAniLayout(ByteSource::OfMemory(file.data(), file.size()), layout), AniReadOutcome::Read);
  return layout;
}

Bytes Apply(const AniPlan& plan, const Bytes& old, const std::vector<Bytes>& packed) {
  Bytes out;
  for (const Piece& p : plan.Pieces) {
    const uint8_t* from = p.Source == Piece::From::Plan        ? plan.Bytes.data() + p.Offset
                          : p.Source == Piece::From::Container ? old.data() + p.Offset
                                                               : packed.at(p.Packed).data();
    out.insert(out.end(), from, from + p.Size);
  }
  EXPECT_EQ(out.size(), plan.Size);
  return out;
}

bool Contains(const Bytes& file, const Bytes& part) {
  return std::search(file.begin(), file.end(), part.begin(), part.end()) != file.end();
}

const Bytes kA = CursorFile(32, 1), kB = IconFile({16, 32}), kC = CursorFile(16, 4), kNew = CursorFile(48, 8);

struct EditCase {
  const char* Name;
  std::vector<uint32_t> Rates, Sequence;
  std::vector<bool> Deleted;
  bool ReplaceSecond = false;
  bool Append = false;
  // Expected: the frames as files, and the steps.
  std::vector<Bytes> Frames;
  std::vector<uint32_t> NewRates, NewSequence;
};

const EditCase kEdits[] = {
    {"DeleteWithSequence",
     {1, 2, 3, 4, 5},
     {0, 1, 2, 1, 0},
     {false, true, false},
     false,
     false,
     {kA, kC},
     {1, 3, 5},
     {0, 1, 0}},
    {"DeleteWithoutSequence", {5, 6, 7}, {}, {true, false, false}, false, false, {kB, kC}, {6, 7}, {}},
    {"DeleteWithoutSteps", {}, {}, {false, false, true}, false, false, {kA, kB}, {}, {}},
    {"SequencePastFramesDropped", {1, 2, 3}, {2, 7, 0}, {true, false, false}, false, false, {kB, kC}, {1}, {1}},
    {"ShortRatesFilled", {4}, {}, {false, true, false}, false, false, {kA, kC}, {4, 10}, {}},
    {"ReplaceKeepsSteps", {1, 2, 3, 4}, {2, 1, 0, 1}, {}, true, false, {kA, kNew, kC}, {1, 2, 3, 4}, {2, 1, 0, 1}},
    {"AppendWithSequence", {1, 2}, {1, 0}, {}, false, true, {kA, kB, kC, kNew}, {1, 2, 10}, {1, 0, 3}},
    {"AppendWithRates", {1, 2, 3}, {}, {}, false, true, {kA, kB, kC, kNew}, {1, 2, 3, 10}, {}},
    {"DeleteAndAppend", {}, {}, {true, true, false}, false, true, {kC, kNew}, {}, {}},
};

class AniEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(AniEditTest, RewritesStepsAndKeepsOtherChunks) {
  const EditCase& c = GetParam();
  AniFixture ani;
  ani.Frames = {kA, kB, kC};
  ani.Rates = c.Rates;
  ani.Sequence = c.Sequence;
  ani.Title = "Busy";
  ani.UnknownData = {7, 7, 7};
  Bytes old = MakeAni(ani);
  AniLayout layout = Layout(old);

  AniEdit edit;
  edit.Deleted = c.Deleted;
  if (c.ReplaceSecond) edit.Replaced = {std::nullopt, PackedFrame{0, uint32_t(kNew.size())}, std::nullopt};
  if (c.Append) edit.Appended = {PackedFrame{0, uint32_t(kNew.size())}};
  std::optional<AniPlan> plan = PlanAniRewrite(layout, edit);
  ASSERT_TRUE(plan);
  Bytes file = Apply(*plan, old, {kNew});

  EXPECT_EQ(LoadLe32(file.data() + 4), file.size() - 8);
  AniLayout result = Layout(file);
  ASSERT_EQ(result.Frames.size(), c.Frames.size());
  for (size_t i = 0; i < c.Frames.size(); ++i) {
    const FileSpan& data = result.Frames[i].Data;
    EXPECT_EQ(Bytes(file.begin() + data.Offset, file.begin() + data.Offset + data.Size), Evened(c.Frames[i])) << i;
  }
  EXPECT_EQ(result.HasRates, !c.Rates.empty());
  if (result.HasRates) {
    EXPECT_EQ(result.Rates, c.NewRates);
  }
  EXPECT_EQ(result.Sequence, c.NewSequence);
  EXPECT_EQ(result.Header.Frames, c.Frames.size());
  EXPECT_EQ(result.Header.Steps, c.Sequence.empty() ? c.Frames.size() : c.NewSequence.size());
  EXPECT_EQ(result.Header.DisplayRate, 10u);
  EXPECT_TRUE(Contains(file, RiffList("INFO", {RiffChunk("INAM", {'B', 'u', 's', 'y'})})));
  EXPECT_TRUE(Contains(file, RiffChunk("zebX", {7, 7, 7})));
  ASSERT_EQ(result.Chunks.size(), layout.Chunks.size());
  for (size_t i = 0; i < layout.Chunks.size(); ++i) EXPECT_EQ(result.Chunks[i].Part, layout.Chunks[i].Part) << i;
}

INSTANTIATE_TEST_SUITE_P(Edits, AniEditTest, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.Name); });

// Damage the reader tolerates is not carried over: pads are written, sizes stated anew,
// and chunks inside the frame list, which the system would take for frames, follow it;
// but a sequence there, which at the top level would become the file's, stays in the
// list behind the frames.
TEST(AniPlanTest, WritesSoundChunks) {
  const Bytes strayStep = WordsChunk("seq ", {1});
  Bytes old =
      RiffFile({AniHeaderChunk(5, 0, 3, 1), RiffChunk("zebX", {1, 2, 3}, false),
                RiffList("fram", {RiffChunk("icon", kA), RiffChunk("note", {4}), strayStep, RiffChunk("icon", kB)})});
  StoreLe32(old.data() + 4, 3);
  AniEdit edit;
  edit.Deleted = {true, false};
  std::optional<AniPlan> plan = PlanAniRewrite(Layout(old), edit);
  ASSERT_TRUE(plan);
  Bytes file = Apply(*plan, old, {});
  Bytes expected = RiffFile({AniHeaderChunk(1, 1, 3, 1), RiffChunk("zebX", {1, 2, 3}),
                             RiffList("fram", {RiffChunk("icon", Evened(kB)), strayStep}), RiffChunk("note", {4})});
  EXPECT_EQ(file, expected);
}

TEST(AniPlanTest, NewFileHasHeaderAndFrames) {
  AniLayout empty;
  empty.Header.DisplayRate = 10;
  empty.Header.Flags = AniHeader::kIconFrames;
  AniEdit edit;
  edit.Appended = {PackedFrame{1, uint32_t(kB.size())}, PackedFrame{0, uint32_t(kA.size())}};
  std::optional<AniPlan> plan = PlanAniRewrite(empty, edit);
  ASSERT_TRUE(plan);
  Bytes file = Apply(*plan, {}, {kA, kB});
  Bytes expected = RiffFile(
      {AniHeaderChunk(2, 2, 10, 1), RiffList("fram", {RiffChunk("icon", Evened(kB)), RiffChunk("icon", Evened(kA))})});
  // The fixture's header states a 32-pixel 1-bit cursor; this one states none.
  StoreLe32(expected.data() + 20 + 12, 0);
  StoreLe32(expected.data() + 20 + 16, 0);
  StoreLe32(expected.data() + 20 + 20, 0);
  StoreLe32(expected.data() + 20 + 24, 0);
  EXPECT_EQ(file, expected);
}

}  // namespace
}  // namespace zeb::test
