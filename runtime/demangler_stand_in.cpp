// Linked into the release libraries, whose link sends the C++ runtime's calls of
// __cxa_demangle here (--wrap). Its one caller there is the default terminate handler,
// which names the type of the exception that ended the program; the real demangler would
// bring some 45 KB of code and, on Windows, the C library's whole formatter with it.
// Every export catches what it throws, so that message is never written; if it were, it
// would name the type in its mangled form.
#include <cstddef>

extern "C" char* __wrap___cxa_demangle(const char*, char*, std::size_t*, int* status) {
  // "Not a valid name": the handler then prints the name as it is.
  if (status != nullptr) *status = -2;
  return nullptr;
}
