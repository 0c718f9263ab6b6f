// Copying the png folder's entries out converts each DIB image as it is written: its
// pixels read, made RGBA and deflated. The floor is the deflating alone, at the same level,
// of the same rows held ready in memory, each stream written to a new file: what any
// conversion must do. Both sides start with the last run's files removed.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_fixtures.h"
#include "bench/paired.h"
#include "container/catalog.h"
#include "container/png_writer.h"
#include "exports/exports.h"

namespace zeb::bench {
namespace {

namespace fs = std::filesystem;

// An icon's largest picture and a common small one.
const std::vector<uint32_t> kSides = {256, 48};

std::vector<fs::path> Outputs(size_t count) {
  std::vector<fs::path> outputs;
  for (size_t i = 0; i < count; ++i) outputs.push_back(ScratchFolder() / ("converted-" + std::to_string(i) + ".png"));
  return outputs;
}

std::function<void()> NewOutputs(const std::vector<fs::path>& outputs) {
  return [outputs] {
    for (const fs::path& out : outputs) RemoveOutput(out);
    SettleWrites();
  };
}

bool InPngFolder(const char* name) {
  return std::strncmp(name, kPngFolderName, sizeof kPngFolderName - 1) == 0 &&
         name[sizeof kPngFolderName - 1] == char(platform::kSeparator);
}

// Open, every header, each entry of the png folder extracted, close.
Side Converting(const IconOfPictures& icon, const std::vector<fs::path>& outputs) {
  auto header = std::make_shared<wcx::tHeaderData>();
  return {[path = icon.Path.string(), outputs, header]() mutable {
            wcx::tOpenArchiveData open{};
            open.ArcName = path.data();
            wcx::Handle h = OpenArchive(&open);
            if (h == nullptr) throw std::runtime_error("OpenArchive failed");
            size_t converted = 0;
            bool failed = false;
            while (!failed && ReadHeader(h, header.get()) == 0) {
              if (!InPngFolder(header->FileName) || converted == outputs.size()) {
                failed = ProcessFile(h, wcx::PK_SKIP, nullptr, nullptr) != 0;
                continue;
              }
              std::string target = outputs[converted++].string();
              failed = ProcessFile(h, wcx::PK_EXTRACT, nullptr, target.data()) != 0;
            }
            CloseArchive(h);
            if (failed || converted != outputs.size()) throw std::runtime_error("conversion failed");
          },
          NewOutputs(outputs)};
}

Side FloorDeflating(const IconOfPictures& icon, const std::vector<fs::path>& outputs) {
  auto stream = std::make_shared<std::vector<Bytef>>();
  return {[&icon, outputs, stream] {
            for (size_t i = 0; i < outputs.size(); ++i) {
              const std::vector<uint8_t>& rows = icon.PngRows[i];
              uLongf bytes = compressBound(uLong(rows.size()));
              stream->resize(bytes);
              if (compress2(stream->data(), &bytes, rows.data(), uLong(rows.size()), kPngDeflateLevel) != Z_OK)
                throw std::runtime_error("floor: compress2 failed");
              int to = open(outputs[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
              bool written = to >= 0 && write(to, stream->data(), bytes) == ssize_t(bytes);
              if (to >= 0) close(to);
              if (!written) throw std::runtime_error("floor: short write");
            }
          },
          NewOutputs(outputs)};
}

const bool registered = [] {
  RegisterPair({"floor/ConvertToPng/256+48", "convert 256 and 48 px images to PNG", 1.2}, [] {
    const IconOfPictures& icon = IconOfDiscs(kSides);
    std::vector<fs::path> outputs = Outputs(kSides.size());
    return Pair{Converting(icon, outputs), FloorDeflating(icon, outputs)};
  });
  return true;
}();

}  // namespace
}  // namespace zeb::bench
