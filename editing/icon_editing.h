// How icon and cursor files are edited: their row of the editing table.
#pragma once

#include "editing/container_editor.h"

namespace zeb {

template <class CharT>
const ContainerEditor<CharT>& IconEditor();

}  // namespace zeb
