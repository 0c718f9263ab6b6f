#include "io/replace.h"

namespace zeb {

template <class CharT>
std::basic_string_view<CharT> FolderPart(std::basic_string_view<CharT> path) {
  for (size_t i = path.size(); i-- > 1;) {
    if (path[i] == CharT(platform::kSeparator)) return path.substr(0, i + 1);
  }
  return {};
}

template std::basic_string_view<char> FolderPart(std::basic_string_view<char>);
template std::basic_string_view<platform::WideChar> FolderPart(std::basic_string_view<platform::WideChar>);

TempFile::~TempFile() { Discard(); }

void TempFile::Discard() {
  file_.Reset();
  if (!path_.empty()) platform::RemoveFile(path_);
  path_.clear();
}

bool TempFile::ReplaceContainer(const platform::NativePath& container, uint32_t savedAttributes) {
  // On disk before it takes the name: a crash after the move must not leave a container
  // whose data never arrived.
  if (!platform::Flush(file_.Get())) {
    Discard();
    return false;
  }
  return Replace(container, savedAttributes);
}

bool TempFile::Replace(const platform::NativePath& target, uint32_t attributes) {
  file_.Reset();
  // The new file takes the owner and attributes into the move, so that a crash right
  // after it cannot leave it without them (owner first: a change of owner drops the
  // set-id bits). An owner that may not be given is no reason to stop; a mode left at the
  // temporary file's private one would be. Where a read-only file can't be replaced, the
  // old one's attribute is cleared only for the move and put back whatever its outcome.
  platform::CopyOwner(target, path_);  // none to copy from for a new file
  if (!platform::WriteAttributes(path_, attributes)) {
    Discard();
    return false;
  }
  if (platform::kReadOnlyBlocksReplace) platform::WriteAttributes(target, 0);
  bool moved = platform::ReplaceWithNewVersion(path_, target);
  if (platform::kReadOnlyBlocksReplace) platform::WriteAttributes(target, attributes);
  if (moved) {
    path_.clear();
  } else {
    platform::WriteAttributes(path_, 0);  // a read-only file can't be removed
  }
  Discard();
  return moved;
}

std::optional<TempFile> CreateTempBeside(const platform::NativePath& container, const char* prefix) {
  platform::NativePath folder(FolderPart<platform::NativeChar>(container));
  std::optional<platform::NativePath> name = platform::CreateTempFile(folder, prefix);
  if (!name) return std::nullopt;
  platform::UniqueFile file(platform::CreateForWriting(*name));
  TempFile temp(std::move(*name), std::move(file));
  if (!temp.Get()) return std::nullopt;  // the name goes with `temp`
  return temp;
}

}  // namespace zeb
