// Extraction streams the image through one 64 KiB buffer. Its floor is a plain copy of
// the same bytes in chunks of the same size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "bench/bench_fixtures.h"
#include "exports/exports.h"

namespace zeb::bench {
namespace {

constexpr uint32_t kLargeImage = 256u << 20;

void BM_Extract(benchmark::State& state) {
  std::string path = ContainerOfOneImage(uint32_t(state.range(0))).string();
  std::string out = (ScratchFolder() / "extracted.ico").string();
  for (auto _ : state) {
    wcx::tOpenArchiveData open{};
    open.ArcName = path.data();
    wcx::Handle h = OpenArchive(&open);
    wcx::tHeaderData header;
    if (h == nullptr || ReadHeader(h, &header) != 0 || ProcessFile(h, wcx::PK_EXTRACT, nullptr, out.data()) != 0)
      state.SkipWithError("extraction failed");
    CloseArchive(h);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Extract)->Arg(kLargeImage)->Unit(benchmark::kMillisecond);

void BM_FloorExtract(benchmark::State& state) {
  std::string path = ContainerOfOneImage(uint32_t(state.range(0))).string();
  std::string out = (ScratchFolder() / "copied.ico").string();
  std::vector<char> buffer(65536);
  for (auto _ : state) {
    int in = open(path.c_str(), O_RDONLY);
    int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t n;
    while ((n = read(in, buffer.data(), buffer.size())) > 0) benchmark::DoNotOptimize(write(to, buffer.data(), n));
    close(in);
    close(to);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FloorExtract)->Arg(kLargeImage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeb::bench
