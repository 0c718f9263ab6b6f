// A library linked as the plug-in is, whose one export throws and catches inside it:
// the exception must find its handler through the plug-in's own unwinding runtime.
#include <stdexcept>
#include <string>

namespace {

[[gnu::noinline]] void Throw(int depth) {
  if (depth == 0) throw std::runtime_error("probe");
  Throw(depth - 1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ZebUnwindProbe(int depth) {
  try {
    Throw(depth);
  } catch (const std::runtime_error& error) {
    return std::string(error.what()) == "probe" ? depth : -1;
  }
  return -2;
}
