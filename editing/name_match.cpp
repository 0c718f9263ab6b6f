#include "editing/name_match.h"

#include "editing/host_list.h"
#include "platform/file.h"

namespace zeb {

namespace {
template <class CharT>
CharT FoldAscii(CharT c) {
  return c >= CharT('A') && c <= CharT('Z') ? CharT(c - 'A' + 'a') : c;
}
}  // namespace

template <class CharT>
bool EqualNoCase(std::basic_string_view<CharT> a, std::basic_string_view<CharT> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

template <class CharT>
int CompareNoCase(const CharT* a, const CharT* b) {
  if (a == nullptr) return 1;
  if (b == nullptr) return -1;
  for (;; ++a, ++b) {
    auto ca = FoldAscii(*a), cb = FoldAscii(*b);
    if (ca != cb || ca == 0) return ca < cb ? -1 : ca > cb ? 1 : 0;
  }
}

template <class CharT>
std::optional<size_t> ExtensionPart(std::basic_string_view<CharT> path) {
  constexpr size_t kLastSearchable = 2048;
  if (path.empty() || path.size() - 1 > kLastSearchable) return std::nullopt;
  for (size_t i = path.size() - 1; i >= 1; --i) {
    if (path[i] == CharT('.')) return i;
  }
  return std::nullopt;
}

template <class CharT>
void NormalizeSlashes(std::basic_string<CharT>& text) {
  for (CharT& c : text) {
    if (c == CharT('/')) c = CharT(platform::kSeparator);
  }
}

template <class CharT>
std::optional<std::basic_string_view<CharT>> MatchesDeleteList(std::basic_string_view<CharT> entryName,
                                                               const CharT* deleteList) {
  std::basic_string<CharT> entry(entryName);
  NormalizeSlashes(entry);
  std::basic_string_view<CharT> name(entry);
  const CharT wildcard[] = {CharT('*'), CharT('.'), CharT('*'), 0};
  std::optional<std::basic_string_view<CharT>> match;
  ForEachListedName(deleteList, [&](std::basic_string_view<CharT> listed) {
    bool matches = EqualNoCase(listed, name);
    size_t n = listed.size();
    if (!matches && n >= 3 && listed.substr(n - 3) == wildcard) {
      size_t prefix = n - 3;
      matches = prefix == 0 || (name.size() >= prefix && EqualNoCase(name.substr(0, prefix), listed.substr(0, prefix)));
    }
    if (matches) match = listed;
    return !matches;
  });
  return match;
}

template bool EqualNoCase(std::basic_string_view<char>, std::basic_string_view<char>);
template bool EqualNoCase(std::basic_string_view<platform::WideChar>, std::basic_string_view<platform::WideChar>);
template int CompareNoCase(const char*, const char*);
template int CompareNoCase(const platform::WideChar*, const platform::WideChar*);
template std::optional<size_t> ExtensionPart(std::basic_string_view<char>);
template std::optional<size_t> ExtensionPart(std::basic_string_view<platform::WideChar>);
template void NormalizeSlashes(std::basic_string<char>&);
template void NormalizeSlashes(std::basic_string<platform::WideChar>&);
template std::optional<std::basic_string_view<char>> MatchesDeleteList(std::basic_string_view<char>, const char*);
template std::optional<std::basic_string_view<platform::WideChar>> MatchesDeleteList(
    std::basic_string_view<platform::WideChar>, const platform::WideChar*);

}  // namespace zeb
