// The two halves of the formats' table: every kind that reading calls editable has an
// editor, with either kind of text, and nothing else has one.
#include "container/container_format.h"

#include <gtest/gtest.h>

#include "editing/container_editors.h"

namespace zeb {
namespace {

template <class CharT>
void ExpectEditorsOfEditableKinds() {
  for (const ContainerFormat& format : kContainerFormats) {
    for (ContainerType kind : format.Kinds) {
      if (kind == ContainerType::None) continue;
      EXPECT_EQ(FormatOf(kind), &format) << int(kind);
      EXPECT_EQ(EditorOf<CharT>(kind) != nullptr, format.Editable) << int(kind);
    }
  }
  for (ContainerType kind : {ContainerType::Icon, ContainerType::Cursor, ContainerType::Animated}) {
    const ContainerFormat* format = FormatOf(kind);
    EXPECT_TRUE(EditorOf<CharT>(kind) == nullptr || (format != nullptr && format->Editable)) << int(kind);
  }
  EXPECT_EQ(EditorOf<CharT>(ContainerType::None), nullptr);
}

TEST(ContainerFormatTest, EveryEditableKindHasItsEditorAndNoOtherKindHasOne) {
  ExpectEditorsOfEditableKinds<char>();
  ExpectEditorsOfEditableKinds<platform::WideChar>();
}

}  // namespace
}  // namespace zeb
