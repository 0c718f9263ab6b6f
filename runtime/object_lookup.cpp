// Walks the loaded objects with dl_iterate_phdr, which every glibc has, rather than
// asking _dl_find_object, which glibc has only from 2.35 on.
#include <link.h>
#include <unistd.h>

#include "runtime/object_lookup.h"

namespace zeb::platform {
namespace {

struct Search {
  uintptr_t Address;
  uintptr_t PageSize;
  LoadedObject* Found;
};

int Visit(dl_phdr_info* info, size_t, void* data) {
  Search& search = *static_cast<Search*>(data);
  uintptr_t start = UINTPTR_MAX, end = 0, ehFrame = 0;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type == PT_LOAD) {
      // As the loader keeps it: from the first segment's page to the last segment's end.
      uintptr_t from = info->dlpi_addr + (header.p_vaddr & ~(search.PageSize - 1));
      uintptr_t to = info->dlpi_addr + header.p_vaddr + header.p_memsz;
      if (from < start) start = from;
      if (to > end) end = to;
    } else if (header.p_type == PT_GNU_EH_FRAME) {
      ehFrame = info->dlpi_addr + header.p_vaddr;
    }
  }
  if (search.Address < start || search.Address >= end) return 0;
  *search.Found = {start, end, ehFrame};
  return 1;
}

}  // namespace

bool FindLoadedObject(const void* address, LoadedObject& object) {
  Search search{reinterpret_cast<uintptr_t>(address), static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)), &object};
  return dl_iterate_phdr(Visit, &search) != 0;
}

}  // namespace zeb::platform
