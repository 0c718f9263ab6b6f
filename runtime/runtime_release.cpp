// Linked into the Linux plug-in only, with the C++ runtime linked in statically. The
// runtime's exception support takes an emergency pool (71 KiB on x86-64) from malloc as
// the library loads, for throwing when malloc fails, and gives it back only in
// __gnu_cxx::__freeres, which nothing calls on a private copy (valgrind calls the shared
// libstdc++'s at exit): without this, every unload of the plug-in would lose the pool.

namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

// __freeres leaves the pool's free list pointing into the freed block, so nothing may
// throw after it. 101, the last priority left to programs, runs it after the library's
// static destructors and every other finaliser it has (the runtime's archives order none
// of theirs).
__attribute__((destructor(101))) void ReleaseRuntimePool() { __gnu_cxx::__freeres(); }

}  // namespace
