// The About box's dialog procedure and the module-level values it keeps.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace zeb::about {

// The instance the host passed last; the fallback link cursor is loaded from it.
extern HINSTANCE LibraryInstance;
// Shown over the two links while a box is open.
extern HCURSOR LinkCursor;

// The shell and account calls, replaceable so that tests can see what a click hands over
// without a browser or mail program, and can make the user's name unreadable.
using ShellExecuteCall = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
using UserNameCall = BOOL(WINAPI*)(LPSTR, LPDWORD);
extern ShellExecuteCall ShellOpen;
extern UserNameCall ReadUserName;

// Runs the box and gives its end result: 1 after OK, 0 after the close command, -1 when
// it could not be created.
INT_PTR RunAboutBox(HWND parent, HINSTANCE instance);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Puts the centre of `window` over the centre of `parent`; leaves it where it is when
// either has no rectangle.
void CenterOnParent(HWND window, HWND parent);

}  // namespace zeb::about
