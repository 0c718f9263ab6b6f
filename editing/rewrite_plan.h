// A rewrite as a plan: what the new file is made of, piece by piece in file order. Each
// format's planner places every byte before anything is written, so that one writer
// (plan_writing.h) carries out every rewrite, with its copies, reports and faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeb {

struct Piece {
  enum class From : uint8_t {
    Plan,        // the plan's own bytes, made anew
    Container,   // a range of the old file
    Packed,      // a range of a packed file
    PackedFile,  // a packed file whole, which must still have the size it was planned with
    Bitmap,      // the icon image made of a packed BMP file
  };
  static constexpr uint32_t kNoEntry = UINT32_MAX;
  From Source = From::Plan;
  uint32_t Offset = 0;  // in the plan's bytes, the old file or the packed file
  uint32_t Size = 0;
  uint32_t Packed = 0;           // the packed file, by its place in the packed list
  uint32_t OldEntry = kNoEntry;  // the old entry whose data this is, if any
};

struct RewritePlan {
  std::vector<uint8_t> Bytes;
  std::vector<Piece> Pieces;
  uint32_t Size = 0;  // of the new file
};

// Puts a plan together in file order. Bytes written one after another make one piece.
class PlanBuilder {
 public:
  void Write(const uint8_t* bytes, size_t size);
  // Writes `size` zero bytes and answers where they start, for the caller to fill before
  // it writes more.
  uint8_t* WriteSpace(size_t size);
  void Add(const Piece& piece);
  // Room for this many more pieces, where the caller knows.
  void Reserve(size_t pieces) { plan_.Pieces.reserve(plan_.Pieces.size() + pieces); }
  // Of the new file so far, which may pass what a plan can hold.
  uint64_t Size() const { return size_; }
  // The plan built, taken once its size is known to fit.
  RewritePlan Take();

 private:
  RewritePlan plan_;
  uint64_t size_ = 0;
};

}  // namespace zeb
