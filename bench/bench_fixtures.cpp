#include "bench/bench_fixtures.h"

#include <cstdlib>
#include <map>

namespace zeb::bench {

namespace fs = std::filesystem;
using test::Bytes;

namespace {
struct Scratch {
  fs::path Path;
  Scratch() {
    Path = fs::temp_directory_path() / ("zeb-bench-" + std::to_string(std::rand()));
    fs::create_directories(Path);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
};
}  // namespace

const fs::path& ScratchFolder() {
  static Scratch scratch;
  return scratch.Path;
}

fs::path ContainerOfImages(uint32_t count) {
  static std::map<uint32_t, fs::path> made;
  if (auto it = made.find(count); it != made.end()) return it->second;
  std::vector<test::FixtureImage> images;
  images.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Distinct sizes give distinct keys, as in a real container.
    uint32_t width = 1 + i % 256, height = 1 + i / 256;
    test::FixtureImage image{test::MakeDib(width, height, 1), test::IconDirBytes(width, height, 1)};
    image.Data.resize(48);
    images.push_back(std::move(image));
  }
  fs::path path = ScratchFolder() / ("images-" + std::to_string(count) + ".ico");
  test::WriteBytes(path, test::MakeContainer(ContainerType::Icon, images));
  return made[count] = path;
}

fs::path ContainerOfOneImage(uint32_t bytes) {
  test::FixtureImage image{test::MakeDib(256, 256, 32), test::IconDirBytes(0, 0, 32)};
  image.Data.resize(bytes, 0x42);
  fs::path path = ScratchFolder() / ("one-" + std::to_string(bytes) + ".ico");
  if (!fs::exists(path)) test::WriteBytes(path, test::MakeContainer(ContainerType::Icon, {image}));
  return path;
}

fs::path OneImageFile() {
  fs::path path = ScratchFolder() / "new.ico";
  if (!fs::exists(path)) {
    test::FixtureImage image{test::MakeDib(300, 300, 4), test::IconDirBytes(0, 0, 4)};
    test::WriteBytes(path, test::MakeOneImageFile(ContainerType::Icon, image));
  }
  return path;
}

void CopyOver(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

}  // namespace zeb::bench
