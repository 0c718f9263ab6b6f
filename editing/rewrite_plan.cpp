#include "editing/rewrite_plan.h"

#include <algorithm>
#include <utility>

namespace zeb {

void PlanBuilder::Write(const uint8_t* bytes, size_t size) { std::copy(bytes, bytes + size, WriteSpace(size)); }

uint8_t* PlanBuilder::WriteSpace(size_t size) {
  size_t start = plan_.Bytes.size();
  plan_.Bytes.resize(start + size);
  if (!plan_.Pieces.empty() && plan_.Pieces.back().Source == Piece::From::Plan)
    plan_.Pieces.back().Size += uint32_t(size);
  else
    plan_.Pieces.push_back({Piece::From::Plan, uint32_t(start), uint32_t(size)});
  size_ += size;
  return plan_.Bytes.data() + start;
}

void PlanBuilder::Add(const Piece& piece) {
  plan_.Pieces.push_back(piece);
  size_ += piece.Size;
}

RewritePlan PlanBuilder::Take() {
  plan_.Size = uint32_t(size_);
  return std::move(plan_);
}

}  // namespace zeb
