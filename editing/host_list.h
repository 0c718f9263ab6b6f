// The host's lists of names: each name ended by a NUL, the whole ended by an empty name.
#pragma once

#include <cstdint>
#include <string_view>

namespace zeb {

// Calls `visit` with each name in order; stops early when it returns false.
template <class CharT, class Visit>
void ForEachListedName(const CharT* list, Visit visit) {
  if (list == nullptr) return;
  while (*list != 0) {
    std::basic_string_view<CharT> name(list);
    if (!visit(name)) return;
    list += name.size() + 1;
  }
}

// A name whose last character is a folder separator names a folder.
template <class CharT>
bool NamesFolder(std::basic_string_view<CharT> name, char separator) {
  return !name.empty() && name.back() == CharT(separator);
}

// How many of the list's names name files rather than folders.
template <class CharT>
uint32_t CountFileNames(const CharT* list, char separator) {
  uint32_t count = 0;
  ForEachListedName(list, [&](std::basic_string_view<CharT> name) {
    count += !NamesFolder(name, separator);
    return true;
  });
  return count;
}

}  // namespace zeb
