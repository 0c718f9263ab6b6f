#include "tests/fixtures.h"

#include <algorithm>

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "container/ani_format.h"
#ifdef _WIN32
#include <locale.h>
#include <stdlib.h>
#endif

#include "container/png_head.h"

namespace zeb::test {

namespace {
void PutLe32(Bytes& b, size_t at, uint32_t v) { StoreLe32(b.data() + at, v); }
void PutBe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
}  // namespace

Bytes MakeDib(uint32_t width, uint32_t height, uint16_t bitCount) {
  size_t palette = bitCount <= 8 ? (size_t(4) << bitCount) : 0;
  size_t colourRow = ((size_t(width) * bitCount + 31) / 32) * 4;
  size_t maskRow = ((size_t(width) + 31) / 32) * 4;
  Bytes b(40 + palette + (colourRow + maskRow) * height, 0);
  PutLe32(b, 0, 40);
  PutLe32(b, 4, width);
  PutLe32(b, 8, height * 2);
  StoreLe16(b.data() + 12, 1);
  StoreLe16(b.data() + 14, bitCount);
  PutLe32(b, 20, static_cast<uint32_t>(b.size() - 40 - palette));
  return b;
}

Bytes MakePng(uint32_t width, uint32_t height, uint8_t colorType, size_t extra) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  b.resize(33 + extra, 0);
  PutBe32(b, 16, width);
  PutBe32(b, 20, height);
  b[24] = 8;
  b[25] = colorType;
  PutBe32(b, 29, PngCrc(b.data() + 12, 17));
  return b;
}

BmpRecipe Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t infoBytes, uint32_t compression) {
  BmpRecipe recipe;
  recipe.Width = width;
  recipe.Height = height;
  recipe.BitCount = bits;
  recipe.InfoBytes = infoBytes;
  recipe.Compression = compression;
  return recipe;
}

Bytes MakeBmp(const BmpRecipe& recipe) {
  uint32_t width = uint32_t(recipe.Width);
  uint32_t height = uint32_t(recipe.Height < 0 ? -recipe.Height : recipe.Height);
  bool masksAfter = recipe.Compression == 3 && recipe.InfoBytes == 40;
  uint32_t colors =
      recipe.BitCount <= 8 ? (recipe.PaletteColors != 0 ? recipe.PaletteColors : 1u << recipe.BitCount) : 0;
  uint32_t row = (width * recipe.BitCount + 31) / 32 * 4;
  uint32_t pixels = 14 + recipe.InfoBytes + (masksAfter ? 12 : 0) + 4 * colors;
  Bytes b(pixels + row * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe32(b, 2, uint32_t(b.size()));
  PutLe32(b, 10, pixels);
  PutLe32(b, 14, recipe.InfoBytes);
  PutLe32(b, 18, width);
  PutLe32(b, 22, uint32_t(recipe.Height));
  StoreLe16(b.data() + 26, 1);
  StoreLe16(b.data() + 28, recipe.BitCount);
  PutLe32(b, 30, recipe.Compression);
  PutLe32(b, 34, row * height);
  PutLe32(b, 46, recipe.PaletteColors);
  if (recipe.Compression == 3) {
    size_t masks = 14 + 40;
    PutLe32(b, masks, recipe.RedMask);
    PutLe32(b, masks + 4, 0x0000FF00);
    PutLe32(b, masks + 8, 0x000000FF);
    if (recipe.InfoBytes >= 56) PutLe32(b, masks + 12, recipe.AlphaMask);
  }
  for (uint32_t i = 0; i < colors; ++i) PutLe32(b, pixels - 4 * colors + 4 * i, 0x00010203u * (i + 1));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < row; ++x) {
      bool alpha = recipe.BitCount == 32 && x % 4 == 3;
      b[pixels + y * row + x] = alpha ? (x == 3 ? 0 : 0xFF) : uint8_t(y * 16 + x + 1);
    }
  }
  return b;
}

std::vector<PngChunk> SoundPngChunks(uint32_t width, uint32_t height, uint8_t colorType, uint8_t bitDepth,
                                     bool interlaced) {
  Bytes header(13, 0);
  PutBe32(header, 0, width);
  PutBe32(header, 4, height);
  header[8] = bitDepth;
  header[9] = colorType;
  header[12] = interlaced ? 1 : 0;
  uint32_t channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
  // Rows of zeros: one filter byte each, per pass when interlaced.
  size_t rowsBytes = 0;
  auto addPass = [&](uint32_t x0, uint32_t y0, uint32_t dx, uint32_t dy) {
    if (width <= x0 || height <= y0) return;
    size_t columns = (width - x0 + dx - 1) / dx, rows = (height - y0 + dy - 1) / dy;
    rowsBytes += rows * (1 + (columns * channels * bitDepth + 7) / 8);
  };
  if (interlaced) {
    for (auto [x0, y0, dx, dy] : std::vector<std::array<uint32_t, 4>>{
             {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}})
      addPass(x0, y0, dx, dy);
  } else {
    addPass(0, 0, 1, 1);
  }
  Bytes rows(rowsBytes, 0);
  uLongf packedBytes = compressBound(uLong(rows.size()));
  Bytes packed(packedBytes);
  if (compress(packed.data(), &packedBytes, rows.data(), uLong(rows.size())) != Z_OK)
    throw std::runtime_error("cannot deflate PNG rows");
  packed.resize(packedBytes);
  if (colorType != 3) return {{"IHDR", header}, {"IDAT", packed}, {"IEND", {}}};
  Bytes palette(3u << bitDepth);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i);
  return {{"IHDR", header}, {"PLTE", palette}, {"IDAT", packed}, {"IEND", {}}};
}

std::vector<PngChunk> WithInflatedByte(std::vector<PngChunk> chunks, size_t at, uint8_t value) {
  for (PngChunk& chunk : chunks) {
    if (std::memcmp(chunk.Type, "IDAT", 4) != 0) continue;
    Bytes rows(65536);
    for (;;) {
      uLongf rowsBytes = uLongf(rows.size());
      int rc = uncompress(rows.data(), &rowsBytes, chunk.Data.data(), uLong(chunk.Data.size()));
      if (rc == Z_OK) {
        rows.resize(rowsBytes);
        break;
      }
      if (rc != Z_BUF_ERROR) throw std::runtime_error("cannot inflate PNG rows");
      rows.resize(rows.size() * 2);
    }
    rows.at(at) = value;
    uLongf packedBytes = compressBound(uLong(rows.size()));
    chunk.Data.resize(packedBytes);
    if (compress(chunk.Data.data(), &packedBytes, rows.data(), uLong(rows.size())) != Z_OK)
      throw std::runtime_error("cannot deflate PNG rows");
    chunk.Data.resize(packedBytes);
  }
  return chunks;
}

Bytes PngStream(const std::vector<PngChunk>& chunks) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const PngChunk& chunk : chunks) {
    size_t at = b.size();
    b.resize(at + 12 + chunk.Data.size());
    PutBe32(b, at, static_cast<uint32_t>(chunk.Data.size()));
    std::memcpy(b.data() + at + 4, chunk.Type, 4);
    std::copy(chunk.Data.begin(), chunk.Data.end(), b.begin() + at + 8);
    PutBe32(b, at + 8 + chunk.Data.size(), crc32(0, b.data() + at + 4, uInt(4 + chunk.Data.size())));
  }
  return b;
}

std::array<uint8_t, 8> IconDirBytes(uint32_t width, uint32_t height, uint16_t bitCount) {
  return {static_cast<uint8_t>(width),
          static_cast<uint8_t>(height),
          static_cast<uint8_t>(bitCount < 8 ? 1u << bitCount : 0),
          0,
          1,
          0,
          static_cast<uint8_t>(bitCount),
          static_cast<uint8_t>(bitCount >> 8)};
}

std::array<uint8_t, 8> CursorDirBytes(uint32_t width, uint32_t height, uint16_t hotX, uint16_t hotY) {
  return {static_cast<uint8_t>(width),
          static_cast<uint8_t>(height),
          0,
          0,
          static_cast<uint8_t>(hotX),
          static_cast<uint8_t>(hotX >> 8),
          static_cast<uint8_t>(hotY),
          static_cast<uint8_t>(hotY >> 8)};
}

Bytes MakeContainer(ContainerType type, const std::vector<FixtureImage>& images, ContainerLayout layout) {
  size_t count = images.size();
  size_t dirEnd = IconDirHeader::kBytes + IconDirEntry::kBytes * count;
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i)
    order[i] = layout.ReverseAll ? count - 1 - i : layout.ReverseData && i > 0 ? count - i : i;
  std::vector<uint32_t> offsets(count);
  size_t at = dirEnd + layout.PadAfterDirectory;
  for (size_t n = 0; n < count; ++n) {
    if (n > 0) at += layout.GapBefore;
    offsets[order[n]] = static_cast<uint32_t>(at);
    at += images[order[n]].Data.size();
  }
  Bytes b(at + layout.TrailingBytes, 0xEE);
  IconDirHeader{0, static_cast<uint16_t>(type), static_cast<uint16_t>(count)}.Store(b.data());
  for (size_t i = 0; i < count; ++i) {
    uint8_t* entry = b.data() + IconDirHeader::kBytes + IconDirEntry::kBytes * i;
    std::copy(images[i].DirBytes.begin(), images[i].DirBytes.end(), entry);
    StoreLe32(entry + 8, static_cast<uint32_t>(images[i].Data.size()));
    StoreLe32(entry + 12, offsets[i]);
    std::copy(images[i].Data.begin(), images[i].Data.end(), b.begin() + offsets[i]);
  }
  b.resize(b.size() - std::min<size_t>(b.size(), layout.CutLastBytes));
  return b;
}

Bytes MakeEmptyContainer(ContainerType type) {
  Bytes b(kContainerHeadBytes, 0);
  IconDirHeader{0, static_cast<uint16_t>(type), 0}.Store(b.data());
  PutLe32(b, 18, IconDirHeader::kBytes);
  return b;
}

Bytes MakeOneImageFile(ContainerType type, const FixtureImage& image) { return MakeContainer(type, {image}); }

Bytes CursorFile(uint32_t side, uint16_t bitCount) {
  return MakeOneImageFile(ContainerType::Cursor,
                          {MakeDib(side, side, bitCount), CursorDirBytes(side, side, side / 2, side / 4)});
}

Bytes IconFile(const std::vector<uint32_t>& sides) {
  std::vector<FixtureImage> images;
  for (uint32_t side : sides) images.push_back({MakeDib(side, side, 4), IconDirBytes(side, side, 4)});
  return MakeContainer(ContainerType::Icon, images);
}

namespace {
void AppendLe32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Append(Bytes& b, const Bytes& more) {
  for (uint8_t byte : more) b.push_back(byte);
}
}  // namespace

Bytes RiffChunk(const char (&id)[5], const Bytes& data, bool pad) {
  Bytes b;
  AppendLe32(b, FourCc(id));
  AppendLe32(b, uint32_t(data.size()));
  Append(b, data);
  if (pad && (data.size() & 1) != 0) b.push_back(0);
  return b;
}

Bytes RiffList(const char (&type)[5], const std::vector<Bytes>& chunks) {
  Bytes data;
  AppendLe32(data, FourCc(type));
  for (const Bytes& c : chunks) Append(data, c);
  return RiffChunk("LIST", data);
}

Bytes RiffFile(const std::vector<Bytes>& chunks) {
  Bytes b;
  AppendLe32(b, kRiffId);
  AppendLe32(b, 0);
  AppendLe32(b, kAconForm);
  for (const Bytes& c : chunks) Append(b, c);
  PutLe32(b, 4, uint32_t(b.size() - 8));
  return b;
}

Bytes WordsChunk(const char (&id)[5], const std::vector<uint32_t>& words) {
  Bytes data(4 * words.size());
  for (size_t i = 0; i < words.size(); ++i) PutLe32(data, 4 * i, words[i]);
  return RiffChunk(id, data);
}

Bytes AniHeaderChunk(uint32_t frames, uint32_t steps, uint32_t displayRate, uint32_t flags) {
  AniHeader h;
  h.Frames = frames;
  h.Steps = steps;
  h.Width = h.Height = 32;
  h.BitCount = 1;
  h.Planes = 1;
  h.DisplayRate = displayRate;
  h.Flags = flags;
  Bytes data(AniHeader::kBytes);
  h.Store(data.data());
  return RiffChunk("anih", data);
}

Bytes MakeAni(const AniFixture& ani) {
  std::vector<Bytes> chunks;
  if (!ani.Title.empty())
    chunks.push_back(RiffList("INFO", {RiffChunk("INAM", Bytes(ani.Title.begin(), ani.Title.end()))}));
  uint32_t steps = uint32_t(ani.Sequence.empty() ? ani.Frames.size() : ani.Sequence.size());
  uint32_t flags = AniHeader::kIconFrames | (ani.Sequence.empty() ? 0 : AniHeader::kSequence);
  chunks.push_back(AniHeaderChunk(uint32_t(ani.Frames.size()), steps, ani.DisplayRate, flags));
  if (!ani.UnknownData.empty()) chunks.push_back(RiffChunk("zebX", ani.UnknownData));
  if (!ani.Rates.empty()) chunks.push_back(WordsChunk("rate", ani.Rates));
  if (!ani.Sequence.empty()) chunks.push_back(WordsChunk("seq ", ani.Sequence));
  std::vector<Bytes> frames;
  for (const Bytes& frame : ani.Frames) frames.push_back(RiffChunk("icon", frame));
  chunks.push_back(RiffList("fram", frames));
  return RiffFile(chunks);
}

Bytes Evened(Bytes frame) {
  if (frame.size() % 2 != 0) frame.push_back(0);
  return frame;
}

std::vector<Bytes> Evened(std::vector<Bytes> frames) {
  for (Bytes& frame : frames) frame = Evened(std::move(frame));
  return frames;
}

AniFixture Evened(AniFixture ani) {
  ani.Frames = Evened(std::move(ani.Frames));
  return ani;
}

bool StepLeftWithout(const AniLayout& layout, uint32_t frame) {
  size_t frames = layout.Frames.size();
  if (!layout.HasSequence) return frames > 1;
  return std::any_of(layout.Sequence.begin(), layout.Sequence.end(),
                     [&](uint32_t shown) { return shown != frame && shown < frames; });
}

AniFixture BusyAni(std::vector<Bytes> frames, std::vector<uint32_t> rates, std::vector<uint32_t> sequence,
                   Bytes unknownData) {
  AniFixture ani;
  ani.Frames = std::move(frames);
  ani.Rates = std::move(rates);
  ani.Sequence = std::move(sequence);
  ani.Title = "Busy";
  ani.UnknownData = std::move(unknownData);
  return ani;
}

Bytes FirstBytes(Bytes bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

Bytes WithoutLastBytes(Bytes bytes, size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

Bytes Patched(Bytes bytes, size_t at, uint32_t value) {
  PutLe32(bytes, at, value);
  return bytes;
}

Bytes PatchedBytes(Bytes bytes, size_t at, std::initializer_list<uint8_t> values) {
  std::copy(values.begin(), values.end(), bytes.begin() + at);
  return bytes;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string NarrowPath(const std::filesystem::path& path) {
#ifdef _WIN32
  // The host's narrow text is in the ANSI code page, the C runtime's user-default locale;
  // std::filesystem would give UTF-8.
  static _locale_t ansi = _create_locale(LC_CTYPE, "");
  size_t length = _wcstombs_l(nullptr, path.c_str(), 0, ansi);
  if (length == static_cast<size_t>(-1)) throw std::runtime_error("a path with no narrow form");
  std::vector<char> narrow(length + 1);
  _wcstombs_l(narrow.data(), path.c_str(), narrow.size(), ansi);
  return std::string(narrow.data(), length);
#else
  return path.string();
#endif
}

WideString WidePath(const std::filesystem::path& path) {
#ifdef _WIN32
  return path.wstring();
#else
  return path.u16string();
#endif
}

std::string ToUtf8(const WideString& text) {
  std::u16string units(text.begin(), text.end());
  return std::filesystem::path(units).u8string();
}

}  // namespace zeb::test
