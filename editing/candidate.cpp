#include "editing/candidate.h"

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
  if (!size) return std::nullopt;
  ContainerType type = ContainerType::None;
  std::optional<std::vector<CandidateImage>> images = ReadCandidateImages(ByteSource::OfFile(file.Get(), *size), &type);
  if (!images) return std::nullopt;
  return Candidate<CharT>{std::move(path), std::move(*nativePath), std::move(*images), *size, type};
}

template std::optional<Candidate<char>> ExamineCandidate(std::basic_string<char>, platform::FileHandle);
template std::optional<Candidate<platform::WideChar>> ExamineCandidate(std::basic_string<platform::WideChar>,
                                                                       platform::FileHandle);

}  // namespace zeb
