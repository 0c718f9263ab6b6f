// Listing reads the directory once and 44 bytes of every image. Its floor is one
// positioned read per image, which the plug-in cannot avoid (the sizes shown come from
// the images themselves).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "bench/bench_fixtures.h"
#include "plugin/exports.h"

namespace zeb::bench {
namespace {

void BM_OpenAndList(benchmark::State& state) {
  std::string path = ContainerOfImages(uint32_t(state.range(0))).string();
  wcx::tHeaderDataEx header;
  for (auto _ : state) {
    wcx::tOpenArchiveData open{};
    open.ArcName = path.data();
    wcx::Handle h = OpenArchive(&open);
    int listed = 0;
    while (ReadHeaderEx(h, &header) == 0) ++listed;
    CloseArchive(h);
    benchmark::DoNotOptimize(listed);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenAndList)->Arg(16)->Arg(4096)->Arg(65535)->Unit(benchmark::kMicrosecond);

// The floor: the directory read and one 44-byte pread per image.
void BM_FloorOneReadPerImage(benchmark::State& state) {
  std::string path = ContainerOfImages(uint32_t(state.range(0))).string();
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
BENCHMARK(BM_FloorOneReadPerImage)->Arg(16)->Arg(4096)->Arg(65535)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zeb::bench
