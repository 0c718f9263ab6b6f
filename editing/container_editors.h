// The formats of container as editing knows them, for the kinds of the reading table
// (container/container_format.h): how a rewrite reads the old file, and which planners
// rewrite it. Every format that table calls editable has its row here; a format that is
// only read has none, and its containers are not edited.
#pragma once

#include <vector>

#include "container/icon_format.h"
#include "container/outcome.h"
#include "editing/rewrite_inputs.h"
#include "editing/rewrite_plan.h"

namespace zeb {

template <class CharT>
struct ContainerEditor {
  struct Kind {
    ContainerType Type = ContainerType::None;
    char Extension[4] = {};  // that names a new container of the kind, as "ICO"
  };
  Kind Kinds[2];  // the kinds it edits, None after the last
  // Reads the old file, open in `old`, of `kind` and with its head read, for a rewrite:
  // Done, NotAContainer or CatalogueUnreadable.
  Outcome (*Read)(const uint8_t (&head)[kContainerHeadBytes], ContainerType kind, TextView<CharT> nameBase,
                  EditedContainer<CharT>& old);
  // Plan the container without its deleted entries (one flag per entry), and with the
  // listed files packed into it, saying which files went in whole (one flag per file).
  Outcome (*PlanDeletion)(const EditedContainer<CharT>& old, const std::vector<bool>& deleted, RewritePlan& plan);
  Outcome (*PlanPacking)(const EditedContainer<CharT>& old, const std::vector<ListedFile<CharT>>& files,
                         RewritePlan& plan, std::vector<bool>& taken);
};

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
