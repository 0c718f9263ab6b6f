// How a new file takes an old one's place: it is written beside it under a temporary
// name and moved over it in one step. Until that move the old file is untouched.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/file.h"
#include "platform/unique_file.h"

namespace zeb {

// The path up to and including its last folder separator (searched down to the second
// character); empty when there is none, which places temporary files in the current folder.
template <class CharT>
std::basic_string_view<CharT> FolderPart(std::basic_string_view<CharT> path);

// A temporary file beside a container, open for reading and writing. It removes itself
// when it goes unless it was committed.
class TempFile {
 public:
  TempFile() = default;
  TempFile(platform::NativePath path, platform::UniqueFile file) : path_(std::move(path)), file_(std::move(file)) {}
  ~TempFile();
  TempFile(TempFile&& other) noexcept
      : path_(std::exchange(other.path_, platform::NativePath())), file_(std::move(other.file_)) {}
  TempFile& operator=(TempFile&& other) noexcept {
    std::swap(path_, other.path_);
    std::swap(file_, other.file_);
    return *this;
  }

  platform::FileHandle Get() const { return file_.Get(); }
  const platform::NativePath& Path() const { return path_; }
  // Closes and removes it.
  void Discard();
  // Flushes and closes it, gives it the container's attributes and moves it over the
  // container, whose attributes are cleared for the move and put back whatever its outcome.
  // False when the data could not be flushed or the move failed; the old container is
  // then in place and this file removed.
  bool ReplaceContainer(const platform::NativePath& container, uint32_t savedAttributes);
  // The same without the flush, for a file whose loss in a crash costs no old data.
  bool Replace(const platform::NativePath& target, uint32_t attributes);

 private:
  platform::NativePath path_;
  platform::UniqueFile file_;
};

// Makes and opens a new temporary file in the container's folder; none on failure, with
// nothing left behind.
std::optional<TempFile> CreateTempBeside(const platform::NativePath& container, const char* prefix);

}  // namespace zeb
