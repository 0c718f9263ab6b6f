// Matching entry names against the host's delete list. Case is ignored for the ASCII
// letters only, as the host compares names.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zeb {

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

// The name as names are compared: ASCII letters in one case, forward slashes turned into
// the folder separator.
template <class CharT>
std::basic_string<CharT> ComparableName(std::basic_string_view<CharT> name);

// The host's delete list, prepared once so that each entry name is matched in time that
// does not grow with the list. An entry matches a listed name that is the same name,
// "*.*", or a prefix followed by "*.*".
template <class CharT>
class DeleteList {
 public:
  explicit DeleteList(const CharT* list);
  bool Matches(std::basic_string_view<CharT> entryName) const;

 private:
  using Text = std::basic_string<CharT>;
  std::unordered_set<Text> Names;     // case-folded
  std::unordered_set<Text> Prefixes;  // case-folded, "*.*" taken off
  std::set<size_t> PrefixLengths;
};

}  // namespace zeb
