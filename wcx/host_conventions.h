// What the hosts expect beyond the records: the size of their name fields, the form of
// their progress callbacks for each kind of text, and their quirks.
#pragma once

#include <cstddef>

#include "wcx/wcx_interface.h"

namespace zeb::wcx {

template <class CharT>
struct HostText;

template <>
struct HostText<char> {
  using ProgressProc = tProcessDataProc;
  static constexpr size_t kNameCapacity = 260;
};

template <>
struct HostText<WideChar> {
  using ProgressProc = tProcessDataProcW;
  static constexpr size_t kNameCapacity = 1024;
};

template <class CharT>
using ProgressProcOf = typename HostText<CharT>::ProgressProc;

#ifdef _WIN32
inline constexpr bool kDeletionReportsTotalPercent = false;
#else
// Double Commander, the host here, divides by zero on any byte count a deletion reports,
// 0 included, and its exception skips our clean-up: a deletion reports only how much of
// all the images it has passed, as a total percentage.
inline constexpr bool kDeletionReportsTotalPercent = true;
#endif

}  // namespace zeb::wcx
