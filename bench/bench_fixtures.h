// Containers at the limits of the format, made once per run in a scratch folder, and the
// plain copy that the editing floors are made of.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures.h"

namespace zeb::bench {

// The most images a container holds, and the sizes growth is measured at.
constexpr uint32_t kMostImages = 65535;
constexpr uint32_t kGrowthSmall = 1024;
constexpr uint32_t kGrowthMiddle = 8192;

// A folder that lives for the whole benchmark run.
const std::filesystem::path& ScratchFolder();

// A container of `count` distinct small DIB images, each 1 bit deep and of its own size.
std::filesystem::path ContainerOfImages(uint32_t count);
// A container of `count` DIB images of `bytes` bytes each, as in real files whose images
// lie far apart.
std::filesystem::path ContainerOfLargeImages(uint32_t count, uint32_t bytes);
// A container of one DIB image of `bytes` bytes.
std::filesystem::path ContainerOfOneImage(uint32_t bytes);
// A one-image icon file whose image has the size and depth of one in every
// ContainerOfImages, so that packing it replaces that image.
std::filesystem::path ReplacingImageFile();
// The name that image has in a container called `containerStem`.ico.
std::string ReplacedEntryName(const std::string& containerStem);

// An animated cursor of `count` frames, each a one-image 32-pixel 32-bit cursor, with a
// "rate" chunk; the frames' data offsets and the size of each frame.
struct AniOfFrames {
  std::filesystem::path Path;
  std::vector<uint32_t> FrameOffsets;
  uint32_t FrameBytes = 0;
};
const AniOfFrames& AnimatedCursor(uint32_t count);

// Copies a file, to restore a container that a benchmark rewrote.
void CopyOver(const std::filesystem::path& from, const std::filesystem::path& to);

// The floor of rewriting a container: its directory read once, then every image but
// `skipped` (none when it is kMostImages or more) copied with one positioned read and one positioned write, then the
// new header and directory written. Returns the bytes written.
uint64_t CopyImageByImage(const std::filesystem::path& from, const std::filesystem::path& to, uint32_t skipped);

}  // namespace zeb::bench
