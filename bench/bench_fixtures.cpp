#include "bench/bench_fixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "container/icon_format.h"
#include "reading/settings.h"

namespace zeb::bench {

namespace fs = std::filesystem;
using test::Bytes;

namespace {
struct Scratch {
  fs::path Path;
  Scratch() {
    Path = fs::temp_directory_path() / ("zeb-bench-" + std::to_string(getpid()));
    fs::create_directories(Path);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
};

constexpr uint32_t kReplacedWidth = 16, kReplacedHeight = 2;

// Image i is i % 256 + 1 wide and i / 256 + 1 high: distinct keys, as in a real container.
test::FixtureImage SmallImage(uint32_t width, uint32_t height) {
  test::FixtureImage image{test::MakeDib(width, height, 1), test::IconDirBytes(width, height, 1)};
  image.Data.resize(48);
  return image;
}
}  // namespace

uint32_t ListedEntries(uint32_t images) { return CurrentSettings().PngFolder ? 2 * images : images; }

const fs::path& ScratchFolder() {
  static Scratch scratch;
  return scratch.Path;
}

fs::path ContainerOfImages(uint32_t count) {
  static std::map<uint32_t, fs::path> made;
  if (auto it = made.find(count); it != made.end()) return it->second;
  std::vector<test::FixtureImage> images;
  images.reserve(count);
  for (uint32_t i = 0; i < count; ++i) images.push_back(SmallImage(1 + i % 256, 1 + i / 256));
  fs::path path = ScratchFolder() / ("images-" + std::to_string(count) + ".ico");
  test::WriteBytes(path, test::MakeContainer(ContainerType::Icon, images));
  return made[count] = path;
}

fs::path ContainerOfWholeImages(uint32_t count) {
  std::vector<test::FixtureImage> images;
  images.reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    images.push_back({test::MakeDib(1 + i % 256, 1, 1), test::IconDirBytes(1 + i % 256, 1, 1)});
  fs::path path = ScratchFolder() / ("whole-" + std::to_string(count) + ".ico");
  test::WriteBytes(path, test::MakeContainer(ContainerType::Icon, images));
  return path;
}

fs::path ContainerOfLargeImages(uint32_t count, uint32_t bytes) {
  fs::path path = ScratchFolder() / ("large-" + std::to_string(count) + "-" + std::to_string(bytes) + ".ico");
  if (fs::exists(path)) return path;
  std::vector<test::FixtureImage> images;
  for (uint32_t i = 0; i < count; ++i) {
    images.push_back(SmallImage(1 + i % 256, 1 + i / 256));
    images.back().Data.resize(bytes, 0x42);
  }
  test::WriteBytes(path, test::MakeContainer(ContainerType::Icon, images));
  return path;
}

fs::path ContainerOfOneImage(uint32_t bytes) {
  test::FixtureImage image{test::MakeDib(256, 256, 32), test::IconDirBytes(0, 0, 32)};
  image.Data.resize(bytes, 0x42);
  fs::path path = ScratchFolder() / ("one-" + std::to_string(bytes) + ".ico");
  if (!fs::exists(path)) test::WriteBytes(path, test::MakeContainer(ContainerType::Icon, {image}));
  return path;
}

fs::path ReplacingImageFile() {
  fs::path path = ScratchFolder() / "replacing.ico";
  if (!fs::exists(path)) {
    test::FixtureImage image{test::MakeDib(kReplacedWidth, kReplacedHeight, 1),
                             test::IconDirBytes(kReplacedWidth, kReplacedHeight, 1)};
    test::WriteBytes(path, test::MakeOneImageFile(ContainerType::Icon, image));
  }
  return path;
}

std::string ReplacedEntryName(const std::string& containerStem) {
  return containerStem + "_" + std::to_string(kReplacedWidth) + "x" + std::to_string(kReplacedHeight) + "_1bit.ico";
}

namespace {
// Pixel (x, y) from the top of a disc of `side`: its colour runs from red at the left to
// blue at the right and darkens downwards; its edge is anti-aliased over one pixel, and
// around it every byte is 0, as painting programs leave it.
std::array<uint8_t, 4> DiscPixel(uint32_t side, uint32_t x, uint32_t y) {
  double centre = side / 2.0, radius = side / 2.0 - 1;
  double cover = std::clamp(radius - std::hypot(x + 0.5 - centre, y + 0.5 - centre) + 0.5, 0.0, 1.0);
  if (cover == 0) return {0, 0, 0, 0};
  double across = double(x) / side, down = double(y) / side;
  auto level = [](double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return {level((1 - across) * (1 - down / 2)), level(0.5 - down / 2), level(across * (1 - down / 2)), level(cover)};
}
}  // namespace

const IconOfPictures& IconOfDiscs(const std::vector<uint32_t>& sides) {
  static std::map<std::vector<uint32_t>, IconOfPictures> made;
  if (auto it = made.find(sides); it != made.end()) return it->second;
  IconOfPictures icon;
  std::vector<test::FixtureImage> images;
  for (uint32_t side : sides) {
    test::FixtureImage image{test::MakeDib(side, side, 32), test::IconDirBytes(side, side, 32)};
    std::vector<uint8_t>& rows = icon.PngRows.emplace_back();
    // The mask stays clear: alpha decides, as in icons of this depth.
    for (uint32_t y = 0; y < side; ++y) {
      rows.push_back(0);
      uint8_t* stored = image.Data.data() + 40 + size_t(side - 1 - y) * side * 4;  // bottom-up
      for (uint32_t x = 0; x < side; ++x) {
        std::array<uint8_t, 4> rgba = DiscPixel(side, x, y);
        rows.insert(rows.end(), rgba.begin(), rgba.end());
        const uint8_t bgra[4] = {rgba[2], rgba[1], rgba[0], rgba[3]};
        std::memcpy(stored + size_t(x) * 4, bgra, 4);
      }
    }
    images.push_back(std::move(image));
  }
  std::string name = "discs";
  for (uint32_t side : sides) name += "-" + std::to_string(side);
  icon.Path = ScratchFolder() / (name + ".ico");
  test::WriteBytes(icon.Path, test::MakeContainer(ContainerType::Icon, images));
  return made[sides] = icon;
}

const AniOfFrames& AnimatedCursor(uint32_t count) {
  static std::map<uint32_t, AniOfFrames> made;
  if (auto it = made.find(count); it != made.end()) return it->second;
  test::AniFixture fixture;
  Bytes frame = test::CursorFile(32, 32);
  fixture.Frames.assign(count, frame);
  fixture.Rates.assign(count, 6);
  Bytes file = test::MakeAni(fixture);
  AniOfFrames ani;
  ani.Path = ScratchFolder() / ("frames-" + std::to_string(count) + ".ani");
  ani.FrameBytes = uint32_t(frame.size());
  // The frame list is the last chunk: its frames sit at the end, back to back.
  size_t first = file.size() - size_t(count) * (8 + frame.size()) + 8;
  for (uint32_t i = 0; i < count; ++i) ani.FrameOffsets.push_back(uint32_t(first + size_t(i) * (8 + frame.size())));
  test::WriteBytes(ani.Path, file);
  return made[count] = ani;
}

void CopyOver(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void RestoreOnDisk(const fs::path& original, const fs::path& work) {
  CopyOver(original, work);
  SettleWrites();
}

void MoveOver(const fs::path& from, const fs::path& to) {
  if (rename(from.c_str(), to.c_str()) != 0) throw std::runtime_error("cannot move over " + to.string());
}

void RemoveOutput(const fs::path& path) {
  std::error_code absent;
  fs::remove(path, absent);
}

void FlushToDisk(int descriptor) {
  if (fsync(descriptor) != 0) throw std::runtime_error("fsync failed");
}

void SettleWrites() {
  int folder = open(ScratchFolder().c_str(), O_RDONLY | O_DIRECTORY);
  if (folder < 0 || syncfs(folder) != 0) throw std::runtime_error("syncfs failed");
  close(folder);
}

void CopyImageByImage(const fs::path& from, const fs::path& to, uint32_t skipped) {
  int in = open(from.c_str(), O_RDONLY);
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) throw std::runtime_error("floor: cannot open " + from.string());
  uint8_t header[6];
  if (pread(in, header, 6, 0) != 6) throw std::runtime_error("floor: short header");
  uint32_t count = IconDirHeader::Load(header).Count;
  std::vector<uint8_t> directory(16 * size_t(count));
  if (pread(in, directory.data(), directory.size(), 6) != ssize_t(directory.size()))
    throw std::runtime_error("floor: short directory");
  uint32_t kept = skipped < count ? count - 1 : count;
  std::vector<uint8_t> buffer;
  uint64_t written = 6 + 16 * uint64_t(kept);
  for (uint32_t i = 0; i < count; ++i) {
    if (i == skipped) continue;
    IconDirEntry entry = IconDirEntry::Load(directory.data() + 16 * size_t(i));
    uint32_t size = entry.BytesInRes, offset = entry.ImageOffset;
    buffer.resize(size);
    if (pread(in, buffer.data(), size, offset) != ssize_t(size) ||
        pwrite(out, buffer.data(), size, off_t(written)) != ssize_t(size))
      throw std::runtime_error("floor: short copy");
    written += size;
  }
  if (pwrite(out, header, 6, 0) != 6 || pwrite(out, directory.data(), 16 * size_t(kept), 6) < 0)
    throw std::runtime_error("floor: short directory write");
  FlushToDisk(out);
  close(in);
  close(out);
}

}  // namespace zeb::bench
