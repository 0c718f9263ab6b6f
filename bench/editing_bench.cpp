// Deleting one image from and packing one image into containers of up to 65535 images.
// Both copy the kept images once, straight behind the new directory; their floor is that
// copy.
#include <benchmark/benchmark.h>

#include "bench/bench_fixtures.h"
#include "exports/exports.h"

namespace zeb::bench {
namespace {

namespace fs = std::filesystem;

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(kGrowthSmall)->Arg(kGrowthMiddle)->Arg(kMostImages)->Unit(benchmark::kMillisecond);
}

void BM_Delete(benchmark::State& state) {
  fs::path original = ContainerOfImages(uint32_t(state.range(0)));
  fs::path work = ScratchFolder() / "delete.ico";
  std::string path = work.string();
  std::string list = ReplacedEntryName("delete") + std::string("\0\0", 2);
  for (auto _ : state) {
    state.PauseTiming();
    CopyOver(original, work);
    state.ResumeTiming();
    if (DeleteFiles(path.data(), list.data()) != 0) state.SkipWithError("DeleteFiles failed");
  }
  if (fs::file_size(work) + 16 + 48 != fs::file_size(original)) state.SkipWithError("nothing was deleted");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Delete)->Apply(Sizes);

// Half the images named one by one, as a host lists a selection: each name is looked
// up, not compared with every other.
void BM_DeleteHalfByName(benchmark::State& state) {
  uint32_t count = uint32_t(state.range(0));
  fs::path original = ContainerOfImages(count);
  fs::path work = ScratchFolder() / "half.ico";
  std::string path = work.string(), list;
  for (uint32_t i = 0; i < count; i += 2)
    list += "half_" + std::to_string(1 + i % 256) + "x" + std::to_string(1 + i / 256) + "_1bit.ico" + '\0';
  list += '\0';
  for (auto _ : state) {
    state.PauseTiming();
    CopyOver(original, work);
    state.ResumeTiming();
    if (DeleteFiles(path.data(), list.data()) != 0) state.SkipWithError("DeleteFiles failed");
  }
  if (fs::file_size(work) != fs::file_size(original) - uint64_t(count / 2 + count % 2) * (16 + 48))
    state.SkipWithError("not every listed image was deleted");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeleteHalfByName)->Apply(Sizes);

void BM_FloorDelete(benchmark::State& state) {
  fs::path original = ContainerOfImages(uint32_t(state.range(0)));
  fs::path work = ScratchFolder() / "delete-floor.ico";
  for (auto _ : state) benchmark::DoNotOptimize(CopyImageByImage(original, work, 0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FloorDelete)->Apply(Sizes);

void BM_Pack(benchmark::State& state) {
  fs::path original = ContainerOfImages(uint32_t(state.range(0)));
  fs::path work = ScratchFolder() / "pack.ico";
  std::string path = work.string(), folder = ScratchFolder().string() + "/";
  std::string list = ReplacingImageFile().filename().string() + std::string("\0\0", 2);
  for (auto _ : state) {
    state.PauseTiming();
    CopyOver(original, work);
    state.ResumeTiming();
    if (PackFiles(path.data(), nullptr, folder.data(), list.data(), wcx::PK_PACK_SAVE_PATHS) != 0)
      state.SkipWithError("PackFiles failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Pack)->Apply(Sizes);

void BM_FloorPack(benchmark::State& state) {
  fs::path original = ContainerOfImages(uint32_t(state.range(0)));
  fs::path work = ScratchFolder() / "pack-floor.ico";
  for (auto _ : state) benchmark::DoNotOptimize(CopyImageByImage(original, work, kMostImages));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FloorPack)->Apply(Sizes);

}  // namespace
}  // namespace zeb::bench
