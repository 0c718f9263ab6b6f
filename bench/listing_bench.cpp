// Listing reads the directory once and 44 bytes of every image. Its floor is one
// positioned read per image, which the plug-in cannot avoid (the sizes shown come from
// the images themselves). With the png folder on, as the plug-in's defaults have it, each
// image is listed twice, its PNG's size taken from the same 44 bytes: the floor is the
// same reads.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_fixtures.h"
#include "bench/paired.h"
#include "exports/exports.h"

namespace zeb::bench {
namespace {

// Open, every header, close.
template <class Open, class Record, wcx::Handle (*OpenCall)(Open*), int (*Next)(wcx::Handle, Record*), class Path>
Side Listing(Path path, uint32_t images) {
  auto record = std::make_shared<Record>();
  return {[path, images, record]() mutable {
    Open open{};
    open.ArcName = path.data();
    wcx::Handle h = OpenCall(&open);
    if (h == nullptr) throw std::runtime_error("OpenArchive failed");
    uint32_t listed = 0;
    while (Next(h, record.get()) == 0) ++listed;
    CloseArchive(h);
    if (listed != ListedEntries(images)) throw std::runtime_error("listing handed out other entries than expected");
  }};
}

Side NarrowListing(uint32_t count) {
  std::string path = ContainerOfImages(count).string();
  return Listing<wcx::tOpenArchiveData, wcx::tHeaderDataEx, OpenArchive, ReadHeaderEx>(path, count);
}

Side WideListing(uint32_t count) {
  std::string narrow = ContainerOfImages(count).string();
  std::basic_string<platform::WideChar> path(narrow.begin(), narrow.end());  // the scratch path is ASCII
  return Listing<wcx::tOpenArchiveDataW, wcx::tHeaderDataExW, OpenArchiveW, ReadHeaderExW>(path, count);
}

// The floor: the directory read and one 44-byte pread per image.
Side FloorListing(const std::string& path, uint32_t count) {
  auto directory = std::make_shared<std::vector<uint8_t>>(16 * size_t(count));
  return {[path, count, directory] {
    uint8_t head[44];
    int fd = open(path.c_str(), O_RDONLY);
    if (pread(fd, directory->data(), directory->size(), 6) != ssize_t(directory->size()))
      throw std::runtime_error("floor: short directory");
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t offset;
      std::memcpy(&offset, directory->data() + 16 * size_t(i) + 12, 4);
      if (pread(fd, head, sizeof head, offset) != ssize_t(sizeof head)) throw std::runtime_error("floor: short head");
    }
    close(fd);
  }};
}

// Images 96 KiB apart, as large ones are: no two heads share a read.
constexpr uint32_t kLargeImages = 1024, kLargeImageBytes = 96 << 10;

const bool registered = [] {
  RegisterPair({"floor/List/65535", "list 65,535 images (ReadHeaderEx)", 1.2}, [] {
    return Pair{NarrowListing(kMostImages), FloorListing(ContainerOfImages(kMostImages).string(), kMostImages)};
  });
  RegisterPair({"floor/ListWide/65535", "list 65,535 images (ReadHeaderExW)", 1.2}, [] {
    return Pair{WideListing(kMostImages), FloorListing(ContainerOfImages(kMostImages).string(), kMostImages)};
  });
  RegisterPair({"floor/ListLargeImages/1024", "list 1,024 images 96 KiB apart", 1.2}, [] {
    std::string path = ContainerOfLargeImages(kLargeImages, kLargeImageBytes).string();
    return Pair{Listing<wcx::tOpenArchiveData, wcx::tHeaderDataEx, OpenArchive, ReadHeaderEx>(path, kLargeImages),
                FloorListing(path, kLargeImages)};
  });
  RegisterPair({"growth/List", "list", 10}, [] {
    return Pair{NarrowListing(kMostImages), NarrowListing(kGrowthFrom)};
  });
  return true;
}();

}  // namespace
}  // namespace zeb::bench
