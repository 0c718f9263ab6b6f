// Writes an icon library (a 16-bit NE file, as .icl files are) for the run in Double
// Commander: a named icon group of three sizes and a cursor group, as the tests' fixture
// writer lays them out.
//
//     write_icon_library FILE
#include <cstdio>

#include "tests/pe_fixture.h"

int main(int argc, char** argv) {
  using namespace zeb::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_icon_library FILE\n");
    return 2;
  }
  WriteBytes(argv[1], MakeNe(Joined({IconGroupResources(ResourceKey::Named(u"FOLDER"), IconFile({16, 32, 48}), 1),
                                     CursorGroupResources(ResourceKey::Number(3), CursorFile(32, 1), 5, false)}))
                          .File);
  return 0;
}
