// wcxhost's listing against the plug-in's own: the same lines printed by the least a
// host must do, the plug-in linked in, its records read and each line written once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "bench/bench_fixtures.h"
#include "exports/exports.h"
#include "host/commands.h"
#include "host/file_time_text.h"
#include "host/system/console.h"

namespace zeb::bench {
namespace {

// Standard output goes to /dev/null while a benchmark prints, as to a pipe nobody reads.
class QuietOutput {
 public:
  QuietOutput() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietOutput() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

void BM_HostList(benchmark::State& state) {
  std::string path = ContainerOfImages(uint32_t(state.range(0))).string();
  QuietOutput quiet;
  for (auto _ : state) {
    if (host::RunHost({ZEB_PLUGIN_FILE, "list", path}) != 0) state.SkipWithError("wcxhost list failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HostList)->Arg(kMostImages)->Unit(benchmark::kMillisecond);

void BM_ListPrinted(benchmark::State& state) {
  std::string narrow = ContainerOfImages(uint32_t(state.range(0))).string();
  std::basic_string<platform::WideChar> path(narrow.begin(), narrow.end());  // the scratch path is ASCII
  auto record = std::make_unique<wcx::tHeaderDataExW>();
  QuietOutput quiet;
  for (auto _ : state) {
    wcx::tOpenArchiveDataW data{};
    data.ArcName = path.data();
    wcx::Handle handle = OpenArchiveW(&data);
    if (handle == nullptr) state.SkipWithError("OpenArchiveW failed");
    while (ReadHeaderExW(handle, record.get()) == 0) {
      std::printf("%s\t%u\t%u\t%s\n", platform::Utf8FromWide(record->FileName).value_or("").c_str(), record->PackSize,
                  record->UnpSize, host::FileTimeText(record->FileTime).c_str());
      ProcessFileW(handle, wcx::PK_SKIP, nullptr, nullptr);
    }
    CloseArchive(handle);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListPrinted)->Arg(kMostImages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zeb::bench
