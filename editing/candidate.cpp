#include "editing/candidate.h"

#include <cstring>

#include "container/positioned_io.h"
#include "platform/unique_file.h"

namespace zeb {

template <class CharT>
std::optional<Candidate<CharT>> ExamineCandidate(std::basic_string<CharT> path, platform::FileHandle container) {
  std::optional<platform::NativePath> nativePath = platform::ToNativePath(path.c_str());
  if (!nativePath) return std::nullopt;
  platform::UniqueFile file(platform::OpenForReading(*nativePath));
  if (!file) return std::nullopt;
  if (container != nullptr && platform::SameFile(file.Get(), container).value_or(true)) return std::nullopt;
  std::optional<uint64_t> size = platform::SizeOf(file.Get());
  // The header, then the image head: enough of a DIB header, or of a PNG stream up to
  // its IHDR colour type, to key the image.
  uint8_t bytes[kContainerHeadBytes + kImageHeadBytes] = {};
  if (!size || *size > UINT32_MAX || !ReadAt(file.Get(), bytes, 0, kImageHeadBytes)) return std::nullopt;
  uint8_t head[kContainerHeadBytes];
  std::memcpy(head, bytes, sizeof head);
  ContainerType type = IsIconContainerHeader(head);
  // All bytes of a file of several images would become one corrupt image.
  if (type == ContainerType::None || IconDirHeader::Load(head).Count != 1) return std::nullopt;
  const uint8_t* data = bytes + kContainerHeadBytes;
  constexpr uint32_t kPngHeadBytes = 26;  // up to and including the IHDR colour type
  bool png = LoadLe32(data) == kPngSignature;
  if (png && !ReadAt(file.Get(), bytes + kImageHeadBytes, kImageHeadBytes,
                     kContainerHeadBytes + kPngHeadBytes - kImageHeadBytes))
    return std::nullopt;

  Candidate<CharT> candidate;
  candidate.Dir = IconDirEntry::Load(head + IconDirHeader::kBytes);
  candidate.Dir.BytesInRes = uint32_t(*size - kContainerHeadBytes);
  uint8_t imageHead[kImageHeadBytes];
  std::copy(data, data + kImageHeadBytes, imageHead);
  // A PNG image is keyed as a container's first PNG image would be.
  uint32_t pngOrdinal = 0;
  candidate.Key = DescribeImage(candidate.Dir, imageHead, type, pngOrdinal).Key;
  candidate.Path = std::move(path);
  candidate.NativePath = std::move(*nativePath);
  return candidate;
}

template std::optional<Candidate<char>> ExamineCandidate(std::basic_string<char>, platform::FileHandle);
template std::optional<Candidate<platform::WideChar>> ExamineCandidate(std::basic_string<platform::WideChar>,
                                                                       platform::FileHandle);

}  // namespace zeb
