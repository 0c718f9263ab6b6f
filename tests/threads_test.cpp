// Host threads working at once, each on a container of its own, as a file manager's
// workers and its panel do: some list and extract, others delete from and pack into
// their own copies (icons, and one animated cursor). Each thread's callback must hear of its
// own work only. The sanitizer builds run this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "exports/exports.h"
#include "tests/plugin_driver.h"
#include "tests/temp_folder.h"

namespace zeb::test {
namespace {

namespace fs = std::filesystem;

constexpr int kListers = 4;
constexpr int kEditors = 3;
constexpr int kThreads = kListers + kEditors;
constexpr int kListRounds = 200;
constexpr int kEditRounds = 60;

// What went wrong in one thread; GoogleTest's checks are for the main thread only.
struct ThreadLog {
  std::string Tag;  // every name this thread's callback may hear contains it
  std::vector<std::string> Errors;
  size_t Reports = 0;
  uint64_t ExtractedBytes = 0;
  uint64_t ReportedBytes = 0;
  bool Extracting = false;
};
std::array<ThreadLog, kThreads> logs;

// One callback per thread, each writing to its own log only: a report that reaches the
// wrong one shows as a foreign name, and as a data race under ThreadSanitizer.
template <int Slot>
int WCX_API Heard(platform::WideChar* name, int size) {
  ThreadLog& log = logs[Slot];
  ++log.Reports;
  std::string text = name != nullptr ? ToUtf8(name) : "";
  if (name != nullptr && text.find(log.Tag) == std::string::npos) log.Errors.push_back("heard " + text);
  if (log.Extracting) {
    if (size <= 0) log.Errors.push_back("an extraction reported size " + std::to_string(size));
    log.ReportedBytes += uint64_t(size > 0 ? size : 0);
  }
  return 1;
}

template <size_t... Slots>
constexpr std::array<wcx::tProcessDataProcW, sizeof...(Slots)> MakeCallbacks(std::index_sequence<Slots...>) {
  return {Heard<Slots>...};
}
const auto kCallbacks = MakeCallbacks(std::make_index_sequence<kThreads>());

FixtureImage Image(uint32_t side, uint16_t bits, uint8_t mark) {
  FixtureImage image{MakeDib(side, side, bits), IconDirBytes(side, side, bits)};
  for (size_t i = 40; i < image.Data.size(); ++i) image.Data[i] = uint8_t(mark ^ i);
  return image;
}

std::vector<FixtureImage> ImagesOf(int slot) {
  return {Image(16, 4, uint8_t(slot)), Image(32, 8, uint8_t(slot + 50)), Image(48, 32, uint8_t(slot + 100))};
}

void Lister(int slot, const fs::path& folder) {
  ThreadLog& log = logs[slot];
  ContainerType type = slot % 2 == 0 ? ContainerType::Icon : ContainerType::Cursor;
  fs::path container = folder / (log.Tag + (type == ContainerType::Icon ? ".ico" : ".cur"));
  std::vector<FixtureImage> images = ImagesOf(slot);
  Bytes bytes = MakeContainer(type, images);
  WriteBytes(container, bytes);
  fs::path out = folder / (log.Tag + "-out");
  fs::create_directories(out);
  log.Extracting = true;
  for (int round = 0; round < kListRounds && log.Errors.empty(); ++round) {
    OpenedArchive archive(container, TextKind::Wide);
    if (!archive.IsOpen()) {
      log.Errors.push_back("open failed: " + std::to_string(archive.OpenResult()));
      return;
    }
    SetProcessDataProcW(archive.Handle(), kCallbacks[slot]);
    size_t entries = 0;
    while (std::optional<Header> h = archive.Next()) {
      fs::path target = out / h->Name;
      int result = archive.Process(wcx::PK_EXTRACT, target);
      if (result != 0) log.Errors.push_back("extract " + h->Name + " gave " + std::to_string(result));
      Bytes got = ReadBytes(target);
      const FixtureImage& image = images[entries % images.size()];
      if (got.size() != image.Data.size() + OneImageHeader::kBytes ||
          !std::equal(image.Data.begin(), image.Data.end(), got.begin() + OneImageHeader::kBytes))
        log.Errors.push_back(h->Name + " came out with other bytes");
      log.ExtractedBytes += image.Data.size();
      ++entries;
    }
    if (entries != 3) log.Errors.push_back("listed " + std::to_string(entries) + " entries");
    if (archive.Close() != 0) log.Errors.push_back("close failed");
  }
  if (log.ReportedBytes != log.ExtractedBytes) log.Errors.push_back("the reported sizes are not the bytes extracted");
}

// Deletes an image and packs it back, round after round, into the thread's own copy: an
// icon, or for the last editor an animated cursor whose last frame goes and comes back.
void Editor(int slot, const fs::path& folder) {
  ThreadLog& log = logs[slot];
  bool animated = slot == kThreads - 1;
  fs::path container = folder / (log.Tag + (animated ? ".ani" : ".ico"));
  fs::path source = folder / (log.Tag + "-src");
  fs::create_directories(source);
  std::vector<FixtureImage> images = ImagesOf(slot);
  Bytes whole, back;
  std::string removed;
  if (animated) {
    std::vector<Bytes> frames;
    for (const FixtureImage& image : images) frames.push_back(MakeOneImageFile(ContainerType::Cursor, image));
    whole = MakeAni(BusyAni(frames, {10, 10, 10}, {}));
    back = frames.back();
    removed = log.Tag + "_frame_002.cur";
  } else {
    whole = MakeContainer(ContainerType::Icon, images);
    back = MakeOneImageFile(ContainerType::Icon, images[1]);
    removed = log.Tag + "_32x32_8bit.ico";
  }
  WriteBytes(container, whole);
  std::string backName = log.Tag + (animated ? "-back.cur" : "-back.ico");
  WriteBytes(source / backName, back);
  DeleteCall remove(container, {removed}, TextKind::Wide);
  PackCall pack(container, source, {backName}, 0, TextKind::Wide);
  for (int round = 0; round < kEditRounds && log.Errors.empty(); ++round) {
    SetProcessDataProcW(reinterpret_cast<wcx::Handle>(intptr_t(-1)), kCallbacks[slot]);
    if (int result = remove(); result != 0) log.Errors.push_back("delete gave " + std::to_string(result));
    SetProcessDataProcW(reinterpret_cast<wcx::Handle>(intptr_t(-1)), kCallbacks[slot]);
    if (int result = pack(); result != 0) log.Errors.push_back("pack gave " + std::to_string(result));
    std::optional<std::vector<Header>> listed = ListEntries(container);
    if (!listed || listed->size() != 3) log.Errors.push_back("the edited container lost its images");
  }
  if (ReadBytes(container) != whole) log.Errors.push_back("deleting and packing back gave other bytes");
}

TEST(ThreadsTest, ContainersOfTheirOwnAndCallbacksOfTheirOwn) {
  TempFolder folder;
  std::vector<std::thread> threads;
  for (int slot = 0; slot < kThreads; ++slot) {
    logs[slot] = ThreadLog{};
    logs[slot].Tag = "t" + std::to_string(slot) + "x";
  }
  for (int slot = 0; slot < kThreads; ++slot) {
    if (slot < kListers)
      threads.emplace_back(Lister, slot, folder.Path());
    else
      threads.emplace_back(Editor, slot, folder.Path());
  }
  for (std::thread& t : threads) t.join();
  for (const ThreadLog& log : logs) {
    EXPECT_GT(log.Reports, 0u) << log.Tag << " heard nothing";
    for (const std::string& error : log.Errors) ADD_FAILURE() << log.Tag << ": " << error;
  }
}

}  // namespace
}  // namespace zeb::test
