// The catalogue of an animated cursor: one entry per frame, stored whole.
#pragma once

#include "container/ani_layout.h"
#include "container/catalog.h"
#include "container/outcome.h"

namespace zeb {

// Reads the open file's layout into `layout` and builds its catalogue into `out`, with
// whether the system loads the file: Done, NotAContainer or CatalogueUnreadable. On
// failure both are left as they were.
template <class CharT>
Outcome ReadAniCatalog(platform::FileHandle file, TextView<CharT> nameBase, Catalog<CharT>& out, AniLayout& layout);

}  // namespace zeb
