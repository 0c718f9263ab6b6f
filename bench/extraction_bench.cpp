// Extraction streams the image through one 64 KiB buffer. Its floor is a plain copy of
// the same bytes in chunks of the same size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "bench/bench_fixtures.h"
#include "plugin/exports.h"

namespace zeb::bench {
namespace {

void BM_ExtractOneImage(benchmark::State& state) {
  std::string path = ContainerOfOneImage(uint32_t(state.range(0))).string();
  std::string out = (ScratchFolder() / "extracted.ico").string();
  for (auto _ : state) {
    wcx::tOpenArchiveData open{};
    open.ArcName = path.data();
    wcx::Handle h = OpenArchive(&open);
    wcx::tHeaderData header;
    ReadHeader(h, &header);
    benchmark::DoNotOptimize(ProcessFile(h, wcx::PK_EXTRACT, nullptr, out.data()));
    CloseArchive(h);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExtractOneImage)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

void BM_FloorPlainCopy(benchmark::State& state) {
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
BENCHMARK(BM_FloorPlainCopy)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeb::bench
