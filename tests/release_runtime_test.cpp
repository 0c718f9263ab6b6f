// The Linux plug-in carries its own C++ runtime, and its unwinder finds unwind tables
// through FindLoadedObject rather than through glibc's _dl_find_object.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>

#include "runtime/object_lookup.h"

namespace {

using zeb::platform::FindLoadedObject;
using zeb::platform::LoadedObject;

TEST(ReleaseRuntime, ExceptionsFindTheirHandlerInsideALibraryLinkedAsThePluginIs) {
  void* library = dlopen(ZEB_UNWIND_PROBE_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto probe = reinterpret_cast<int (*)(int)>(dlsym(library, "ZebUnwindProbe"));
  ASSERT_NE(probe, nullptr);
  for (int depth : {0, 1, 20}) EXPECT_EQ(probe(depth), depth);
  dlclose(library);
}

int program_data = 0;
[[gnu::noinline]] int ProgramFunction() { return program_data; }

struct Place {
  const char* Name;
  const void* Address;
};

class LoadedObjectTest : public testing::TestWithParam<Place> {};

TEST_P(LoadedObjectTest, AgreesWithGlibc) {
  const void* address = GetParam().Address;
  dl_find_object expected{};
  bool found = _dl_find_object(const_cast<void*>(address), &expected) == 0;
  LoadedObject object;
  ASSERT_EQ(FindLoadedObject(address, object), found);
  if (!found) return;
  // The unwinder needs the table; the extent only has to hold the address (qemu's loader
  // reports the program's extent its own way).
  EXPECT_EQ(object.EhFrame, reinterpret_cast<uintptr_t>(expected.dlfo_eh_frame));
  EXPECT_LE(object.MapStart, reinterpret_cast<uintptr_t>(address));
  EXPECT_GT(object.MapEnd, reinterpret_cast<uintptr_t>(address));
  EXPECT_NE(object.EhFrame, 0u);
}

INSTANTIATE_TEST_SUITE_P(Places, LoadedObjectTest,
                         testing::Values(Place{"ThisProgram", reinterpret_cast<const void*>(&ProgramFunction)},
                                         Place{"ThisProgramsData", &program_data},
                                         Place{"TheCLibrary", reinterpret_cast<const void*>(&fputs)},
                                         Place{"TheCxxLibrary", reinterpret_cast<const void*>(&std::terminate)},
                                         Place{"Nowhere", reinterpret_cast<const void*>(uintptr_t{16})}),
                         [](const testing::TestParamInfo<Place>& info) { return std::string(info.param.Name); });

TEST(LoadedObject, AStackAddressIsInNoObject) {
  int on_stack = 0;
  LoadedObject object;
  EXPECT_FALSE(FindLoadedObject(&on_stack, object));
}

}  // namespace
