// The container test as every entry point that takes a container applies it to a file:
// an icon, a cursor or an animated cursor.
#pragma once

#include <optional>

#include "container/byte_source.h"
#include "container/icon_format.h"
#include "platform/file.h"

namespace zeb {

// Reads the first 22 bytes into `head` and, where the test needs them, the first bytes
// of the first image, which must lie inside the file. Nothing when the 22 bytes cannot
// be read, unless the first 12 are an animated cursor's.
std::optional<ContainerType> ReadContainerHead(platform::FileHandle file, uint8_t (&head)[kContainerHeadBytes]);

// The test on a head already read, taking the first image's bytes from `source` where it
// needs them.
ContainerType ProbeContainerHead(const uint8_t (&head)[kContainerHeadBytes], const ByteSource& source);

}  // namespace zeb
