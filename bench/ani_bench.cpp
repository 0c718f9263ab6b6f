// Listing and deleting in animated cursors of 1,000 to 4,000 frames. Listing walks the
// frame chunks; its floor is one positioned read per frame. Deletion copies every kept
// frame once; its floor is that copy, frame by frame.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "bench/bench_fixtures.h"
#include "exports/exports.h"

namespace zeb::bench {
namespace {

namespace fs = std::filesystem;

void Frames(benchmark::internal::Benchmark* b) { b->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond); }

void BM_AniList(benchmark::State& state) {
  std::string path = AnimatedCursor(uint32_t(state.range(0))).Path.string();
  auto record = std::make_unique<wcx::tHeaderDataEx>();
  for (auto _ : state) {
    wcx::tOpenArchiveData open{};
    open.ArcName = path.data();
    wcx::Handle h = OpenArchive(&open);
    if (h == nullptr) state.SkipWithError("OpenArchive failed");
    int64_t listed = 0;
    while (ReadHeaderEx(h, record.get()) == 0) ++listed;
    CloseArchive(h);
    if (listed != state.range(0)) state.SkipWithError("listing ended early");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AniList)->Apply(Frames);

// A chunk header and the frame's icon header at every frame.
void BM_FloorAniList(benchmark::State& state) {
  const AniOfFrames& ani = AnimatedCursor(uint32_t(state.range(0)));
  uint8_t head[14];
  for (auto _ : state) {
    int fd = open(ani.Path.c_str(), O_RDONLY);
    for (uint32_t offset : ani.FrameOffsets) benchmark::DoNotOptimize(pread(fd, head, sizeof head, offset - 8));
    close(fd);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FloorAniList)->Apply(Frames);

void BM_AniDelete(benchmark::State& state) {
  const AniOfFrames& ani = AnimatedCursor(uint32_t(state.range(0)));
  fs::path work = ScratchFolder() / "delete.ani";
  std::string path = work.string();
  std::string list = "delete_frame_" + std::to_string(state.range(0) / 2) + ".cur" + std::string("\0\0", 2);
  for (auto _ : state) {
    state.PauseTiming();
    CopyOver(ani.Path, work);
    state.ResumeTiming();
    if (DeleteFiles(path.data(), list.data()) != 0) state.SkipWithError("DeleteFiles failed");
  }
  if (fs::file_size(work) + 8 + ani.FrameBytes + 4 != fs::file_size(ani.Path))
    state.SkipWithError("not one frame and its step were deleted");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AniDelete)->Apply(Frames);

// Every frame but one read and written once, at its place in the new file.
void BM_FloorAniDelete(benchmark::State& state) {
  const AniOfFrames& ani = AnimatedCursor(uint32_t(state.range(0)));
  fs::path work = ScratchFolder() / "delete-floor.ani";
  std::vector<uint8_t> buffer(8 + ani.FrameBytes);
  uint32_t skipped = uint32_t(state.range(0) / 2);
  for (auto _ : state) {
    int in = open(ani.Path.c_str(), O_RDONLY);
    int out = open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    off_t at = 0;
    for (uint32_t i = 0; i < ani.FrameOffsets.size(); ++i) {
      if (i == skipped) continue;
      benchmark::DoNotOptimize(pread(in, buffer.data(), buffer.size(), ani.FrameOffsets[i] - 8));
      benchmark::DoNotOptimize(pwrite(out, buffer.data(), buffer.size(), at));
      at += off_t(buffer.size());
    }
    close(in);
    close(out);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FloorAniDelete)->Apply(Frames);

}  // namespace
}  // namespace zeb::bench
