// Deleting one image from and packing one image into containers of up to 65535 images.
// Both copy the kept images once, straight behind the new directory, into a new file
// that is flushed and then takes the container's place; their floor is that copy, that
// flush and that move. Each run starts from a container on disk, with nothing left to
// write.
#include <string>
#include <vector>

#include "bench/bench_fixtures.h"
#include "bench/paired.h"
#include "exports/exports.h"

namespace zeb::bench {
namespace {

namespace fs = std::filesystem;

// The host's list of names: each name ends with a zero, the list with another.
std::string HostList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += name + '\0';
  return list + '\0';
}

// DeleteFiles with `list` on a fresh copy of `original`, which must end `removed` bytes shorter.
Side Deleting(const fs::path& original, const std::string& stem, std::string list, uint64_t removed) {
  fs::path work = ScratchFolder() / (stem + ".ico");
  uint64_t expected = fs::file_size(original) - removed;
  return {[work, list, expected]() mutable {
            std::string path = work.string();
            if (DeleteFiles(path.data(), list.data()) != 0) throw std::runtime_error("DeleteFiles failed");
            if (fs::file_size(work) != expected) throw std::runtime_error("not every listed image was deleted");
          },
          [original, work] { RestoreOnDisk(original, work); }};
}

// The replaced image's entry deleted from a container of `count` images.
Side DeletingOne(uint32_t count) {
  std::string stem = "delete-" + std::to_string(count);
  return Deleting(ContainerOfImages(count), stem, HostList({ReplacedEntryName(stem)}), 16 + 48);
}

// Half the images named one by one, as a host lists a selection: each name is looked
// up, not compared with every other.
Side DeletingHalfByName(uint32_t count) {
  std::string stem = "half-" + std::to_string(count);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; i += 2)
    names.push_back(stem + "_" + std::to_string(1 + i % 256) + "x" + std::to_string(1 + i / 256) + "_1bit.ico");
  return Deleting(ContainerOfImages(count), stem, HostList(names), uint64_t(count / 2 + count % 2) * (16 + 48));
}

Side Packing(uint32_t count) {
  fs::path original = ContainerOfImages(count);
  fs::path work = ScratchFolder() / ("pack-" + std::to_string(count) + ".ico");
  std::string names = HostList({ReplacingImageFile().filename().string()});
  return {[work, names]() mutable {
            std::string path = work.string(), folder = ScratchFolder().string() + "/";
            if (PackFiles(path.data(), nullptr, folder.data(), names.data(), wcx::PK_PACK_SAVE_PATHS) != 0)
              throw std::runtime_error("PackFiles failed");
          },
          [original, work] { RestoreOnDisk(original, work); }};
}

// Every image but `skipped` copied into a new file, which replaces the container.
Side FloorReplacing(uint32_t count, uint32_t skipped) {
  fs::path original = ContainerOfImages(count);
  fs::path work = ScratchFolder() / "floor.ico", next = ScratchFolder() / "floor.new";
  return {[work, next, skipped] {
            CopyImageByImage(work, next, skipped);
            MoveOver(next, work);
          },
          [original, work] { RestoreOnDisk(original, work); }};
}

const bool registered = [] {
  RegisterPair({"floor/Delete/65535", "delete one of 65,535 images", 1.5}, [] {
    return Pair{DeletingOne(kMostImages), FloorReplacing(kMostImages, 0)};
  });
  RegisterPair({"floor/Pack/65535", "pack one into 65,535 images", 1.2}, [] {
    return Pair{Packing(kMostImages), FloorReplacing(kMostImages, kMostImages)};
  });
  RegisterPair({"growth/Delete", "delete one", 10}, [] {
    return Pair{DeletingOne(kMostImages), DeletingOne(kGrowthFrom)};
  });
  RegisterPair({"growth/Pack", "pack one", 10}, [] { return Pair{Packing(kMostImages), Packing(kGrowthFrom)}; });
  RegisterPair({"growth/DeleteHalfByName", "delete half, named one by one", 10}, [] {
    return Pair{DeletingHalfByName(kMostImages), DeletingHalfByName(kGrowthFrom)};
  });
  return true;
}();

}  // namespace
}  // namespace zeb::bench
