// Listing reads the directory once and 44 bytes of every image. Its floor is one
// positioned read per image, which the plug-in cannot avoid (the sizes shown come from
// the images themselves).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "bench/bench_fixtures.h"
#include "exports/exports.h"

namespace zeb::bench {
namespace {

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(kGrowthSmall)->Arg(kGrowthMiddle)->Arg(kMostImages)->Unit(benchmark::kMillisecond);
}

template <class Open, class Record, wcx::Handle (*OpenCall)(Open*), int (*Next)(wcx::Handle, Record*), class Path>
void ListAll(benchmark::State& state, Path path) {
  auto record = std::make_unique<Record>();
  for (auto _ : state) {
    Open open{};
    open.ArcName = path.data();
    wcx::Handle h = OpenCall(&open);
    if (h == nullptr) state.SkipWithError("OpenArchive failed");
    int64_t listed = 0;
    while (Next(h, record.get()) == 0) ++listed;
    CloseArchive(h);
    if (listed != state.range(0)) state.SkipWithError("listing ended early");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_List(benchmark::State& state) {
  std::string path = ContainerOfImages(uint32_t(state.range(0))).string();
  ListAll<wcx::tOpenArchiveData, wcx::tHeaderDataEx, OpenArchive, ReadHeaderEx>(state, path);
}
BENCHMARK(BM_List)->Apply(Sizes);

void BM_ListWide(benchmark::State& state) {
  std::string narrow = ContainerOfImages(uint32_t(state.range(0))).string();
  std::basic_string<platform::WideChar> path(narrow.begin(), narrow.end());  // the scratch path is ASCII
  ListAll<wcx::tOpenArchiveDataW, wcx::tHeaderDataExW, OpenArchiveW, ReadHeaderExW>(state, path);
}
BENCHMARK(BM_ListWide)->Apply(Sizes);

// Images 96 KiB apart, as large ones are: no two heads share a read.
constexpr uint32_t kLargeImages = 1024, kLargeImageBytes = 96 << 10;

void BM_ListLargeImages(benchmark::State& state) {
  std::string path = ContainerOfLargeImages(uint32_t(state.range(0)), kLargeImageBytes).string();
  ListAll<wcx::tOpenArchiveData, wcx::tHeaderDataEx, OpenArchive, ReadHeaderEx>(state, path);
}
BENCHMARK(BM_ListLargeImages)->Arg(kLargeImages)->Unit(benchmark::kMillisecond);

// The floor: the directory read and one 44-byte pread per image.
void FloorList(benchmark::State& state, const std::string& path) {
  uint32_t count = uint32_t(state.range(0));
  std::vector<uint8_t> directory(16 * size_t(count));
  uint8_t head[44];
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(pread(fd, directory.data(), directory.size(), 6));
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t offset;
      std::memcpy(&offset, directory.data() + 16 * size_t(i) + 12, 4);
      benchmark::DoNotOptimize(pread(fd, head, sizeof head, offset));
    }
    close(fd);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FloorList(benchmark::State& state) { FloorList(state, ContainerOfImages(uint32_t(state.range(0))).string()); }
BENCHMARK(BM_FloorList)->Apply(Sizes);

void BM_FloorListLargeImages(benchmark::State& state) {
  FloorList(state, ContainerOfLargeImages(uint32_t(state.range(0)), kLargeImageBytes).string());
}
BENCHMARK(BM_FloorListLargeImages)->Arg(kLargeImages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeb::bench
