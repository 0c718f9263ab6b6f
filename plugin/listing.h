// Opening, listing and closing a container, and recognising one by its content.
#pragma once

#include <cstdint>

#include "plugin/archive_state.h"

namespace zeb {

// Opens the container and builds the catalogue of the text's kind; the result code goes
// to `openResult`. Returns the open file as the host's handle, or nullptr.
template <class CharT>
wcx::Handle OpenContainer(const CharT* path, int32_t& openResult);

// Hands out the next entry of the catalogue of the record's kind.
template <class CharT, class Record>
int ReadNextHeader(Record& record);

int CloseContainer(wcx::Handle handle);

template <class CharT>
bool CanHandleFile(const CharT* path);

}  // namespace zeb
