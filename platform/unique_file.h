// Owns an open file and closes it on every path out of a scope.
#pragma once

#include <utility>

#include "platform/file.h"

namespace zeb::platform {

class UniqueFile {
 public:
  UniqueFile() = default;
  explicit UniqueFile(FileHandle file) : file_(file) {}
  ~UniqueFile() { Close(file_); }
  UniqueFile(UniqueFile&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
  UniqueFile& operator=(UniqueFile&& other) noexcept {
    std::swap(file_, other.file_);
    return *this;
  }

  FileHandle Get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  void Reset() { Close(std::exchange(file_, nullptr)); }

 private:
  FileHandle file_ = nullptr;
};

}  // namespace zeb::platform
