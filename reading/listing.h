// Opening, listing and closing a container, and recognising one by its content.
#pragma once

#include <memory>

#include "container/outcome.h"
#include "reading/archive_state.h"

namespace zeb {

// Opens the container and builds the catalogue of the text's kind into a new state,
// with what `options` ask the listing to show.
template <class CharT>
Outcome OpenContainer(const CharT* path, const ListingOptions& options, std::unique_ptr<ArchiveState>& opened);

// Hands out the state's next entry from the catalogue of the record's kind: Done or
// NoMoreEntries. One call at a time per state.
template <class CharT, class Record>
Outcome ReadNextHeader(ArchiveState& state, Record& record);

template <class CharT>
bool CanHandleFile(const CharT* path);

}  // namespace zeb
