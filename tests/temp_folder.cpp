#include "tests/temp_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>

namespace zeb::test {

TempFolder::TempFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (;;) {
    path_ = std::filesystem::temp_directory_path() / ("zeb-test-" + std::to_string(random() % 100000000));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored, walk;
  // Read-only files left by a test must not keep the folder alive. The walk stops at an
  // error instead of throwing: MinGW's iterator can't enter folders of MAX_PATH or more.
  std::filesystem::recursive_directory_iterator entry(path_, walk), end;
  for (; !walk && entry != end; entry.increment(walk))
    std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::FileNames() const {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zeb::test
