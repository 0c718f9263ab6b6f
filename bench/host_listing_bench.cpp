// wcxhost's listing against the plug-in's own: the same lines printed by the least a
// host must do, the plug-in linked in, its records read and each line written once.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "bench/bench_fixtures.h"
#include "bench/paired.h"
#include "exports/exports.h"
#include "host/commands.h"
#include "host/file_time_text.h"
#include "host/system/console.h"

namespace zeb::bench {
namespace {

// Standard output goes to /dev/null while a scenario prints, as to a pipe nobody reads.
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
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  int saved_ = -1;
};

Side HostListing(const std::string& path, std::shared_ptr<QuietOutput> quiet) {
  return {[path, quiet] {
    if (host::RunHost({ZEB_PLUGIN_FILE, "list", path}) != 0) throw std::runtime_error("wcxhost list failed");
  }};
}

Side ListingPrinted(const std::string& narrow, std::shared_ptr<QuietOutput> quiet) {
  std::basic_string<platform::WideChar> path(narrow.begin(), narrow.end());  // the scratch path is ASCII
  auto record = std::make_shared<wcx::tHeaderDataExW>();
  return {[path, record, quiet]() mutable {
    wcx::tOpenArchiveDataW data{};
    data.ArcName = path.data();
    wcx::Handle handle = OpenArchiveW(&data);
    if (handle == nullptr) throw std::runtime_error("OpenArchiveW failed");
    while (ReadHeaderExW(handle, record.get()) == 0) {
      std::printf("%s\t%u\t%u\t%s\n", platform::Utf8FromWide(record->FileName).value_or("").c_str(), record->PackSize,
                  record->UnpSize, host::FileTimeText(record->FileTime).c_str());
      ProcessFileW(handle, wcx::PK_SKIP, nullptr, nullptr);
    }
    CloseArchive(handle);
  }};
}

const bool registered = [] {
  RegisterPair({"floor/HostList/65535", "wcxhost list of 65,535 images", 1.2}, [] {
    std::string path = ContainerOfImages(kMostImages).string();
    auto quiet = std::make_shared<QuietOutput>();
    return Pair{HostListing(path, quiet), ListingPrinted(path, quiet)};
  });
  return true;
}();

}  // namespace
}  // namespace zeb::bench
