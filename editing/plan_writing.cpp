#include "editing/plan_writing.h"

#include "container/copy_outcome.h"
#include "io/byte_source.h"
#include "io/positioned_io.h"
#include "platform/unique_file.h"

namespace zeb {

namespace {

// The packed files' data is read again now; a file that changed since it was examined
// fails here. The file of the piece before stays open, since a file's images mostly
// stay together.
class PackedFiles {
 public:
  explicit PackedFiles(const std::vector<PackedSource>& sources) : sources_(sources) {}
  platform::FileHandle Open(uint32_t index) {
    if (open_ != index) {
      file_ = platform::UniqueFile(platform::OpenForReading(*sources_[index].Path));
      open_ = file_ ? index : kNone;
    }
    return file_.Get();
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  const std::vector<PackedSource>& sources_;
  uint32_t open_ = kNone;
  platform::UniqueFile file_;
};

// A packed file that does not give what it gave when it was examined cannot be packed.
Outcome PackedOutcome(CopyResult copied) {
  bool readShort = copied == CopyResult::SourceEnded || copied == CopyResult::ReadFailed;
  return readShort ? Outcome::PackedFileUnreadable : OutcomeOf(copied);
}

Outcome WritePacked(const Piece& piece, uint32_t at, const PackedSource& packed, platform::FileHandle source,
                    platform::FileHandle target, CopySink sink) {
  if (source == nullptr) return Outcome::PackedFileUnreadable;
  if (piece.Source == Piece::From::Bitmap) {
    std::optional<uint64_t> size = platform::SizeOf(source);
    std::optional<std::vector<uint8_t>> dib =
        size ? MakeIconDib(*packed.Bitmap, ByteSource::OfFile(source, *size)) : std::nullopt;
    if (!dib) return Outcome::PackedFileUnreadable;
    return PackedOutcome(WriteChunks(target, at, dib->data(), uint32_t(dib->size()), sink));
  }
  CopyResult copied = CopyRange(source, target, piece.Offset, at, piece.Size, sink);
  if (piece.Source == Piece::From::PackedFile && copied == CopyResult::Copied &&
      platform::SizeOf(source) != uint64_t(piece.Size))
    return Outcome::PackedFileUnreadable;
  return PackedOutcome(copied);
}

}  // namespace

Outcome WritePlan(const RewritePlan& plan, platform::FileHandle container, const std::vector<PackedSource>& packed,
                  platform::FileHandle target, PieceSink sink) {
  PackedFiles files(packed);
  uint32_t at = 0;
  for (const Piece& piece : plan.Pieces) {
    auto heard = [&](uint32_t bytes) { return sink(piece, bytes); };
    CopySink chunks;
    if (sink) chunks = heard;
    Outcome written = Outcome::Done;
    switch (piece.Source) {
      case Piece::From::Plan:
        if (!WriteAt(target, plan.Bytes.data() + piece.Offset, at, piece.Size)) written = Outcome::WriteShort;
        break;
      case Piece::From::Container:
        written = OutcomeOf(CopyRange(container, target, piece.Offset, at, piece.Size, chunks));
        break;
      case Piece::From::Packed:
      case Piece::From::PackedFile:
      case Piece::From::Bitmap:
        written = WritePacked(piece, at, packed[piece.Packed], files.Open(piece.Packed), target, chunks);
        break;
    }
    if (written != Outcome::Done) return written;
    at += piece.Size;
  }
  return Outcome::Done;
}

}  // namespace zeb
