// Linked into the Linux plug-in only, with the C++ runtime linked in statically: the
// runtime's archives were built against this machine's glibc and reach for symbols that
// older ones lack. These stand-ins give them what every glibc from 2.17 on exports, so
// that the library loads wherever its hosts run. The plug-in's link wraps pthread_once
// and __pthread_key_create (--wrap), so that the runtime's references arrive here.
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>

#include "runtime/object_lookup.h"

#if defined(__x86_64__)
#define ZEB_GLIBC_BASE "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define ZEB_GLIBC_BASE "GLIBC_2.17"
#else
#error "the oldest glibc version of this processor is not known"
#endif

#define ZEB_HIDDEN __attribute__((visibility("hidden")))

extern "C" {

// glibc 2.32 tells single-threaded processes apart; "maybe not" makes the runtime's
// reference counts always atomic, as they are without that hint.
ZEB_HIDDEN char __libc_single_threaded = 0;

// Before glibc 2.34 these live in libpthread, which a host may not have loaded: weak
// references to their first versions, as a runtime built against an old glibc makes.
int ZebOldPthreadOnce(pthread_once_t* once, void (*init)()) __attribute__((weak));
int ZebOldPthreadKeyCreate(pthread_key_t* key, void (*destroy)(void*)) __attribute__((weak));
__asm__(".symver ZebOldPthreadOnce, pthread_once@" ZEB_GLIBC_BASE);
__asm__(".symver ZebOldPthreadKeyCreate, __pthread_key_create@" ZEB_GLIBC_BASE);

ZEB_HIDDEN int __wrap_pthread_once(pthread_once_t* once, void (*init)()) {
  if (ZebOldPthreadOnce != nullptr) return ZebOldPthreadOnce(once, init);
  // No libpthread in an old glibc's process: it has one thread.
  static_assert(sizeof(pthread_once_t) == sizeof(int), "pthread_once_t is a flag");
  if (*once == PTHREAD_ONCE_INIT) {
    *once = 1;
    init();
  }
  return 0;
}

ZEB_HIDDEN int __wrap___pthread_key_create(pthread_key_t* key, void (*destroy)(void*)) {
  return ZebOldPthreadKeyCreate != nullptr ? ZebOldPthreadKeyCreate(key, destroy) : EAGAIN;
}

// The unwinder of GCC 12 finds a frame's unwind table through glibc 2.35's
// _dl_find_object and has no other way once built against it.
ZEB_HIDDEN int _dl_find_object(void* address, dl_find_object* result) noexcept {
  zeb::platform::LoadedObject object;
  if (!zeb::platform::FindLoadedObject(address, object)) return -1;
  *result = dl_find_object{};
  result->dlfo_map_start = reinterpret_cast<void*>(object.MapStart);
  result->dlfo_map_end = reinterpret_cast<void*>(object.MapEnd);
  result->dlfo_eh_frame = reinterpret_cast<void*>(object.EhFrame);
  return 0;
}
}
