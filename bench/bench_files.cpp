// Writes the containers that whole-process timings read into a folder, made as the
// benchmarks make theirs: whole-65535.ico.
#include <cstdio>

#include "bench/bench_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zeb_bench_files FOLDER\n");
    return 2;
  }
  std::filesystem::path folder(argv[1]);
  std::filesystem::path made = zeb::bench::ContainerOfWholeImages(zeb::bench::kMostImages);
  zeb::bench::CopyOver(made, folder / made.filename());
  return 0;
}
