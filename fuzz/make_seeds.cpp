// Writes the fuzz targets' starting inputs into OUT/open, OUT/delete, OUT/pack, OUT/ani,
// OUT/resource and OUT/png: icon and cursor containers of DIB and PNG images, with gaps,
// data out of order, trailing or missing bytes, one-image files and empty containers, each
// behind the target's option bytes; animated cursors for the ani target; executables and
// libraries holding icons, cursors and animated cursors for the resource target; and DIB
// images for the png target.
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fixtures.h"
#include "tests/pe_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace zeb;
using namespace zeb::test;

FixtureImage Dib(uint32_t side, uint16_t bits) { return {MakeDib(side, side, bits), IconDirBytes(side, side, bits)}; }
FixtureImage Png(uint32_t side, uint8_t colorType) {
  return {MakePng(side, side, colorType, 16), IconDirBytes(side, side, 32)};
}
FixtureImage Pointer(uint32_t side, uint16_t bits) {
  return {MakeDib(side, side, bits), CursorDirBytes(side, side, 3, 5)};
}

struct Sample {
  const char* Name;
  Bytes Container;
};

std::vector<Sample> Containers() {
  ContainerLayout gaps;
  gaps.GapBefore = 7;
  ContainerLayout reversed;
  reversed.ReverseData = true;
  ContainerLayout trailing;
  trailing.TrailingBytes = 9;
  ContainerLayout cut;
  cut.CutLastBytes = 20;
  ContainerLayout cutHead;
  cutHead.CutLastBytes = 60;
  ContainerLayout padded;
  padded.PadAfterDirectory = 10;
  ContainerLayout reordered;
  reordered.ReverseAll = true;
  FixtureImage soundPng = {MakeSoundPng(16, 16, 6), IconDirBytes(16, 16, 32)};
  std::vector<FixtureImage> mixed = {Dib(16, 4), Dib(8, 32), Png(32, 6), Dib(16, 1)};
  return {
      {"dib-depths", MakeContainer(ContainerType::Icon, {Dib(8, 1), Dib(8, 4), Dib(8, 8), Dib(4, 24), Dib(4, 32)})},
      {"png-colour-types", MakeContainer(ContainerType::Icon, {Png(48, 6), Png(16, 2), Png(24, 3), Png(8, 0)})},
      {"mixed", MakeContainer(ContainerType::Icon, mixed)},
      {"cursor", MakeContainer(ContainerType::Cursor, {Pointer(16, 4), Pointer(8, 32)})},
      {"cursor-png", MakeContainer(ContainerType::Cursor, {Png(16, 6), Pointer(8, 1)})},
      {"gaps", MakeContainer(ContainerType::Icon, mixed, gaps)},
      {"out-of-order", MakeContainer(ContainerType::Icon, mixed, reversed)},
      {"trailing", MakeContainer(ContainerType::Icon, mixed, trailing)},
      {"padded", MakeContainer(ContainerType::Icon, mixed, padded)},
      {"reordered", MakeContainer(ContainerType::Cursor, {Pointer(16, 4), soundPng, Pointer(8, 32)}, reordered)},
      {"sound-png", MakeContainer(ContainerType::Icon, {soundPng, Dib(8, 8)})},
      {"cut-data", MakeContainer(ContainerType::Icon, mixed, cut)},
      {"cut-head", MakeContainer(ContainerType::Icon, {Dib(4, 8), Png(8, 2)}, cutHead)},
      {"same-names", MakeContainer(ContainerType::Icon, {Dib(8, 4), Dib(8, 4), Dib(8, 8)})},
      {"one-icon", MakeOneImageFile(ContainerType::Icon, Dib(8, 8))},
      {"one-cursor", MakeOneImageFile(ContainerType::Cursor, Pointer(8, 4))},
      {"one-png", MakeOneImageFile(ContainerType::Icon, Png(16, 6))},
      {"empty-icon", MakeEmptyContainer(ContainerType::Icon)},
      {"empty-cursor", MakeEmptyContainer(ContainerType::Cursor)},
      {"nine-png", MakeContainer(ContainerType::Icon, {Png(8, 6), Png(9, 6), Png(10, 6), Png(11, 6), Png(12, 6),
                                                       Png(13, 6), Png(14, 6), Png(15, 6), Png(16, 6)})},
  };
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Le16(size_t n) { return {uint8_t(n), uint8_t(n >> 8)}; }

// The RIFF size and the chunks: what the ani target puts between "RIFF" and after "ACON".
Bytes AfterRiff(const Bytes& file) {
  Bytes rest(file.begin() + 4, file.begin() + 8);
  rest.insert(rest.end(), file.begin() + 12, file.end());
  return rest;
}

void Write(const fs::path& folder, const std::string& name, const Bytes& bytes) {
  fs::create_directories(folder);
  WriteBytes(folder / name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
    return 2;
  }
  fs::path out = argv[1];
  std::vector<Sample> samples = Containers();

  // open: options, destinations, cancel, fault, container. The options walk through both
  // text forms, the header records, the destination forms and the container names.
  uint8_t openOptions[] = {0x00, 0x01, 0x02, 0x05, 0x0C, 0x11, 0x20, 0x31, 0x40, 0x81};
  for (size_t i = 0; i < samples.size(); ++i) {
    uint8_t options = openOptions[i % std::size(openOptions)];
    uint8_t destination = uint8_t(i % 8);
    Write(out / "open", samples[i].Name, Join({{options, destination, 0, 0}, samples[i].Container}));
  }
  Write(out / "open", "cancel", Join({{0x01, 0, 1, 0}, samples[2].Container}));
  Write(out / "open", "fault", Join({{0x00, 0, 0, 9}, samples[2].Container}));

  // delete: options, cancel, fault, pick, raw length, raw names, container.
  Bytes raw = {'*', '.', '*', 0, 'a', 'r', 't', '_', '8', '*', '.', '*'};
  uint8_t deleteOptions[] = {0x02, 0x03, 0x04, 0x15, 0x08, 0x42, 0x23, 0x82};
  for (size_t i = 0; i < samples.size(); ++i) {
    uint8_t options = deleteOptions[i % std::size(deleteOptions)];
    uint8_t pick = uint8_t((i % 4) | ((i % 8) << 4));
    Bytes list = (options & 0x08) ? raw : Bytes();
    Write(out / "delete", samples[i].Name,
          Join({{options, 0, 0, pick, uint8_t(list.size())}, list, samples[i].Container}));
  }
  Write(out / "delete", "cancel", Join({{0x02, 1, 0, 1, 0}, samples[0].Container}));
  Write(out / "delete", "fault", Join({{0x02, 0, 12, 1, 0}, samples[0].Container}));

  // pack: two option bytes, cancel, fault, two files with their lengths, container.
  Bytes icon = MakeOneImageFile(ContainerType::Icon, Dib(8, 4));
  Bytes replacing = MakeOneImageFile(ContainerType::Icon, Dib(8, 32));
  Bytes cursor = MakeOneImageFile(ContainerType::Cursor, Pointer(16, 8));
  // Packing passes over a file holding a damaged image, so the PNG images packed are sound.
  Bytes pngFile = MakeSoundPng(16, 16, 6);
  Bytes png = MakeOneImageFile(ContainerType::Icon, {pngFile, IconDirBytes(16, 16, 32)});
  Bytes severalImages = samples[0].Container;
  BmpRecipe alphaBmp = Bmp(4, 3, 32, 124, 3);
  BmpRecipe paletteBmp = Bmp(4, -3, 4);
  struct PackSeed {
    const char* Name;
    uint8_t Options, Options2;
    Bytes First, Second;
    size_t Container;
  };
  std::vector<PackSeed> packs = {
      {"new-icon", 0x00, 0x00, icon, {}, 0},
      {"new-cursor-wide", 0x05, 0x00, icon, {}, 0},
      {"add-two", 0x12, 0x00, icon, cursor, 2},
      {"replace", 0x03, 0x00, replacing, {}, 2},
      {"move", 0x1A, 0x00, icon, cursor, 0},
      {"move-read-only", 0x1A, 0x02, icon, cursor, 3},
      {"folder-entry", 0x32, 0x00, icon, cursor, 4},
      {"itself-and-missing", 0xC3, 0x01, icon, {}, 5},
      {"png-file", 0x12, 0x00, png, icon, 1},
      {"several-images", 0x02, 0x08, severalImages, {}, 6},
      {"read-only-container", 0x02, 0x04, cursor, {}, 7},
      {"no-extension", 0x01, 0x70, icon, {}, 0},
      {"into-folder", 0x00, 0x80, icon, {}, 0},
      {"not-a-container", 0x02, 0x00, icon, {}, 8},
      {"bare-png", 0x12, 0x00, pngFile, icon, 1},
      {"bmp-files", 0x13, 0x00, MakeBmp(alphaBmp), MakeBmp(paletteBmp), 2},
      {"several-into-cursor", 0x1E, 0x00, severalImages, cursor, 0},
  };
  for (const PackSeed& p : packs) {
    Bytes container = p.Container == 8 ? Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n'}
                                       : samples[p.Container].Container;
    Write(out / "pack", p.Name,
          Join({{p.Options, p.Options2, 0, 0},
                Le16(p.First.size()),
                p.First,
                Le16(p.Second.size()),
                p.Second,
                container}));
  }
  Write(out / "pack", "cancel", Join({{0x12, 0, 2, 0}, Le16(icon.size()), icon, Le16(0), samples[2].Container}));
  Write(out / "pack", "fault", Join({{0x12, 0, 0, 20}, Le16(icon.size()), icon, Le16(0), samples[2].Container}));

  // ani: options, cancel, fault, pick, the packed file with its length, then the file
  // after "RIFF": its size, and the chunks after "ACON". Every operation on each file.
  AniFixture busy;
  busy.Frames = {CursorFile(8, 1), IconFile({8, 16}), CursorFile(8, 4)};
  busy.Frames[1].push_back(0x33);  // odd, so padded
  busy.Rates = {3, 4, 5, 6};
  busy.Sequence = {0, 1, 2, 1};
  busy.Title = "Busy";
  busy.UnknownData = {1, 2, 3};
  AniFixture plain;
  plain.Frames = {CursorFile(8, 1), CursorFile(8, 8)};
  std::vector<std::pair<const char*, Bytes>> anis = {
      {"busy", MakeAni(busy)},
      {"plain", MakeAni(plain)},
      {"no-pad", RiffFile({AniHeaderChunk(1, 1, 10, 1), RiffChunk("zebX", {9}, false),
                           RiffList("fram", {RiffChunk("icon", busy.Frames[1], false), RiffChunk("icon", icon)})})},
      {"raw-frames", RiffFile({AniHeaderChunk(1, 1, 10, 0), RiffList("fram", {RiffChunk("icon", MakeDib(8, 8, 1))})})},
      {"header-only", RiffFile({AniHeaderChunk(0, 0, 10, 1)})},
  };
  for (const auto& [name, file] : anis) {
    for (uint8_t operation = 0; operation < 4; ++operation) {
      uint8_t options = uint8_t((operation << 1) | (operation & 1));
      Write(out / "ani", std::string(name) + "-" + std::to_string(operation),
            Join({{options, 0, 0, 1}, Le16(cursor.size()), cursor, AfterRiff(file)}));
    }
  }
  Bytes busyFile = anis[0].second;
  Write(out / "ani", "cancel", Join({{0x02, 2, 0, 0}, Le16(0), AfterRiff(busyFile)}));
  Write(out / "ani", "fault", Join({{0x06, 0, 9, 0}, Le16(cursor.size()), cursor, AfterRiff(busyFile)}));
  // Pictures packed as frames: into cursor frames, and into the icon frames of "no-pad".
  BmpRecipe bmp;
  bmp.BitCount = 32;
  for (const auto& [name, picture] : {std::pair{"png", MakeSoundPng(8, 8, 6)}, std::pair{"bmp", MakeBmp(bmp)}}) {
    Write(out / "ani", std::string("pack-") + name,
          Join({{0x06, 0, 0, 0}, Le16(picture.size()), picture, AfterRiff(busyFile)}));
    Write(out / "ani", std::string("pack-") + name + "-icons",
          Join({{0x06, 0, 0, 0}, Le16(picture.size()), picture, AfterRiff(anis[2].second)}));
  }
  // resource: the file itself, in each layout the reader knows.
  std::vector<FixtureResource> resources = IconGroupResources(ResourceKey::Named(u"MAIN"), samples[2].Container, 1);
  for (FixtureResource& r : IconGroupResources(ResourceKey::Number(2), samples[0].Container, 10, 0x407))
    resources.push_back(std::move(r));
  for (FixtureResource& r : CursorGroupResources(ResourceKey::Number(3), samples[4].Container, 20, true))
    resources.push_back(std::move(r));
  resources.push_back({ResourceKey::Number(21), ResourceKey::Number(4), 0x409, anis[1].second});
  resources.push_back({ResourceKey::Named(u"ANICURSOR"), ResourceKey::Named(u"BUSY"), 0x409, anis[1].second});
  PeLayout plus;
  plus.Plus = true;
  plus.SectionAfterResources = true;
  plus.OverlayBytes = 64;
  NeLayout unpadded;
  unpadded.Shift = 9;
  unpadded.PadLastResource = false;
  Write(out / "resource", "pe32", MakePe(resources).File);
  Write(out / "resource", "pe32-plus", MakePe(resources, plus).File);
  Write(out / "resource", "ne", MakeNe(resources).File);
  Write(out / "resource", "ne-unpadded", MakeNe(resources, unpadded).File);

  // png: the size change (8 for none), then a DIB image of each depth and layout.
  for (uint16_t bits : {1, 4, 8, 16, 24, 32})
    Write(out / "png", "depth-" + std::to_string(bits), Join({{0x08}, MakeDib(13, 7, bits)}));
  Bytes bitFields = MakeDib(9, 5, 16);
  bitFields[16] = 3;
  Bytes masks(12);
  StoreLe32(masks.data(), 0xF800);
  StoreLe32(masks.data() + 4, 0x07E0);
  StoreLe32(masks.data() + 8, 0x001F);
  bitFields.insert(bitFields.begin() + 40, masks.begin(), masks.end());
  Bytes topDown = MakeDib(9, 5, 24);
  StoreLe32(topDown.data() + 8, uint32_t(-10));
  Bytes alpha = MakeDib(9, 5, 32);
  for (size_t at = 40 + 3; at < 40 + 9 * 5 * 4; at += 8) alpha[at] = 0x80;
  Bytes core(12 + 2 * 3 + (4 + 4) * 8, 0);
  core[0] = 12, core[4] = 8, core[6] = 16, core[8] = 1, core[10] = 1;
  Bytes noMask = MakeDib(9, 5, 8);
  noMask.resize(noMask.size() - 5 * 4);
  for (const auto& [name, dib] :
       {std::pair{"bit-fields", bitFields}, std::pair{"top-down", topDown}, std::pair{"alpha", alpha},
        std::pair{"core-header", core}, std::pair{"no-mask", noMask}})
    Write(out / "png", name, Join({{0x08}, dib}));
  Write(out / "png", "cut", Join({{0x0F}, MakeDib(9, 5, 4)}));
  std::printf("seeds written to %s/{open,delete,pack,ani,resource,png}\n", out.string().c_str());
  return 0;
}
