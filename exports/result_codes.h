// The host's result code for each outcome, one table per entry point. Nothing else in the
// plug-in chooses a code.
#pragma once

#include <cstddef>

#include "container/outcome.h"

namespace zeb {

struct OutcomeCode {
  Outcome What;
  int Code;
};

// An entry point's codes. An outcome not in its rows is looked up in the table it
// shares codes with, if any, and otherwise gets the fallback.
struct ResultTable {
  const OutcomeCode* Rows;
  size_t RowCount;
  int Otherwise;
  const ResultTable* Shared = nullptr;

  int operator()(Outcome outcome) const;
};

extern const ResultTable kOpenResults;
extern const ResultTable kReadHeaderResults;
extern const ResultTable kProcessFileResults;
extern const ResultTable kCloseResults;
extern const ResultTable kDeleteResults;
extern const ResultTable kPackResults;

}  // namespace zeb
