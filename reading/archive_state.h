// An open container as the host's handle names it: everything the calls between its open
// and its close need. Each handle has one of its own; nothing is shared between them.
// It is fixed once opened but for the read position and the callbacks, which are atomic:
// the host may set a callback on one thread and extract on another.
#pragma once

#include <atomic>
#include <cstdint>

#include "container/catalog.h"
#include "platform/file.h"
#include "platform/unique_file.h"
#include "wcx/host_conventions.h"

namespace zeb {

struct ArchiveState {
  platform::UniqueFile File;
  Catalog<char> NarrowCatalog;              // built by a narrow open
  Catalog<platform::WideChar> WideCatalog;  // built by a wide open
  std::atomic<uint32_t> ReadIndex{0};       // the entry the next ReadHeader hands out
  platform::FileTimes Times;                // of the container, read when it was opened
  uint32_t DosDateTime = 0;                 // its last-write time in the host's FileTime form
  std::atomic<wcx::tProcessDataProc> ProgressProc{nullptr};
  std::atomic<wcx::tProcessDataProcW> ProgressProcW{nullptr};
};

template <class CharT>
Catalog<CharT>& CatalogOf(ArchiveState& state);
template <>
inline Catalog<char>& CatalogOf<char>(ArchiveState& state) {
  return state.NarrowCatalog;
}
template <>
inline Catalog<platform::WideChar>& CatalogOf<platform::WideChar>(ArchiveState& state) {
  return state.WideCatalog;
}

template <class CharT>
std::atomic<wcx::ProgressProcOf<CharT>>& ProgressOf(ArchiveState& state);
template <>
inline std::atomic<wcx::tProcessDataProc>& ProgressOf<char>(ArchiveState& state) {
  return state.ProgressProc;
}
template <>
inline std::atomic<wcx::tProcessDataProcW>& ProgressOf<platform::WideChar>(ArchiveState& state) {
  return state.ProgressProcW;
}

}  // namespace zeb
