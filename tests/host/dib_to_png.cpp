// Converts DIB images to PNG files as extraction will, for a script to hold against other
// readers. Its one argument is a file of jobs, one a line:
//   IMAGE_FILE<TAB>OFFSET<TAB>SIZE<TAB>PNG_FILE
// and it prints one line per job: `ok<TAB>BYTES<TAB>BOUND` (the file's size and the size
// bound listed for it), or `damaged`, `no pixels` or `read failed`, writing no file then.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "container/dib_png.h"
#include "io/byte_source.h"
#include "platform/unique_file.h"

namespace {

using namespace zeb;

std::string Convert(const std::string& imageFile, uint64_t offset, uint32_t size, const std::string& pngFile) {
  std::optional<platform::NativePath> path = platform::ToNativePath(imageFile.c_str());
  platform::UniqueFile file(path ? platform::OpenForReading(*path) : nullptr);
  std::optional<uint64_t> fileSize = file ? platform::SizeOf(file.Get()) : std::nullopt;
  if (!fileSize) return "cannot open " + imageFile;
  ByteSource source = ByteSource::OfFile(file.Get(), *fileSize);
  uint8_t head[kImageHeadBytes] = {};
  source.Read(offset, head, uint32_t(std::min<uint64_t>(sizeof head, size)));

  DibPng png;
  switch (png.Open(source, offset, size)) {
    case DibPixelsFault::None:
      break;
    case DibPixelsFault::Damaged:
      return "damaged";
    case DibPixelsFault::NoPixels:
      return "no pixels";
    case DibPixelsFault::ReadFailed:
      return "read failed";
  }
  std::string bytes;
  const uint8_t* piece = nullptr;
  size_t count = 0;
  for (DibPng::Step step; (step = png.Next(piece, count)) != DibPng::Step::End;) {
    if (step == DibPng::Step::ReadFailed) return "read failed";
    bytes.append(reinterpret_cast<const char*>(piece), count);
  }
  std::ofstream out(pngFile, std::ios::binary);
  out << bytes;
  if (!out.flush()) return "cannot write " + pngFile;
  return "ok\t" + std::to_string(bytes.size()) + "\t" + std::to_string(DibPngSizeBound(head));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dib_to_png JOBS\n");
    return 100;
  }
  std::ifstream jobs(argv[1]);
  for (std::string line; std::getline(jobs, line);) {
    std::istringstream fields(line);
    std::string image, offset, size, png;
    std::getline(fields, image, '\t');
    std::getline(fields, offset, '\t');
    std::getline(fields, size, '\t');
    std::getline(fields, png);
    std::printf("%s\n", Convert(image, std::strtoull(offset.c_str(), nullptr, 10),
                                uint32_t(std::strtoul(size.c_str(), nullptr, 10)), png)
                            .c_str());
  }
  return 0;
}
