// A row of the editing table (container_editors.h): how a format's containers are edited.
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
  // Plans the container without its deleted entries (one flag per entry): Done, or why
  // there is no such container (TooLarge, ImageMissing, NoFramesLeft).
  Outcome (*PlanDeletion)(const EditedContainer<CharT>& old, const std::vector<bool>& deleted, RewritePlan& plan);
  // Plans it with the listed files packed into it, and tells the files that went in
  // whole, which a move deletes (one flag per file): Done, NoFiles when none went in,
  // TooManyImages, TooLarge or ImageMissing.
  Outcome (*PlanPacking)(const EditedContainer<CharT>& old, const std::vector<ListedFile<CharT>>& files,
                         RewritePlan& plan, std::vector<bool>& taken);
};

}  // namespace zeb
