#include "container/resource_names.h"

#include <map>
#include <set>
#include <tuple>

#include "platform/file.h"

namespace zeb {

namespace {

using platform::WideChar;
using WideText = std::basic_string<WideChar>;

#ifdef _WIN32
constexpr std::u16string_view kNotInFileNames = u"<>:\"/\\|?*";
#else
constexpr std::u16string_view kNotInFileNames = u"/";
#endif

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

template <class Text>
void AppendDecimal(Text& out, uint32_t value) {
  for (char c : std::to_string(value)) out += typename Text::value_type(c);
}

// The group's name or number as wide text that a file name can hold.
WideText WideLabel(const ResourceName& name) {
  WideText out;
  if (!name.Named) {
    AppendDecimal(out, name.Id);
    return out;
  }
  const std::u16string& text = name.Text;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out += WideChar(c);
      out += WideChar(text[++i]);
    } else if (IsSurrogate(c) || IsControl(c) || kNotInFileNames.find(c) != std::u16string_view::npos) {
      out += WideChar('_');
    } else {
      out += WideChar(c);
    }
  }
  return out;
}

template <class CharT>
std::basic_string<CharT> InHostText(const WideText& text);
template <>
WideText InHostText<WideChar>(const WideText& text) {
  return text;
}
template <>
std::string InHostText<char>(const WideText& text) {
  return platform::NarrowFromWide(text.data(), text.size(), '_');
}

template <class CharT>
std::basic_string<CharT> Folded(std::basic_string<CharT> text) {
  for (CharT& c : text) {
    if (c >= CharT('a') && c <= CharT('z')) c = CharT(c - 0x20);
  }
  return text;
}

template <class CharT>
std::basic_string<CharT> Ascii(std::string_view text) {
  return std::basic_string<CharT>(text.begin(), text.end());
}

using NameKey = std::tuple<GroupKind, bool, uint16_t, std::u16string>;
NameKey KeyOf(const ResourceGroup& group) { return {group.Kind, group.Name.Named, group.Name.Id, group.Name.Text}; }

// Which names of a kind come in more than one language.
std::set<NameKey> NamesInSeveralLanguages(const std::vector<ResourceGroup>& groups) {
  std::map<NameKey, uint16_t> firstLanguage;
  std::set<NameKey> several;
  for (const ResourceGroup& group : groups) {
    auto [at, added] = firstLanguage.emplace(KeyOf(group), group.Language);
    if (!added && at->second != group.Language) several.insert(at->first);
  }
  return several;
}

}  // namespace

std::string_view GroupExtension(GroupKind kind) {
  switch (kind) {
    case GroupKind::Icon:
      return ".ico";
    case GroupKind::Cursor:
      return ".cur";
    case GroupKind::Animated:
      break;
  }
  return ".ani";
}

template <class CharT>
std::vector<GroupNames<CharT>> NameGroups(const std::vector<ResourceGroup>& groups, TextView<CharT> base) {
  using Text = std::basic_string<CharT>;
  std::set<NameKey> several = NamesInSeveralLanguages(groups);
  // Per kind, the folded labels given so far and the next number to try after each.
  std::map<std::pair<GroupKind, Text>, uint32_t> taken;
  std::vector<GroupNames<CharT>> names;
  names.reserve(groups.size());
  const CharT separator = CharT(platform::kSeparator);
  for (const ResourceGroup& group : groups) {
    Text label = InHostText<CharT>(WideLabel(group.Name));
    if (several.count(KeyOf(group)) != 0) {
      label += CharT('-');
      AppendDecimal(label, group.Language);
    }
    auto [at, fresh] = taken.emplace(std::make_pair(group.Kind, Folded(label)), 2);
    if (!fresh) {
      Text unique;
      do {
        unique = label + CharT('~');
        AppendDecimal(unique, at->second++);
      } while (!taken.emplace(std::make_pair(group.Kind, Folded(unique)), 2).second);
      label = unique;
    }
    GroupNames<CharT> n;
    n.Stem.assign(base.data(), base.size());
    n.Stem += CharT('_');
    n.Stem += label;
    if (group.Kind != GroupKind::Animated) {
      n.ImageStem = Ascii<CharT>("images");
      n.ImageStem += separator;
      n.ImageStem += Ascii<CharT>(group.Kind == GroupKind::Icon ? "icon " : "cursor ");
      n.ImageStem += label;
      n.ImageStem += separator;
      n.ImageStem += n.Stem;
    }
    names.push_back(std::move(n));
  }
  return names;
}

template std::vector<GroupNames<char>> NameGroups(const std::vector<ResourceGroup>&, TextView<char>);
template std::vector<GroupNames<platform::WideChar>> NameGroups(const std::vector<ResourceGroup>&,
                                                                TextView<platform::WideChar>);

}  // namespace zeb
