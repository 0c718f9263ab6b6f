#include "tests/system/system_cursor.h"

#include <windows.h>

namespace zeb::platform {

namespace {
// Exported by user32 without a declaration in the SDK; Wine has it too.
using FrameInfoProc = HCURSOR(WINAPI*)(HCURSOR cursor, DWORD reserved, DWORD step, DWORD* rate, DWORD* steps);
}  // namespace

std::optional<SystemCursor> LoadSystemCursor(const NativePath& path) {
  HANDLE cursor = LoadImageW(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
  if (cursor == nullptr) return std::nullopt;
  SystemCursor result;
  auto frameInfo = reinterpret_cast<FrameInfoProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetCursorFrameInfo")));
  DWORD rate = 0, steps = 0;
  if (frameInfo != nullptr && frameInfo(static_cast<HCURSOR>(cursor), 0, 0, &rate, &steps) != nullptr) {
    result.TellsSteps = true;
    for (DWORD step = 0; step < steps; ++step) {
      DWORD stepCount = 0;
      if (frameInfo(static_cast<HCURSOR>(cursor), 0, step, &rate, &stepCount) == nullptr) break;
      result.Rates.push_back(rate);
    }
  }
  DestroyCursor(static_cast<HCURSOR>(cursor));
  return result;
}

}  // namespace zeb::platform
