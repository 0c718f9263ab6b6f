#include "container/dib_png.h"

#include <algorithm>

#include "container/png_writer.h"

namespace zeb {

namespace {

// Pixels converted at a time: a row is passed on in runs of at most this many.
constexpr uint32_t kRunPixels = 4096;

}  // namespace

uint64_t DibPngSizeBound(const uint8_t (&head)[kImageHeadBytes]) {
  std::optional<DibSides> sides = DibPixelSides(head, sizeof head);
  return sides ? StoredPngSize(sides->Width, sides->Height) : 0;
}

DibPng::DibPng() = default;
DibPng::~DibPng() = default;

DibPixelsFault DibPng::Open(const ByteSource& source, uint64_t offset, uint32_t size) {
  DibPixelsFault fault = pixels_.Open(source, offset, size);
  if (fault != DibPixelsFault::None) return fault;
  writer_ = std::make_unique<PngWriter>(pixels_.Width(), pixels_.Height());
  run_.resize(size_t(std::min(pixels_.Width(), kRunPixels)) * 4);
  return DibPixelsFault::None;
}

DibPng::Step DibPng::Next(const uint8_t*& bytes, size_t& count) {
  // The writer holds the signature and IHDR from the start: they are the first piece.
  if (handedOut_) writer_->ClearOutput();
  handedOut_ = true;
  // Then a segment's chunk at a time.
  while (writer_->Output().empty() && !finished_) {
    if (nextRow_ == pixels_.Height()) {
      writer_->Finish();
      finished_ = true;
      break;
    }
    if (!pixels_.ReadRow(nextRow_)) return Step::ReadFailed;
    writer_->BeginRow();
    for (uint32_t x = 0; x < pixels_.Width();) {
      uint32_t n = std::min(pixels_.Width() - x, kRunPixels);
      pixels_.Pixels(x, n, run_.data());
      writer_->AddPixels(run_.data(), n);
      x += n;
    }
    ++nextRow_;
  }
  if (writer_->Output().empty()) return Step::End;
  bytes = writer_->Output().data();
  count = writer_->Output().size();
  return Step::Piece;
}

}  // namespace zeb
