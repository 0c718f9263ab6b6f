// Counts how many of the files named on standard input (one path a line) the by-content
// test claims: by the strict rule (image data right behind the directory) and by the one
// that also takes a first image further on. Prints every claimed file, marked by the rule
// that claims it.
#include <cstdio>
#include <iostream>
#include <string>

#include "container/container_format.h"
#include "io/positioned_io.h"
#include "platform/unique_file.h"

int main() {
  using namespace zeb;
  unsigned long files = 0, unreadable = 0, strict = 0, loose = 0;
  std::string path;
  while (std::getline(std::cin, path)) {
    std::optional<platform::NativePath> native = platform::ToNativePath(path.c_str());
    platform::UniqueFile file(native ? platform::OpenForReading(*native) : nullptr);
    if (!file) {
      ++unreadable;
      continue;
    }
    ++files;
    std::optional<uint64_t> size = platform::SizeOf(file.Get());
    uint8_t head[kContainerHeadBytes];
    if (!size || *size < sizeof head) continue;
    std::optional<ContainerType> type = ReadContainerHead(file.Get(), head);
    if (!type || *type == ContainerType::None) continue;
    ++loose;
    bool byStrictRule = IsIconContainerHeader(head) != ContainerType::None;
    strict += byStrictRule;
    std::printf("%s\t%s\n", byStrictRule ? "claim" : "new claim", path.c_str());
  }
  std::printf("files %lu (unreadable %lu)\nclaimed strict %lu\nclaimed now %lu\n", files, unreadable, strict, loose);
  return 0;
}
