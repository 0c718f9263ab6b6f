// Matching entry names against the host's delete list. Case is ignored for the ASCII
// letters only, as the host compares names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zeb {

template <class CharT>
bool EqualNoCase(std::basic_string_view<CharT> a, std::basic_string_view<CharT> b);

// Negative, 0 or positive as a sorts before, equal to or after b, ignoring ASCII case;
// an absent text sorts after every other.
template <class CharT>
int CompareNoCase(const CharT* a, const CharT* b);

// Where the path's last '.' stands (searched down to the second character, across folder
// separators too), or none; none as well for an empty path or one over 2049 characters.
template <class CharT>
std::optional<size_t> ExtensionPart(std::basic_string_view<CharT> path);

// Turns forward slashes into the folder separator.
template <class CharT>
void NormalizeSlashes(std::basic_string<CharT>& text);

// The first list name that matches the entry name: the same name, "*.*", or a prefix
// followed by "*.*". None when no name matches.
template <class CharT>
std::optional<std::basic_string_view<CharT>> MatchesDeleteList(std::basic_string_view<CharT> entryName,
                                                               const CharT* deleteList);

}  // namespace zeb
