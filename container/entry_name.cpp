#include "container/entry_name.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/file.h"

namespace zeb {
namespace {

template <class CharT>
constexpr CharT kSeparator = static_cast<CharT>(platform::kSeparator);

constexpr size_t kLongestNamedPath = 2048;

// Cuts never split a UTF-8 sequence (narrow text off Windows) or a surrogate pair.
size_t CharacterBoundary(TextView<char> text, size_t cut) {
#ifndef _WIN32
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
#else
  (void)text;
#endif
  return cut;
}

size_t CharacterBoundary(TextView<platform::WideChar> text, size_t cut) {
  if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
  return cut;
}

}  // namespace

template <class CharT>
std::optional<TextView<CharT>> FileNamePart(const CharT* path) {
  if (path == nullptr) return std::nullopt;
  TextView<CharT> text(path);
  if (text.size() > kLongestNamedPath) return std::nullopt;
  for (size_t i = text.size(); i-- > 1;) {
    if (text[i] == kSeparator<CharT>) return text.substr(i + 1);
  }
  return std::nullopt;
}

template <class CharT>
TextView<CharT> StripExtension(TextView<CharT> name) {
  for (size_t i = name.size(); i-- > 0;) {
    if (name[i] == kSeparator<CharT>) break;
    if (name[i] == CharT('.')) return name.substr(0, i);
  }
  return name;
}

template <class CharT>
TextView<CharT> EntryNameBase(const CharT* containerPath) {
  if (containerPath == nullptr) return {};
  return StripExtension(FileNamePart(containerPath).value_or(TextView<CharT>(containerPath)));
}

namespace {
// Formatting by hand: snprintf was a tenth of the time a listing takes. Every piece is a
// literal, copied at its known length.
template <size_t N>
char* Append(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

char* AppendDecimal(char* out, uint32_t value, uint32_t leastDigits = 1) {
  static constexpr uint32_t kPowersOfTen[] = {10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  uint32_t digits = 1;
  while (digits < 10 && value >= kPowersOfTen[digits - 1]) ++digits;
  if (digits < leastDigits) digits = leastDigits < 10 ? leastDigits : 10;
  // Written from the last digit back, the padding as the zeros left when the value runs out.
  char* end = out + digits;
  for (char* digit = end; digit != out; value /= 10) *--digit = char('0' + value % 10);
  return end;
}
}  // namespace

uint32_t FrameDigits(size_t frameCount) {
  uint32_t digits = 1;
  for (size_t highest = frameCount > 0 ? frameCount - 1 : 0; highest >= 10; highest /= 10) ++digits;
  return digits < 3 ? 3 : digits;
}

namespace {
char* WriteSuffix(char* out, const ImageEntry& e, uint32_t frameDigits, bool asPng) {
  if (IsGroup(e.Kind) || e.Kind == EntryKind::AnimatedResource) {
    return Append(out, e.Kind == EntryKind::IconGroup ? ".ico" : e.Kind == EntryKind::CursorGroup ? ".cur" : ".ani");
  }
  if (IsFrame(e.Kind)) {
    out = AppendDecimal(Append(out, "_frame_"), e.Frame, frameDigits);
    return Append(out, e.Kind == EntryKind::CursorFrame ? ".cur" : ".ico");
  }
  out = Append(out, "_");
  out = Append(AppendDecimal(out, e.Width), "x");
  out = Append(AppendDecimal(out, e.Height), "_");
  out = Append(AppendDecimal(out, e.Depth), "bit");
  switch (e.Kind) {
    case EntryKind::IconDib:
      return Append(out, asPng ? ".png" : ".ico");
    case EntryKind::CursorDib:
      return Append(out, asPng ? ".png" : ".cur");
    default:
      return Append(AppendDecimal(Append(out, "_"), e.PngOrdinal), ".png");
  }
}
}  // namespace

EntrySuffix FormatEntrySuffix(const ImageEntry& e, uint32_t frameDigits, bool asPng) {
  EntrySuffix suffix;
  suffix.Length = size_t(WriteSuffix(suffix.Text, e, frameDigits, asPng) - suffix.Text);
  return suffix;
}

template <class CharT>
size_t ComposeEntryName(TextView<CharT> base, std::string_view suffix, CharT* out, size_t capacity) {
  if (capacity == 0) return 0;
  size_t room = capacity - 1;
  size_t suffixLength = suffix.size() < room ? suffix.size() : room;
  size_t baseLength = base.size();
  if (baseLength + suffixLength > room) baseLength = CharacterBoundary(base, room - suffixLength);
  // The suffix is ASCII: each character widens as it is.
  CharT* end = std::copy_n(suffix.data(), suffixLength, std::copy_n(base.data(), baseLength, out));
  *end = 0;
  return size_t(end - out);
}

template std::optional<TextView<char>> FileNamePart(const char*);
template TextView<char> StripExtension(TextView<char>);
template TextView<char> EntryNameBase(const char*);
template size_t ComposeEntryName(TextView<char>, std::string_view, char*, size_t);
template std::optional<TextView<platform::WideChar>> FileNamePart(const platform::WideChar*);
template TextView<platform::WideChar> StripExtension(TextView<platform::WideChar>);
template TextView<platform::WideChar> EntryNameBase(const platform::WideChar*);
template size_t ComposeEntryName(TextView<platform::WideChar>, std::string_view, platform::WideChar*, size_t);

}  // namespace zeb
