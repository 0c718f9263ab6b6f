// Opens arbitrary bytes as a container, lists it and extracts its entries through the
// narrow or the wide entry points, and holds what the host sees against the bytes.
//
// Input: options, destination choices, cancel choice, fault choice, then the container's
// bytes.
#include <cstring>
#include <memory>

#include "container/catalog.h"
#include "container/image_check.h"
#include "container/image_entry.h"
#include "container/png_head.h"
#include "exports/exports.h"
#include "fuzz/harness.h"
#include "tests/plugin_driver.h"

namespace {

using namespace zeb;
using namespace zeb::fuzz;
using platform::WideChar;

// Extraction writes files; beyond this many entries are only listed.
constexpr size_t kMostExtracted = 16;

enum Option : uint8_t {
  kWide = 1,
  kPlainHeader = 2,     // narrow: ReadHeader instead of ReadHeaderEx
  kFolderAndName = 4,   // DestPath holds the folder, DestName the file name
  kFolderNoSlash = 8,   // ... without its trailing separator
  kNameBits = 16 | 32,  // which container name
  kSkipOdd = 64,        // PK_SKIP or PK_TEST for every other entry
  kEarlyProcess = 128,  // ProcessFile before any ReadHeader
};

enum Destination : uint8_t {
  kOntoContainer = 1,  // the first entry onto the container being read
  kMissingFolder = 2,  // the second into a folder that is not there
  kOverwrite = 4,      // onto files that exist
};

const char* ContainerName(uint8_t options) {
  switch ((options & kNameBits) >> 4) {
    case 0:
      return "art.ico";
    case 1:
      return "Zeiger \xC3\xA4.cur";  // not ASCII: UTF-8 in the narrow form
    case 2:
      return ".ico";
    default:
      return "a.b";
  }
}

// One entry as ReadHeader handed it out.
struct Listed {
  uint32_t PackSize = 0;
  uint32_t UnpSize = 0;
  std::string NameEnd;  // the last four characters of the name
};

// The header record is filled with garbage first, as the host that does not clear it.
template <class Record>
std::unique_ptr<Record> GarbageRecord() {
  auto record = std::make_unique<Record>();
  std::memset(static_cast<void*>(record.get()), 0xA5, sizeof *record);
  return record;
}

template <class CharT, size_t N>
std::string NameEnd(const CharT (&name)[N]) {
  size_t length = 0;
  while (length < N && name[length] != 0) ++length;
  Require(length < N, "an entry name has no terminator");
  Require(length >= 4, "an entry name is shorter than its extension");
  std::string end;
  for (size_t i = length - 4; i < length; ++i) end.push_back(static_cast<char>(name[i]));
  return end;
}

// ReadHeader, ReadHeaderEx or ReadHeaderExW; none once the catalogue is exhausted.
std::optional<Listed> NextHeader(uint8_t options, wcx::Handle handle) {
  int result;
  Listed listed;
  if (options & kWide) {
    auto record = GarbageRecord<wcx::tHeaderDataExW>();
    result = ReadHeaderExW(handle, record.get());
    if (result == 0) listed = {record->PackSize, record->UnpSize, NameEnd(record->FileName)};
  } else if (options & kPlainHeader) {
    auto record = GarbageRecord<wcx::tHeaderData>();
    result = ReadHeader(handle, record.get());
    if (result == 0) listed = {uint32_t(record->PackSize), uint32_t(record->UnpSize), NameEnd(record->FileName)};
  } else {
    auto record = GarbageRecord<wcx::tHeaderDataEx>();
    result = ReadHeaderEx(handle, record.get());
    if (result == 0) listed = {record->PackSize, record->UnpSize, NameEnd(record->FileName)};
  }
  Require(result == wcx::E_SUCCESS || result == wcx::E_END_ARCHIVE || result == wcx::E_BAD_ARCHIVE,
          "ReadHeader gave a code outside its set");
  if (result != 0) return std::nullopt;
  return listed;
}

int Process(uint8_t options, wcx::Handle handle, int operation, const fs::path& folder, const std::string& name) {
  std::string folderText = folder.string();
  if (!(options & kFolderNoSlash)) folderText += '/';
  if (options & kWide) {
    test::WideString path = test::WidePath(folderText), file = test::WidePath(name);
    test::WideString whole = test::WidePath(folder / name);
    if (options & kFolderAndName) return ProcessFileW(handle, operation, path.data(), file.data());
    return ProcessFileW(handle, operation, nullptr, whole.data());
  }
  std::string whole = (folder / name).string(), file = name;
  if (options & kFolderAndName) return ProcessFile(handle, operation, folderText.data(), file.data());
  return ProcessFile(handle, operation, nullptr, whole.data());
}

// The catalogue built from the bytes in memory, as opening the file must build it: the
// directory's records in order, each image told PNG or DIB by its bytes.
void CheckCatalogueInMemory(const Bytes& container, ContainerType type, int expected) {
  if (type == ContainerType::None) return;
  Catalog<char> catalog;
  bool built = BuildCatalog<char>(ByteSource::OfMemory(container.data(), container.size()), "art", catalog);
  Require(built == (expected == wcx::E_SUCCESS), "the catalogue in memory and the open disagree");
  if (!built) return;
  Require(catalog.Type == type && catalog.Entries.size() == LoadLe16(container.data() + 4),
          "the catalogue in memory holds another kind or count of images");
  for (size_t i = 0; i < catalog.Entries.size(); ++i) {
    const ImageEntry& entry = catalog.Entries[i];
    IconDirEntry dir = DirEntryOf(container, i);
    Require(entry.Dir.ImageOffset == dir.ImageOffset && entry.Dir.BytesInRes == dir.BytesInRes,
            "an entry of the catalogue in memory is not its directory record");
    Require(IsPng(entry.Kind) == StartsAsPng(container.data() + dir.ImageOffset),
            "an entry of the catalogue in memory is of the wrong kind");
  }
}

// What extracting the entry must write: a one-image header and the data for a DIB image,
// the data alone for a PNG image.
Bytes ExpectedExtract(const Bytes& container, const IconDirEntry& dir, ContainerType type) {
  Bytes data = Slice(container, dir.ImageOffset, dir.BytesInRes);
  if (StartsAsPng(container.data() + dir.ImageOffset)) return data;
  Bytes file(OneImageHeader::kBytes);
  OneImageHeader::For(type, dir).Store(file.data());
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

void CheckListed(const Bytes& container, ContainerType type, const IconDirEntry& dir, const Listed& listed) {
  bool png = StartsAsPng(container.data() + dir.ImageOffset);
  Require(listed.PackSize == dir.BytesInRes, "PackSize is not the image's size");
  Require(listed.UnpSize == (png ? dir.BytesInRes : uint32_t(dir.BytesInRes + OneImageHeader::kBytes)),
          "UnpSize is not the size extraction writes");
  const char* end = png ? ".png" : type == ContainerType::Cursor ? ".cur" : ".ico";
  Require(listed.NameEnd == end, "an entry name has the wrong extension");
}

// The sizes the host heard of since the `callsBefore`-th report.
uint64_t ReportedSince(size_t callsBefore) {
  uint64_t reported = 0;
  for (size_t i = callsBefore; i < test::Progress().Calls.size(); ++i) reported += test::Progress().Calls[i].second;
  return reported;
}

// Whether the image lies whole in the file and the check, given all of it at once, finds
// it sound.
bool IsSoundImage(const Bytes& container, const IconDirEntry& dir) {
  Bytes data = Slice(container, dir.ImageOffset, dir.BytesInRes);
  return InRange(container, dir.ImageOffset, dir.BytesInRes) &&
         CheckImage(data.data(), data.size(), dir.BytesInRes) == ImageFault::None;
}

void CheckExtraction(const Bytes& container, ContainerType type, const IconDirEntry& dir, const fs::path& target,
                     const std::optional<Bytes>& before, int result, size_t callsBefore, bool reporting, bool faulted) {
  Require(result == wcx::E_SUCCESS || result == wcx::E_BAD_DATA || result == wcx::E_ECREATE ||
              result == wcx::E_EABORTED || result == wcx::E_EREAD || result == wcx::E_EWRITE,
          "ProcessFile gave a code outside its set");
  bool cancelled = CancelledSince(callsBefore);
  Require(cancelled == (result == wcx::E_EABORTED), "cancelling and E_EABORTED do not go together");
  std::optional<Bytes> written = ReadIfThere(target);
  if (result != wcx::E_SUCCESS) {
    Require(written == before, "a failed extraction changed what was at its target");
    Require(faulted || cancelled || (result == wcx::E_BAD_DATA && !InRange(container, dir.ImageOffset, dir.BytesInRes)),
            "an image within the file did not extract");
    return;
  }
  Require(written.has_value(), "a successful extraction wrote no file");
  Require(*written == ExpectedExtract(container, dir, type), "an extracted file does not hold the image");
  if (reporting) Require(ReportedSince(callsBefore) == dir.BytesInRes, "the reported sizes do not add up to the image");
}

// A test writes nothing; it passes only an image that lies whole in the file and that the
// check, given all of it at once, finds sound.
void CheckTest(const Bytes& container, const IconDirEntry& dir, int result, size_t callsBefore, bool faulted,
               bool untouched) {
  Require(result == wcx::E_SUCCESS || result == wcx::E_BAD_DATA || result == wcx::E_EABORTED,
          "testing gave a code outside its set");
  Require(untouched, "testing wrote something");
  bool cancelled = CancelledSince(callsBefore);
  Require(cancelled == (result == wcx::E_EABORTED), "cancelling and E_EABORTED do not go together");
  if (faulted || cancelled) return;
  Require((result == wcx::E_SUCCESS) == IsSoundImage(container, dir), "the test's verdict is not the check's");
}

// An entry of the png folder extracted (or tested): a PNG image as at the root, its bytes
// when they are in the file and the check's verdict when tested; a DIB image that the
// check calls damaged gives E_BAD_DATA, a sound one a sound PNG file within its listed
// size or E_BAD_DATA (no pixels to convert). A failure leaves no file.
void CheckPngEntry(const Bytes& container, const IconDirEntry& dir, const Listed& listed, const fs::path& target,
                   int operation, int result, size_t callsBefore, bool reporting, bool faulted) {
  Require(listed.NameEnd == ".png", "a png folder entry is no .png file");
  Require(result == wcx::E_SUCCESS || result == wcx::E_BAD_DATA || result == wcx::E_EABORTED ||
              result == wcx::E_EREAD || result == wcx::E_EWRITE || result == wcx::E_ECREATE,
          "a png folder entry gave a code outside its set");
  std::optional<Bytes> written = ReadIfThere(target);
  bool extracted = operation == wcx::PK_EXTRACT && result == wcx::E_SUCCESS;
  Require(extracted == written.has_value(), "a png folder entry left a file without success, or none with it");
  bool cancelled = CancelledSince(callsBefore);
  Require(cancelled == (result == wcx::E_EABORTED), "cancelling and E_EABORTED do not go together");
  if (faulted || cancelled) return;
  Bytes data = Slice(container, dir.ImageOffset, dir.BytesInRes);
  bool whole = InRange(container, dir.ImageOffset, dir.BytesInRes);
  bool sound = IsSoundImage(container, dir);
  bool png = StartsAsPng(container.data() + dir.ImageOffset);
  Require(result == wcx::E_SUCCESS || result == wcx::E_BAD_DATA, "a png folder entry failed without a fault");
  if (png && operation == wcx::PK_EXTRACT) {
    Require((result == wcx::E_SUCCESS) == whole, "a PNG image in the file did not extract");
  } else if (!sound || png) {
    Require((result == wcx::E_SUCCESS) == sound, "a png file's verdict is not the check's");
  }
  if (!written) return;
  Require(written->size() <= listed.UnpSize, "a png file is larger than listed");
  if (reporting) {
    Require(ReportedSince(callsBefore) == written->size(), "the reported sizes do not add up to the png file");
  }
  if (png) {
    Require(*written == data, "a PNG image's png file is not its bytes");
  } else {
    Require(CheckImage(written->data(), written->size(), uint32_t(written->size())) == ImageFault::None,
            "a converted image is no sound PNG file");
  }
}

template <class CharT>
wcx::Handle Open(const fs::path& path, int32_t& openResult) {
  if constexpr (sizeof(CharT) == 1) {
    std::string name = test::NarrowPath(path);
    wcx::tOpenArchiveData data{};
    data.ArcName = name.data();
    data.OpenMode = wcx::PK_OM_EXTRACT;
    data.OpenResult = -1;
    wcx::Handle handle = OpenArchive(&data);
    openResult = data.OpenResult;
    return handle;
  } else {
    test::WideString name = test::WidePath(path);
    wcx::tOpenArchiveDataW data{};
    data.ArcName = name.data();
    data.OpenMode = wcx::PK_OM_LIST;
    data.OpenResult = -1;
    wcx::Handle handle = OpenArchiveW(&data);
    openResult = data.OpenResult;
    return handle;
  }
}

bool CanHandle(uint8_t options, const fs::path& path) {
  int answer;
  if (options & kWide) {
    test::WideString name = test::WidePath(path);
    answer = CanYouHandleThisFileW(name.data());
  } else {
    std::string name = test::NarrowPath(path);
    answer = CanYouHandleThisFile(name.data());
  }
  Require(answer == 0 || answer == 1, "CanYouHandleThisFile is not exactly 0 or 1");
  return answer == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  InputReader input(data, size);
  uint8_t options = input.Byte();
  uint8_t destination = input.Byte();
  uint8_t cancel = input.Byte();
  uint8_t fault = input.Byte();
  Bytes container = input.Rest();
  // Animated cursors have a target of their own.
  if (IsAnimatedCursor(container)) return 0;

  const fs::path& folder = FreshScratch();
  fs::path path = folder / fs::u8path(ContainerName(options));
  test::WriteBytes(path, container);
  ContainerType type = TypeOf(container);
  int expected = ExpectedOpenResult(container);
  Require(CanHandle(options, path) == (type != ContainerType::None), "CanYouHandleThisFile disagrees with the header");
  CheckCatalogueInMemory(container, type, expected);

  InstallProgress(cancel);
  ArmFault(fault);
  int32_t openResult;
  wcx::Handle handle = (options & kWide) ? Open<WideChar>(path, openResult) : Open<char>(path, openResult);
  bool openFaulted = FaultsSoFar() > 0;
  Require(openFaulted || openResult == expected, "OpenArchive's result does not fit the bytes");
  Require((handle != nullptr) == (openResult == wcx::E_SUCCESS), "OpenArchive's handle does not fit its result");
  Require(openResult != wcx::E_SUCCESS || expected == wcx::E_SUCCESS, "OpenArchive opened a damaged container");
  Require(openResult == wcx::E_SUCCESS || openResult == wcx::E_BAD_DATA || openResult == wcx::E_UNKNOWN_FORMAT ||
              openResult == wcx::E_EOPEN,
          "OpenArchive gave a code outside its set");

  if (handle != nullptr) {
    size_t count = LoadLe16(container.data() + 4);
    if (options & kEarlyProcess) {
      fs::path early = folder / "early";
      int result = Process(options, handle, wcx::PK_EXTRACT, folder, "early");
      Require(result != wcx::E_SUCCESS && !fs::exists(early), "ProcessFile extracted before any ReadHeader");
    }
    size_t listed = 0;
    while (listed < count) {
      std::optional<Listed> header = NextHeader(options, handle);
      Require(header.has_value(), "ReadHeader handed out fewer entries than the container holds");
      IconDirEntry dir = DirEntryOf(container, listed);
      CheckListed(container, type, dir, *header);
      bool extract = listed < kMostExtracted && !((options & kSkipOdd) && listed % 2 == 1);
      int operation =
          extract ? (listed % 3 == 2 ? 3 : wcx::PK_EXTRACT) : (listed % 4 == 1 ? wcx::PK_TEST : wcx::PK_SKIP);
      bool ontoContainer = extract && listed == 0 && (destination & kOntoContainer);
      bool missingFolder = extract && listed == 1 && (destination & kMissingFolder);
      fs::path into = missingFolder ? folder / "missing" : folder;
      std::string name = ontoContainer ? path.filename().string() : "x" + std::to_string(listed);
      fs::path target = into / name;
      if ((destination & kOverwrite) && !ontoContainer && !missingFolder) test::WriteBytes(target, {'o', 'l', 'd'});
      size_t callsBefore = ProgressCalls();
      unsigned faultsBefore = FaultsSoFar();
      int result = Process(options, handle, operation, into, name);
      if (ontoContainer || missingFolder) {
        Require(result != wcx::E_SUCCESS && ProgressCalls() == callsBefore && !(missingFolder && fs::exists(into)),
                "an extraction that cannot create its file did something");
        Require(FaultsSoFar() > faultsBefore || result == wcx::E_ECREATE,
                "a file that cannot be made is not E_ECREATE");
        Require(test::ReadBytes(path) == container, "extracting onto the container changed it");
      } else if (extract) {
        CheckExtraction(container, type, dir, target,
                        (destination & kOverwrite) ? Bytes{'o', 'l', 'd'} : std::optional<Bytes>(), result, callsBefore,
                        cancel != 255, FaultsSoFar() > faultsBefore);
      } else {
        bool untouched =
            ReadIfThere(target) == ((destination & kOverwrite) ? Bytes{'o', 'l', 'd'} : std::optional<Bytes>());
        if (operation == wcx::PK_TEST) {
          CheckTest(container, dir, result, callsBefore, FaultsSoFar() > faultsBefore, untouched);
        } else {
          Require(result == wcx::E_SUCCESS && untouched && ProgressCalls() == callsBefore,
                  "skipping did more than nothing");
        }
      }
      ++listed;
    }
    // Then each image again in the png folder, every other one tested.
    for (size_t image = 0; image < count; ++image) {
      std::optional<Listed> header = NextHeader(options, handle);
      Require(header.has_value(), "the png folder ends before its last image");
      if (image >= kMostExtracted) continue;
      std::string name = "p" + std::to_string(image);
      int operation = image % 2 == 0 ? wcx::PK_EXTRACT : wcx::PK_TEST;
      size_t callsBefore = ProgressCalls();
      unsigned faultsBefore = FaultsSoFar();
      int result = Process(options, handle, operation, folder, name);
      CheckPngEntry(container, DirEntryOf(container, image), *header, folder / name, operation, result, callsBefore,
                    cancel != 255, FaultsSoFar() > faultsBefore);
    }
    Require(!NextHeader(options, handle), "ReadHeader went on after the end");
    Require(CloseArchive(handle) == wcx::E_SUCCESS, "CloseArchive failed");
    Require(!NextHeader(options, handle), "ReadHeader handed out an entry after CloseArchive");
    Require(CloseArchive(handle) == wcx::E_ECLOSE, "a closed handle closed again");
  }
  FaultReport report = DisarmFault();
  Require(test::ReadBytes(path) == container, "listing or extracting changed the container");
  RequireCleanAfterCall(folder, report);
  return 0;
}
