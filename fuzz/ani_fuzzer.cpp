// Animated cursors made of arbitrary chunks: opened, listed and extracted, a frame or
// every frame deleted, or a file packed in, through the narrow or the wide entry points.
// What the plug-in lists and writes is held against what the chunk reader makes of the
// bytes; a failed edit must leave the file as it was.
//
// Input: options, cancel choice, fault choice, which frame, the packed file's length
// (two bytes) and bytes, the RIFF size (four bytes), then the chunks after "ACON".
#include "container/ani_loading.h"
#include "editing/candidate_image.h"
#include "exports/exports.h"
#include "fuzz/harness.h"
#include "tests/plugin_driver.h"

namespace {

using namespace zeb;
using namespace zeb::fuzz;

enum Option : uint8_t {
  kWide = 1,
  kOperation = 2 | 4,  // list and extract, delete the picked frame, delete all, pack
};

std::optional<AniLayout> Model(const Bytes& file, AniReadOutcome& outcome) {
  AniLayout layout;
  outcome = ReadAniLayout(ByteSource::OfMemory(file.data(), file.size()), layout);
  if (outcome != AniReadOutcome::Read) return std::nullopt;
  return layout;
}

std::vector<Bytes> FramesOf(const Bytes& file, const AniLayout& layout) {
  std::vector<Bytes> frames;
  for (const AniFrame& f : layout.Frames) frames.push_back(Slice(file, f.Data.Offset, f.Data.Size));
  return frames;
}

// A rewritten file reads back with exactly these frames (an odd one evened), its header
// counting them, and the system loads it as it reads.
void RequireFrames(const Bytes& file, const std::vector<Bytes>& frames) {
  AniReadOutcome outcome;
  std::optional<AniLayout> layout = Model(file, outcome);
  Require(layout.has_value(), "a rewritten animated cursor does not read");
  Require(LoadLe32(file.data() + 4) == file.size() - 8, "a rewritten RIFF size is wrong");
  Require(FramesOf(file, *layout) == test::Evened(frames), "a rewritten animated cursor holds other frames");
  AniLoading loading = JudgeAniLoading(*layout);
  Require(loading.Fault == AniLoadFault::None && loading.Warnings.empty(),
          "the system would not load a rewritten animated cursor as it reads");
  Require(layout->Header.Frames == frames.size(), "a rewritten header miscounts the frames");
  Require(layout->Header.Steps == (layout->HasSequence ? layout->Sequence.size() : frames.size()),
          "a rewritten header miscounts the steps");
}

// The frame packing makes of the file, none when it passes the file over: an icon or
// cursor file whole, a PNG or BMP file as the one-image file of `kind` that holds it.
std::optional<Bytes> FrameOf(const Bytes& file, ContainerType kind) {
  ByteSource bytes = ByteSource::OfMemory(file.data(), file.size());
  ContainerType type = ContainerType::None;
  std::optional<std::vector<CandidateImage>> images = ReadCandidateImages(bytes, &type);
  if (!images) return std::nullopt;
  if (type != ContainerType::None) return file;
  const CandidateImage& image = images->front();
  Bytes frame(OneImageHeader::kBytes);
  OneImageHeader::For(kind, EntryIn(image, kind)).Store(frame.data());
  Bytes data = image.Bitmap ? MakeIconDib(*image.Bitmap, bytes).value_or(Bytes()) : file;
  frame.insert(frame.end(), data.begin(), data.end());
  return frame;
}

void Run(uint8_t options, uint8_t cancel, uint8_t fault, uint8_t pick, const Bytes& packed, const Bytes& container) {
  const fs::path& folder = FreshScratch();
  fs::path path = folder / "busy.ani";
  test::WriteBytes(path, container);
  test::TextKind kind = (options & kWide) ? test::TextKind::Wide : test::TextKind::Narrow;
  AniReadOutcome outcome;
  std::optional<AniLayout> layout = Model(container, outcome);
  std::vector<Bytes> frames = layout ? FramesOf(container, *layout) : std::vector<Bytes>();

  int operation = (options & kOperation) >> 1;
  int result;
  InstallProgress(cancel);
  if (operation == 0) {
    ArmFault(fault);
    {
      test::OpenedArchive archive(path, kind);
      bool faulted = FaultsSoFar() > 0;
      int expected = layout ? 0 : outcome == AniReadOutcome::Damaged ? wcx::E_BAD_DATA : wcx::E_UNKNOWN_FORMAT;
      Require(faulted || archive.OpenResult() == expected, "OpenArchive's result does not fit the chunks");
      size_t listed = 0;
      while (std::optional<test::Header> header = archive.IsOpen() ? archive.Next() : std::nullopt) {
        Require(listed < frames.size(), "more entries than frames");
        Require(header->PackSize == frames[listed].size() && header->UnpSize == frames[listed].size(),
                "an entry's sizes are not its frame's");
        fs::path out = folder / "frame";
        unsigned faultsBefore = FaultsSoFar();
        size_t callsBefore = ProgressCalls();
        if (archive.Process(wcx::PK_EXTRACT, out) == wcx::E_SUCCESS) {
          Require(test::ReadBytes(out) == frames[listed], "an extracted frame is not the frame");
        } else {
          Require(FaultsSoFar() > faultsBefore || CancelledSince(callsBefore) || !fs::exists(out),
                  "a frame did not extract");
        }
        fs::remove(out);
        ++listed;
      }
      Require(!archive.IsOpen() || FaultsSoFar() > 0 || listed == frames.size(), "fewer entries than frames");
    }
    FaultReport report = DisarmFault();
    Require(test::ReadBytes(path) == container, "listing changed the file");
    RequireCleanAfterCall(folder, report);
    return;
  }

  std::vector<std::string> names;
  if (operation == 1 || operation == 2) {
    InstallProgress(255);
    std::vector<test::Header> entries = test::ListEntries(path, kind).value_or(std::vector<test::Header>());
    InstallProgress(cancel);
    size_t picked = entries.empty() ? 0 : pick % entries.size();
    names.push_back(operation == 2 ? "*.*" : entries.empty() ? "none" : entries[picked].Name);
    ArmFault(fault);
    result = test::DeleteCall(path, names, kind)();
    FaultReport report = DisarmFault();
    Bytes after = test::ReadBytes(path);
    size_t count = frames.size();
    RequireCleanAfterCall(folder, report);
    Require(result == wcx::E_SUCCESS || result == wcx::E_UNKNOWN_FORMAT || result == wcx::E_EOPEN ||
                result == wcx::E_ECREATE || result == wcx::E_EREAD || result == wcx::E_EWRITE ||
                result == wcx::E_EABORTED || result == wcx::E_NOT_SUPPORTED || result == wcx::E_BAD_DATA,
            "DeleteFiles gave a code outside its set");
    if (result != wcx::E_SUCCESS || after == container) {
      Require(after == container, "a failed deletion changed the file");
    } else {
      Require(operation == 1 && !entries.empty(), "a deletion of everything changed the file");
      frames.erase(frames.begin() + long(picked));
      RequireFrames(after, frames);
    }
    if (report.Injected || result == wcx::E_EABORTED) return;
    if (!layout) {
      Require(result != wcx::E_SUCCESS, "a file that does not read was edited");
    } else if (operation == 2) {
      Require(result == (count == 0 ? wcx::E_SUCCESS : wcx::E_NOT_SUPPORTED), "deleting every frame was not refused");
    } else {
      bool stepLeft = entries.empty() || test::StepLeftWithout(*layout, uint32_t(picked));
      Require(result == (stepLeft ? wcx::E_SUCCESS : wcx::E_NOT_SUPPORTED), "a sound deletion failed");
    }
    return;
  }

  ContainerType frameKind = layout && !layout->Frames.empty() && layout->Frames[0].Type == ContainerType::Icon
                                ? ContainerType::Icon
                                : ContainerType::Cursor;
  std::optional<Bytes> frame = FrameOf(packed, frameKind);
  test::WriteBytes(folder / "add.cur", packed);
  ArmFault(fault);
  result = test::PackCall(path, folder, {"add.cur"}, wcx::PK_PACK_SAVE_PATHS, kind)();
  FaultReport report = DisarmFault();
  Bytes after = test::ReadBytes(path);
  RequireCleanAfterCall(folder, report);
  if (result != wcx::E_SUCCESS) {
    Require(after == container, "a failed packing changed the file");
  } else {
    Require(frame.has_value(), "a file that packing passes over became a frame");
    frames.push_back(*frame);
    RequireFrames(after, frames);
  }
  if (report.Injected || result == wcx::E_EABORTED) return;
  Require(result == (!layout ? (outcome == AniReadOutcome::Damaged ? wcx::E_BAD_DATA : wcx::E_UNKNOWN_FORMAT)
                     : frame ? wcx::E_SUCCESS
                             : wcx::E_NO_FILES),
          "PackFiles' result does not fit the chunks and the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  InputReader input(data, size);
  uint8_t options = input.Byte();
  uint8_t cancel = input.Byte();
  uint8_t fault = input.Byte();
  uint8_t pick = input.Byte();
  Bytes packed = input.Take(input.Le16());
  Bytes container = {'R', 'I', 'F', 'F'};
  for (uint8_t byte : input.Take(4)) container.push_back(byte);
  container.resize(8);
  for (char c : {'A', 'C', 'O', 'N'}) container.push_back(uint8_t(c));
  for (uint8_t byte : input.Rest()) container.push_back(byte);
  Run(options, cancel, fault, pick, packed, container);
  return 0;
}
