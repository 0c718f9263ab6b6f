// Listing the groups of a resource library of about 100 MB: 1,024 icon groups of three
// images, one of them 96 KiB. The reader reads the headers, the section table, the walked
// part of the tree, the group records and every image's head, never the images; its floor
// is the same reads, made one positioned read each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/bench_fixtures.h"
#include "bench/paired.h"
#include "container/image_entry.h"
#include "container/pe_format.h"
#include "exports/exports.h"
#include "tests/pe_fixture.h"

namespace zeb::bench {
namespace {

constexpr uint32_t kGroups = 1024, kImagesPerGroup = 3, kLargeImageBytes = 96 << 10;

struct Library {
  std::string Path;
  std::vector<std::pair<uint32_t, uint32_t>> Reads;  // offset, size
  int64_t Entries = 0;
};

// A directory's bytes: its header and its entries.
std::pair<uint32_t, uint32_t> DirectoryAt(const test::Bytes& file, uint32_t at) {
  uint32_t entries = ResourceDirectory::Load(file.data() + at).EntryCount();
  return {at, uint32_t(ResourceDirectory::kBytes + entries * ResourceDirectoryEntry::kBytes)};
}

const Library& LargeLibrary() {
  static const Library library = [] {
    test::FixtureImage small{test::MakeDib(16, 16, 4), test::IconDirBytes(16, 16, 4)};
    test::FixtureImage middle{test::MakeDib(32, 32, 8), test::IconDirBytes(32, 32, 8)};
    test::FixtureImage large{test::MakeDib(48, 48, 32), test::IconDirBytes(48, 48, 32)};
    large.Data.resize(kLargeImageBytes, 0x42);
    test::Bytes icon = test::MakeContainer(ContainerType::Icon, {small, middle, large});
    std::vector<test::FixtureResource> resources;
    for (uint32_t g = 0; g < kGroups; ++g) {
      std::vector<test::FixtureResource> group =
          test::IconGroupResources(test::ResourceKey::Number(uint16_t(g + 1)), icon, uint16_t(1 + g * kImagesPerGroup));
      resources.insert(resources.end(), group.begin(), group.end());
    }
    test::PeFixture pe = test::MakePe(resources);
    Library made;
    made.Path = (ScratchFolder() / "library.dll").string();
    test::WriteBytes(made.Path, pe.File);
    const test::Bytes& b = pe.File;
    made.Reads = {{0, uint32_t(DosHeader::kBytes)},
                  {pe.PeHeader, pe.SectionTable - pe.PeHeader},
                  {pe.SectionTable, 2 * uint32_t(SectionHeader::kBytes)},
                  DirectoryAt(b, pe.TreeAt)};
    auto below = [&](uint32_t entry) {
      return pe.TreeAt + (LoadLe32(b.data() + entry + 4) & ~ResourceDirectoryEntry::kHighBit);
    };
    for (uint32_t entry : pe.TypeEntries) made.Reads.push_back(DirectoryAt(b, below(entry)));
    for (uint32_t entry : pe.NameEntries) made.Reads.push_back(DirectoryAt(b, below(entry)));
    for (uint32_t entry : pe.DataEntries) made.Reads.push_back({entry, uint32_t(ResourceDataEntry::kBytes)});
    for (size_t i = 0; i < resources.size(); ++i) {
      bool group = resources[i].Type.Id == kRtGroupIcon;
      made.Reads.push_back({pe.DataAt[i], group ? uint32_t(resources[i].Data.size()) : uint32_t(kImageHeadBytes)});
    }
    made.Entries = kGroups * (1 + kImagesPerGroup);
    return made;
  }();
  return library;
}

// The listing of every entry through the narrow entry points, and the same reads made one
// positioned read each.
const bool kRegistered = [] {
  RegisterPair({"floor/ListProgram", "list the groups of a 100 MB library", 1.2}, [] {
    const Library& library = LargeLibrary();
    Side ours{[&library] {
      std::string path = library.Path;
      wcx::tOpenArchiveData open{};
      open.ArcName = path.data();
      wcx::Handle h = OpenArchive(&open);
      if (h == nullptr) throw std::runtime_error("OpenArchive failed");
      auto record = std::make_unique<wcx::tHeaderDataEx>();
      int64_t listed = 0;
      while (ReadHeaderEx(h, record.get()) == 0) ++listed;
      CloseArchive(h);
      if (listed != library.Entries) throw std::runtime_error("listing ended early");
    }};
    Side floor{[&library] {
      std::vector<uint8_t> buffer(1 << 16);
      int fd = open(library.Path.c_str(), O_RDONLY);
      for (const auto& [offset, size] : library.Reads) benchmark::DoNotOptimize(pread(fd, buffer.data(), size, offset));
      close(fd);
    }};
    return Pair{ours, floor};
  });
  return true;
}();

}  // namespace
}  // namespace zeb::bench
