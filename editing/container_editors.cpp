#include "editing/container_editors.h"

#include <array>

#include "container/container_format.h"
#include "editing/ani_editing.h"
#include "editing/icon_editing.h"
#include "editing/name_match.h"

namespace zeb {

namespace {

// Every format that is edited; the row of each is in its own file.
template <class CharT>
std::array<const ContainerEditor<CharT>*, 2> Editors() {
  return {&IconEditor<CharT>(), &AniEditor<CharT>()};
}

}  // namespace

template <class CharT>
const ContainerEditor<CharT>* EditorOf(ContainerType kind) {
  if (kind == ContainerType::None) return nullptr;
  for (const ContainerEditor<CharT>* editor : Editors<CharT>()) {
    for (const auto& edited : editor->Kinds) {
      if (edited.Type == kind) return editor;
    }
  }
  return nullptr;
}

template <class CharT>
Outcome ReadForRewrite(TextView<CharT> nameBase, EditedContainer<CharT>& old, const ContainerEditor<CharT>*& editor) {
  uint8_t head[kContainerHeadBytes] = {};
  std::optional<ContainerType> kind = ReadContainerHead(old.File.Get(), head);
  if (!kind) return Outcome::HeadUnreadable;
  const ContainerFormat* format = FormatOf(*kind);
  if (format == nullptr) return Outcome::NotAContainer;
  if (!format->Editable) return Outcome::NotEditable;
  editor = EditorOf<CharT>(*kind);
  return editor->Read(head, *kind, nameBase, old);
}

template <class CharT>
ContainerType NewContainerKind(const CharT* path) {
  std::basic_string_view<CharT> name(path);
  std::optional<size_t> dot = ExtensionPart(name);
  if (dot) {
    for (const ContainerEditor<CharT>* editor : Editors<CharT>()) {
      for (const auto& edited : editor->Kinds) {
        const char* e = edited.Extension;
        const CharT extension[] = {CharT('.'), CharT(e[0]), CharT(e[1]), CharT(e[2]), 0};
        if (edited.Type != ContainerType::None && CompareNoCase(name.data() + *dot, extension) == 0) return edited.Type;
      }
    }
  }
  return ContainerType::Icon;
}

template const ContainerEditor<char>* EditorOf(ContainerType);
template const ContainerEditor<platform::WideChar>* EditorOf(ContainerType);
template Outcome ReadForRewrite(TextView<char>, EditedContainer<char>&, const ContainerEditor<char>*&);
template Outcome ReadForRewrite(TextView<platform::WideChar>, EditedContainer<platform::WideChar>&,
                                const ContainerEditor<platform::WideChar>*&);
template ContainerType NewContainerKind(const char*);
template ContainerType NewContainerKind(const platform::WideChar*);

}  // namespace zeb
