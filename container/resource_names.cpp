#include "container/resource_names.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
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

// A group's name as wide text that a file name can hold.
WideText WideLabel(const std::u16string& text) {
  WideText out;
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

// The group's number, or its name as InHostText makes WideLabel's.
template <class CharT>
std::basic_string<CharT> Label(const ResourceName& name) {
  std::basic_string<CharT> out;
  if (name.Named) return InHostText<CharT>(WideLabel(name.Text));
  AppendDecimal(out, name.Id);
  return out;
}

template <class CharT>
std::basic_string<CharT> Folded(std::basic_string<CharT> text) {
  for (CharT& c : text) {
    if (c >= CharT('a') && c <= CharT('z')) c = CharT(c - 0x20);
  }
  return text;
}

// Which groups have a name that its kind has in more than one language: the groups sorted
// by kind and name, each run of one name read for a second language.
std::vector<bool> NamesInSeveralLanguages(const std::vector<ResourceGroup>& groups) {
  auto key = [&groups](uint32_t g) {
    const ResourceGroup& group = groups[g];
    return std::tie(group.Kind, group.Name.Named, group.Name.Id, group.Name.Text);
  };
  std::vector<uint32_t> order(groups.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
  std::vector<bool> several(groups.size());
  for (size_t first = 0, end = 0; first < order.size(); first = end) {
    bool languages = false;
    for (end = first + 1; end < order.size() && key(order[end]) == key(order[first]); ++end)
      languages = languages || groups[order[end]].Language != groups[order[first]].Language;
    for (size_t i = first; languages && i < end; ++i) several[order[i]] = true;
  }
  return several;
}

// Whether two groups of a kind may have labels that match, case aside. Labels whose
// hashes differ do not; sorted hashes tell it, and spare most files the map below.
template <class Text>
bool LabelsMayMeet(const std::vector<ResourceGroup>& groups, const std::vector<Text>& labels) {
  std::vector<size_t> hashes(labels.size());
  for (size_t g = 0; g < labels.size(); ++g) hashes[g] = std::hash<Text>()(Folded(labels[g])) ^ size_t(groups[g].Kind);
  std::sort(hashes.begin(), hashes.end());
  return std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end();
}

// Gives "~2", "~3", and so on to each label that matches an earlier one of its kind.
template <class Text>
void NumberRepeatedLabels(const std::vector<ResourceGroup>& groups, std::vector<Text>& labels) {
  using CharT = typename Text::value_type;
  // Per kind, the folded labels given so far and the next number to try after each.
  std::map<std::pair<GroupKind, Text>, uint32_t> taken;
  for (size_t g = 0; g < labels.size(); ++g) {
    auto [at, fresh] = taken.emplace(std::make_pair(groups[g].Kind, Folded(labels[g])), 2);
    if (fresh) continue;
    Text unique;
    do {
      unique = labels[g] + CharT('~');
      AppendDecimal(unique, at->second++);
    } while (!taken.emplace(std::make_pair(groups[g].Kind, Folded(unique)), 2).second);
    labels[g] = std::move(unique);
  }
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
  std::vector<bool> several = NamesInSeveralLanguages(groups);
  std::vector<Text> labels(groups.size());
  for (size_t g = 0; g < groups.size(); ++g) {
    labels[g] = Label<CharT>(groups[g].Name);
    if (several[g]) {
      labels[g] += CharT('-');
      AppendDecimal(labels[g], groups[g].Language);
    }
  }
  if (LabelsMayMeet(groups, labels)) NumberRepeatedLabels(groups, labels);

  std::vector<GroupNames<CharT>> names(groups.size());
  const CharT separator = CharT(platform::kSeparator);
  for (size_t g = 0; g < groups.size(); ++g) {
    GroupNames<CharT>& n = names[g];
    n.Stem.reserve(base.size() + 1 + labels[g].size());
    n.Stem.append(base.data(), base.size()).append(1, CharT('_')).append(labels[g]);
    if (groups[g].Kind != GroupKind::Animated) {
      constexpr std::string_view kImages = "images";
      std::string_view kind = groups[g].Kind == GroupKind::Icon ? "icon " : "cursor ";
      n.ImageStem.reserve(kImages.size() + 1 + kind.size() + labels[g].size() + 1 + n.Stem.size());
      n.ImageStem.append(kImages.begin(), kImages.end()).append(1, separator).append(kind.begin(), kind.end());
      n.ImageStem.append(labels[g]).append(1, separator).append(n.Stem);
    }
  }
  return names;
}

template std::vector<GroupNames<char>> NameGroups(const std::vector<ResourceGroup>&, TextView<char>);
template std::vector<GroupNames<platform::WideChar>> NameGroups(const std::vector<ResourceGroup>&,
                                                                TextView<platform::WideChar>);

}  // namespace zeb
