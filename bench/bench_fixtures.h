// Containers at the limits of the format, made once per run in a scratch folder, and the
// plain copy that the editing floors are made of.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures.h"

namespace zeb::bench {

// The most images a container holds, and the size growth up to it is measured from.
constexpr uint32_t kMostImages = 65535;
constexpr uint32_t kGrowthFrom = 8192;

// The entries that listing a container of `images` images hands out under the plug-in's
// settings, which the bench process keeps at their defaults: each image again in the png
// folder when that is on.
uint32_t ListedEntries(uint32_t images);

// A folder that lives for the whole benchmark run.
const std::filesystem::path& ScratchFolder();

// A container of `count` distinct small DIB images, each 1 bit deep and of its own size.
std::filesystem::path ContainerOfImages(uint32_t count);
// A container of `count` complete DIB images, as tools that check each image's size take
// them: image i is 1 bit deep, 1 + i % 256 pixels wide and 1 high.
std::filesystem::path ContainerOfWholeImages(uint32_t count);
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

// An icon of 32-bit DIB images, one of each side, each an anti-aliased disc shaded by a
// gradient and transparent around it, as an icon's pictures are; beside it, each image's
// pixels as a PNG's rows: top-down RGBA, a filter byte 0 before each row.
struct IconOfPictures {
  std::filesystem::path Path;
  std::vector<std::vector<uint8_t>> PngRows;
};
const IconOfPictures& IconOfDiscs(const std::vector<uint32_t>& sides);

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
// Restores a container as one that has been lying on disk: copied over, and nothing left
// to write.
void RestoreOnDisk(const std::filesystem::path& original, const std::filesystem::path& work);
// Removes a file if it is there, so that the next run writes a new one; what was still
// being written of it is dropped.
void RemoveOutput(const std::filesystem::path& path);
// Waits until the file's data is on disk.
void FlushToDisk(int descriptor);
// Waits until everything written to the scratch folder's file system is on disk, so that
// the next timed run starts with no write-back of an earlier one pending.
void SettleWrites();

// The floor of rewriting a container: its directory read once, then every image but
// `skipped` (none when it is kMostImages or more) copied with one positioned read and one
// positioned write, then the new header and directory written and the file flushed to
// disk, as the plug-in flushes a container before it takes the old one's place.
void CopyImageByImage(const std::filesystem::path& from, const std::filesystem::path& to, uint32_t skipped);
// What a rewrite ends with: the new file, flushed, takes the container's place.
void MoveOver(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace zeb::bench
