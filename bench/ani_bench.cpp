// Listing and deleting in animated cursors of 1,000 to 4,000 frames. Listing walks the
// frame chunks; its floor is one positioned read per frame. Deletion copies every kept
// frame once into a new file, which is flushed and takes the cursor's place; its floor is
// that copy, frame by frame, that flush and that move.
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

Side AniListing(uint32_t count) {
  std::string path = AnimatedCursor(count).Path.string();
  auto record = std::make_shared<wcx::tHeaderDataEx>();
  return {[path, count, record]() mutable {
    wcx::tOpenArchiveData open{};
    open.ArcName = path.data();
    wcx::Handle h = OpenArchive(&open);
    if (h == nullptr) throw std::runtime_error("OpenArchive failed");
    uint32_t listed = 0;
    while (ReadHeaderEx(h, record.get()) == 0) ++listed;
    CloseArchive(h);
    if (listed != count) throw std::runtime_error("listing ended early");
  }};
}

// A chunk header and the frame's icon header at every frame.
Side FloorAniListing(uint32_t count) {
  const AniOfFrames& ani = AnimatedCursor(count);
  return {[&ani] {
    uint8_t head[14];
    int fd = open(ani.Path.c_str(), O_RDONLY);
    for (uint32_t offset : ani.FrameOffsets) {
      if (pread(fd, head, sizeof head, offset - 8) != ssize_t(sizeof head))
        throw std::runtime_error("floor: short frame head");
    }
    close(fd);
  }};
}

// The middle frame and its step deleted from a fresh copy.
Side AniDeleting(uint32_t count) {
  const AniOfFrames& ani = AnimatedCursor(count);
  std::string stem = "delete-" + std::to_string(count);
  fs::path work = ScratchFolder() / (stem + ".ani");
  std::string list = stem + "_frame_" + std::to_string(count / 2) + ".cur" + std::string("\0\0", 2);
  uint64_t expected = fs::file_size(ani.Path) - (8 + ani.FrameBytes + 4);
  return {[work, list, expected]() mutable {
            std::string path = work.string();
            if (DeleteFiles(path.data(), list.data()) != 0) throw std::runtime_error("DeleteFiles failed");
            if (fs::file_size(work) != expected) throw std::runtime_error("not one frame and its step were deleted");
          },
          [&ani, work] { RestoreOnDisk(ani.Path, work); }};
}

// Every frame but the middle one read and written once, at its place in a new file,
// which replaces the cursor.
Side FloorAniDeleting(uint32_t count) {
  const AniOfFrames& ani = AnimatedCursor(count);
  fs::path work = ScratchFolder() / "floor.ani", next = ScratchFolder() / "floor.new";
  auto buffer = std::make_shared<std::vector<uint8_t>>(8 + ani.FrameBytes);
  return {[&ani, work, next, buffer, skipped = count / 2] {
            int in = open(work.c_str(), O_RDONLY);
            int out = open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            off_t at = 0;
            for (uint32_t i = 0; i < ani.FrameOffsets.size(); ++i) {
              if (i == skipped) continue;
              if (pread(in, buffer->data(), buffer->size(), ani.FrameOffsets[i] - 8) != ssize_t(buffer->size()) ||
                  pwrite(out, buffer->data(), buffer->size(), at) != ssize_t(buffer->size()))
                throw std::runtime_error("floor: short frame copy");
              at += off_t(buffer->size());
            }
            FlushToDisk(out);
            close(in);
            close(out);
            MoveOver(next, work);
          },
          [&ani, work] { RestoreOnDisk(ani.Path, work); }};
}

constexpr uint32_t kFrames = 1000, kGrowthFrames = 2000, kMostFrames = 4000;

const bool registered = [] {
  RegisterPair({"floor/AniList/1000", "list an .ani of 1,000 frames", 1.2}, [] {
    return Pair{AniListing(kFrames), FloorAniListing(kFrames)};
  });
  // Its flushes weigh more in its short runs: more pairs for the same steadiness.
  RegisterPair({"floor/AniDelete/1000", "delete one of 1,000 .ani frames", 1.5, 61}, [] {
    return Pair{AniDeleting(kFrames), FloorAniDeleting(kFrames)};
  });
  RegisterPair({"anigrowth/AniList", "list", 2.5}, [] {
    return Pair{AniListing(kMostFrames), AniListing(kGrowthFrames)};
  });
  RegisterPair({"anigrowth/AniDelete", "delete one", 2.5}, [] {
    return Pair{AniDeleting(kMostFrames), AniDeleting(kGrowthFrames)};
  });
  return true;
}();

}  // namespace
}  // namespace zeb::bench
