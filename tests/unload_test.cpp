// Hosts load and unload the plug-in as they need it, many times over a process's life:
// each unload must give back all that the load and the calls took, the memory of the C++
// runtime linked into it included. CTest runs this suite under valgrind, which fails it
// on any block lost.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures.h"
#include "tests/temp_folder.h"
#include "wcx/wcx_interface.h"

namespace zeb::test {
namespace {

template <class Function>
Function* Export(void* library, const char* name) {
  return reinterpret_cast<Function*>(dlsym(library, name));
}

TEST(Unload, EachUnloadGivesBackWhatTheLoadAndTheCallsTook) {
  TempFolder folder;
  WriteBytes(folder / "two.ico", IconFile({16, 32}));
  std::string path = NarrowPath(folder / "two.ico");
  for (int cycle = 0; cycle < 10; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    void* plugin = dlopen(ZEB_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto open = Export<wcx::Handle(wcx::tOpenArchiveData*)>(plugin, "OpenArchive");
    auto read = Export<int(wcx::Handle, wcx::tHeaderData*)>(plugin, "ReadHeader");
    auto process = Export<int(wcx::Handle, int, char*, char*)>(plugin, "ProcessFile");
    auto close = Export<int(wcx::Handle)>(plugin, "CloseArchive");
    ASSERT_TRUE(open && read && process && close);

    wcx::tOpenArchiveData data{};
    data.ArcName = path.data();
    data.OpenMode = wcx::PK_OM_EXTRACT;
    wcx::Handle archive = open(&data);
    ASSERT_NE(archive, nullptr) << data.OpenResult;
    wcx::tHeaderData header{};
    int images = 0, result = 0;
    while ((result = read(archive, &header)) == 0) {
      EXPECT_EQ(process(archive, wcx::PK_TEST, nullptr, nullptr), 0) << header.FileName;
      ++images;
    }
    EXPECT_EQ(result, wcx::E_END_ARCHIVE);
    EXPECT_EQ(images, 4);  // the two images, then each as a PNG file
    EXPECT_EQ(close(archive), 0);

    ASSERT_EQ(dlclose(plugin), 0) << dlerror();
    // A library that stays loaded keeps its memory reachable, and valgrind would find
    // nothing lost whatever its unload does.
    EXPECT_EQ(dlopen(ZEB_PLUGIN_FILE, RTLD_NOW | RTLD_NOLOAD), nullptr);
  }
}

}  // namespace
}  // namespace zeb::test
