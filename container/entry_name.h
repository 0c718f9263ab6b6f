// The names under which images are listed: the container's name without its folder and
// last extension, then a suffix that shows the image's size and depth.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "container/image_entry.h"

namespace zeb {

template <class CharT>
using TextView = std::basic_string_view<CharT>;

// The text after the path's last folder separator, searched from the end down to the
// second character; none when there is none or the path is over 2048 characters.
template <class CharT>
std::optional<TextView<CharT>> FileNamePart(const CharT* path);

// The name without its last extension ("app.old.ico" gives "app.old", ".ico" gives "").
template <class CharT>
TextView<CharT> StripExtension(TextView<CharT> name);

// The base of a container's entry names; a path without a folder part gives the whole
// path up to its last extension.
template <class CharT>
TextView<CharT> EntryNameBase(const CharT* containerPath);

// "_WxH_Nbit.ico", "_WxH_Nbit.cur" or "_WxH_Nbit_ORDINAL.png", in ASCII; for a frame
// "_frame_NNN.cur" or ".ico", its index in at least `frameDigits` digits. An image named
// as a PNG file takes ".png" for its extension, which a PNG image has already. Kept off
// the heap: handing out a header must not fail for want of memory.
struct EntrySuffix {
  char Text[64];
  size_t Length = 0;
  operator std::string_view() const { return {Text, Length}; }
};
EntrySuffix FormatEntrySuffix(const ImageEntry& entry, uint32_t frameDigits = 0, bool asPng = false);

// The digits frame names are given: enough for the highest index, and at least three.
uint32_t FrameDigits(size_t frameCount);

// Writes base + suffix + NUL into a buffer of `capacity` characters. When that does not
// fit, the base is shortened (never inside a character) and the suffix kept whole.
// Returns the characters written before the NUL.
template <class CharT>
size_t ComposeEntryName(TextView<CharT> base, std::string_view suffix, CharT* out, size_t capacity);

}  // namespace zeb
