// The catalogue of a program or library: one entry per icon group, cursor group and
// animated resource, each a whole file, then every image of each icon and cursor group.
#pragma once

#include "container/catalog.h"
#include "container/outcome.h"

namespace zeb {

// Builds the open file's catalogue: Done, NotAContainer, NothingInside (a sound file
// that holds no icons, cursors or animations) or CatalogueUnreadable. On failure `out` is
// left as it was. Exhausted memory reaches the caller as std::bad_alloc.
template <class CharT>
Outcome ReadProgramCatalog(platform::FileHandle file, TextView<CharT> nameBase, Catalog<CharT>& out);

}  // namespace zeb
