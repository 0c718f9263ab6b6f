// Containers at the limits of the format, made once per run in a scratch folder.
#pragma once

#include <filesystem>
#include <string>

#include "tests/fixtures.h"

namespace zeb::bench {

// A folder that lives for the whole benchmark run.
const std::filesystem::path& ScratchFolder();

// A container of `count` distinct small DIB images (up to 65535).
std::filesystem::path ContainerOfImages(uint32_t count);
// A container of one DIB image of about `bytes` bytes.
std::filesystem::path ContainerOfOneImage(uint32_t bytes);
// A one-image icon file ready to pack.
std::filesystem::path OneImageFile();

// Copies a file, to restore a container that a benchmark rewrote.
void CopyOver(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace zeb::bench
