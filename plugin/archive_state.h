// What the entry points share between calls: the one open container's catalogue, the
// read position, the host's callbacks and the container's times.
#pragma once

#include <cstdint>

#include "container/catalog.h"
#include "platform/file.h"
#include "plugin/wcx_interface.h"

namespace zeb {

struct ArchiveState {
  Catalog<char> NarrowCatalog;              // built by OpenArchive
  Catalog<platform::WideChar> WideCatalog;  // built by OpenArchiveW
  uint32_t ReadIndex = 0;                   // the entry the next ReadHeader hands out
  wcx::tProcessDataProc ProgressProc = nullptr;
  wcx::tProcessDataProcW ProgressProcW = nullptr;
  platform::FileTimes Times;  // of the container, read when it was opened
  uint32_t DosDateTime = 0;   // its last-write time in the host's FileTime form
};

extern ArchiveState TheArchive;

// What differs between the narrow and the wide form of an entry point.
template <class CharT>
struct HostText;

template <>
struct HostText<char> {
  using ProgressProc = wcx::tProcessDataProc;
  static constexpr size_t kNameCapacity = 260;
  static Catalog<char>& CatalogOf(ArchiveState& state) { return state.NarrowCatalog; }
  static ProgressProc ProgressOf(const ArchiveState& state) { return state.ProgressProc; }
};

template <>
struct HostText<platform::WideChar> {
  using ProgressProc = wcx::tProcessDataProcW;
  static constexpr size_t kNameCapacity = 1024;
  static Catalog<platform::WideChar>& CatalogOf(ArchiveState& state) { return state.WideCatalog; }
  static ProgressProc ProgressOf(const ArchiveState& state) { return state.ProgressProcW; }
};

}  // namespace zeb
