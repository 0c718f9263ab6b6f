#include "plugin/archive_state.h"

namespace zeb {

ArchiveState TheArchive;

}  // namespace zeb
