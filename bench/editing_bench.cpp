// Deleting from and packing into containers at the format's limit of 65535 images.
#include <benchmark/benchmark.h>

#include "bench/bench_fixtures.h"
#include "plugin/exports.h"

namespace zeb::bench {
namespace {

namespace fs = std::filesystem;

void BM_DeleteOneOf(benchmark::State& state) {
  fs::path original = ContainerOfImages(uint32_t(state.range(0)));
  fs::path work = ScratchFolder() / "delete.ico";
  std::string path = work.string();
  std::string list("delete_1x1_1bit.ico\0\0", 21);
  for (auto _ : state) {
    state.PauseTiming();
    CopyOver(original, work);
    state.ResumeTiming();
    benchmark::DoNotOptimize(DeleteFiles(path.data(), list.data()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DeleteOneOf)->Arg(16)->Arg(4096)->Arg(65534)->Unit(benchmark::kMillisecond);

void BM_PackOneInto(benchmark::State& state) {
  fs::path original = ContainerOfImages(uint32_t(state.range(0)));
  fs::path work = ScratchFolder() / "pack.ico";
  std::string path = work.string(), folder = ScratchFolder().string() + "/";
  fs::path source = OneImageFile();
  std::string list = source.filename().string() + std::string("\0\0", 2);
  for (auto _ : state) {
    state.PauseTiming();
    CopyOver(original, work);
    state.ResumeTiming();
    benchmark::DoNotOptimize(PackFiles(path.data(), nullptr, folder.data(), list.data(), wcx::PK_PACK_SAVE_PATHS));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PackOneInto)->Arg(16)->Arg(4096)->Arg(65534)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeb::bench
