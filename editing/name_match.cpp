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

namespace {
template <class CharT>
std::basic_string<CharT> Folded(std::basic_string_view<CharT> text) {
  std::basic_string<CharT> folded(text);
  for (CharT& c : folded) c = FoldAscii(c);
  return folded;
}
}  // namespace

template <class CharT>
std::basic_string<CharT> ComparableName(std::basic_string_view<CharT> name) {
  std::basic_string<CharT> comparable = Folded(name);
  NormalizeSlashes(comparable);
  return comparable;
}

template <class CharT>
DeleteList<CharT>::DeleteList(const CharT* list) {
  const CharT wildcard[] = {CharT('*'), CharT('.'), CharT('*'), 0};
  ForEachListedName(list, [&](std::basic_string_view<CharT> listed) {
    Names.insert(Folded(listed));
    size_t n = listed.size();
    if (n >= 3 && listed.substr(n - 3) == wildcard) {
      Prefixes.insert(Folded(listed.substr(0, n - 3)));
      PrefixLengths.insert(n - 3);
    }
    return true;
  });
}

template <class CharT>
bool DeleteList<CharT>::Matches(std::basic_string_view<CharT> entryName) const {
  Text name = ComparableName(entryName);
  if (Names.count(name) != 0) return true;
  for (size_t length : PrefixLengths) {
    if (length > name.size()) break;
    if (Prefixes.count(name.substr(0, length)) != 0) return true;
  }
  return false;
}

template int CompareNoCase(const char*, const char*);
template int CompareNoCase(const platform::WideChar*, const platform::WideChar*);
template std::optional<size_t> ExtensionPart(std::basic_string_view<char>);
template std::optional<size_t> ExtensionPart(std::basic_string_view<platform::WideChar>);
template void NormalizeSlashes(std::basic_string<char>&);
template void NormalizeSlashes(std::basic_string<platform::WideChar>&);
template std::basic_string<char> ComparableName(std::basic_string_view<char>);
template std::basic_string<platform::WideChar> ComparableName(std::basic_string_view<platform::WideChar>);
template class DeleteList<char>;
template class DeleteList<platform::WideChar>;

}  // namespace zeb
