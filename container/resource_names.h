// The names under which the groups of an executable or a library are listed, with BASE
// the container's name without its extension and <g> the group's label: BASE_<g>.ico,
// .cur or .ani, and a group's single images under "images" S "icon <g>" S (or
// "cursor <g>") as BASE_<g> with the suffix of FormatEntrySuffix.
//
// A label is the group's decimal ID or its name, with the characters that file names on
// this system do not take, control characters and lone surrogates made '_'. When one
// name of a kind has several languages, each of its groups gets "-" and its language in
// decimal; a label that still matches an earlier one of its kind, case aside, gets "~2",
// "~3", and so on. Case is folded in ASCII only, alike in narrow and wide text: resource
// compilers store names in capitals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "container/entry_name.h"
#include "container/resource_groups.h"

namespace zeb {

template <class CharT>
struct GroupNames {
  std::basic_string<CharT> Stem;       // BASE_<g>, to which the extension is added
  std::basic_string<CharT> ImageStem;  // the images' folders and BASE_<g>; empty for animated resources
};

// ".ico", ".cur" or ".ani".
std::string_view GroupExtension(GroupKind kind);

// One name pair per group, in the groups' order. The labels are made in the host's text:
// narrow text that lacks a character of a name has '_' for it.
template <class CharT>
std::vector<GroupNames<CharT>> NameGroups(const std::vector<ResourceGroup>& groups, TextView<CharT> base);

}  // namespace zeb
