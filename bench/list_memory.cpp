// Peak memory of listing the largest container through the wide interface: the growth of
// the process's resident set above what it held before the open. The listing runs in a
// fresh process, so that nothing freed earlier hides what it takes.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_fixtures.h"
#include "exports/exports.h"

namespace {

// A field of /proc/self/status in bytes, such as "VmRSS" or "VmHWM".
long StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0 && line[std::strlen(field)] == ':')
      return std::stol(line.substr(std::strlen(field) + 1)) * 1024;
  }
  return -1;
}

int ListAndReport(const char* path) {
  std::string narrow(path);
  std::basic_string<zeb::platform::WideChar> wide(narrow.begin(), narrow.end());  // the scratch path is ASCII
  auto record = std::make_unique<zeb::wcx::tHeaderDataExW>();
  // Resetting the peak makes it start from here; where the kernel refuses, the peak so
  // far is the baseline.
  std::ofstream("/proc/self/clear_refs") << "5";
  long before = StatusBytes("VmRSS"), peakBefore = StatusBytes("VmHWM");
  long baseline = peakBefore > before ? peakBefore : before;
  zeb::wcx::tOpenArchiveDataW open{};
  open.ArcName = wide.data();
  zeb::wcx::Handle handle = OpenArchiveW(&open);
  long listed = 0;
  while (handle != nullptr && ReadHeaderExW(handle, record.get()) == 0) ++listed;
  CloseArchive(handle);
  long peak = StatusBytes("VmHWM");
  std::printf("listed %ld entries; peak resident memory %.2f MiB above the baseline of %.2f MiB\n", listed,
              double(peak - baseline) / (1 << 20), double(baseline) / (1 << 20));
  return listed == zeb::bench::ListedEntries(zeb::bench::kMostImages) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return ListAndReport(argv[2]);
  std::string path = zeb::bench::ContainerOfImages(zeb::bench::kMostImages).string();
  pid_t child = fork();
  if (child == 0) {
    execl("/proc/self/exe", argv[0], "--list", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
