#include "container/ani_format.h"

namespace zeb {

bool IsAniContainerHeader(const uint8_t (&head)[kRiffHeadBytes]) {
  return LoadLe32(head) == kRiffId && LoadLe32(head + 8) == kAconForm;
}

}  // namespace zeb
