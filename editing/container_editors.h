// The formats of container as editing knows them, for the kinds of the reading table
// (container/container_format.h): how a rewrite reads the old file, and which planners
// rewrite it. Every format that table calls editable has its row here; a format that is
// only read has none, and its containers are not edited.
#pragma once

#include "container/outcome.h"
#include "editing/container_editor.h"

namespace zeb {

// The editor of a kind; none for a kind that is only read, or None.
template <class CharT>
const ContainerEditor<CharT>* EditorOf(ContainerType kind);

// Recognises the open old file and reads it for a rewrite with its kind's editor, which
// `editor` is set to: Done, HeadUnreadable, NotAContainer, NotEditable (a kind that is
// only read) or CatalogueUnreadable.
template <class CharT>
Outcome ReadForRewrite(TextView<CharT> nameBase, EditedContainer<CharT>& old, const ContainerEditor<CharT>*& editor);

// The kind of a new container, by the extension of its name; an icon for any other.
template <class CharT>
ContainerType NewContainerKind(const CharT* path);

}  // namespace zeb
