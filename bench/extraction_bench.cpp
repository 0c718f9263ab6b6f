// Extraction streams the image through one 64 KiB buffer. Its floor is a plain copy of
// the same bytes in chunks of the same size. Both write a new file at the same place:
// each run starts with the last one's output removed, its write-back dropped with it.
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "bench/bench_fixtures.h"
#include "bench/paired.h"
#include "exports/exports.h"

namespace zeb::bench {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kLargeImage = 256u << 20;

std::function<void()> NewOutput(const fs::path& out) {
  return [out] {
    RemoveOutput(out);
    SettleWrites();
  };
}

Side Extracting(std::string path, const fs::path& out) {
  return {[path, target = out.string()]() mutable {
            wcx::tOpenArchiveData open{};
            open.ArcName = path.data();
            wcx::Handle h = OpenArchive(&open);
            wcx::tHeaderData header;
            bool done = h != nullptr && ReadHeader(h, &header) == 0 &&
                        ProcessFile(h, wcx::PK_EXTRACT, nullptr, target.data()) == 0;
            if (h != nullptr) CloseArchive(h);
            if (!done) throw std::runtime_error("extraction failed");
          },
          NewOutput(out)};
}

Side FloorExtracting(const std::string& path, const fs::path& out) {
  auto buffer = std::make_shared<std::vector<char>>(65536);
  return {[path, out, buffer] {
            int in = open(path.c_str(), O_RDONLY);
            int to = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ssize_t n;
            while ((n = read(in, buffer->data(), buffer->size())) > 0) {
              if (write(to, buffer->data(), size_t(n)) != n) throw std::runtime_error("floor: short write");
            }
            close(in);
            close(to);
          },
          NewOutput(out)};
}

const bool registered = [] {
  // Filling the page cache with 256 MiB takes a time that scatters by a fifth from run to
  // run, on both sides: many pairs for a steady median.
  RegisterPair({"floor/Extract/268435456", "extract a 256 MiB image", 1.2, 61}, [] {
    std::string path = ContainerOfOneImage(kLargeImage).string();
    fs::path out = ScratchFolder() / "extracted.ico";
    return Pair{Extracting(path, out), FloorExtracting(path, out)};
  });
  return true;
}();

}  // namespace
}  // namespace zeb::bench
