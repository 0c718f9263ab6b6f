#include "about/about_dialog.h"

#include <cstdint>

#include "about/about_box.h"
#include "build_strings.h"
#include "resources/resource_ids.h"

namespace zeb::about {

HINSTANCE LibraryInstance = nullptr;
HCURSOR LinkCursor = nullptr;
ShellExecuteCall ShellOpen = ShellExecuteA;
UserNameCall ReadUserName = GetUserNameA;

namespace {

constexpr char kMailTarget[] = "mailto:" ZEB_MAKER_EMAIL "?subject=ZEB plugin";
constexpr char kWebTarget[] = ZEB_MAKER_WEB;
constexpr WORD kSystemHandCursor = 32649;  // IDC_HAND, spelt out: the project builds as UNICODE

bool IsLink(int id) { return id == ZEB_IDC_MAIL_LINK || id == ZEB_IDC_WEB_LINK; }

void InitBox(HWND dialog) {
  CenterOnParent(dialog, GetParent(dialog));
  LinkCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(kSystemHandCursor));
  if (LinkCursor == nullptr) LinkCursor = LoadCursorA(LibraryInstance, MAKEINTRESOURCEA(ZEB_IDC_LINK_CURSOR));
  if (HWND label = GetDlgItem(dialog, ZEB_IDC_USER_NAME)) {
    char name[256];
    DWORD size = sizeof name;
    SetWindowTextA(label, ReadUserName(name, &size) ? name : "YOU");
  }
}

void CloseBox(HWND dialog, INT_PTR result) {
  DestroyCursor(LinkCursor);
  EndDialog(dialog, result);
}

// The hand is set per control here rather than as the static class's cursor, which
// would change every static window of the host's process, for good.
INT_PTR SetLinkCursor(HWND dialog, HWND control) {
  if (LinkCursor == nullptr || !IsLink(GetDlgCtrlID(control))) return FALSE;
  SetCursor(LinkCursor);
  // The control asks its parent first and keeps the answer only when it is TRUE; a
  // dialog procedure's answer to this message reaches it through DWLP_MSGRESULT alone.
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
  return TRUE;
}

INT_PTR PaintLink(HDC dc, HWND control) {
  if (!IsLink(GetDlgCtrlID(control))) return 0;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 255));
  return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
}

INT_PTR Command(HWND dialog, WORD id, WORD notification) {
  if (IsLink(id)) {
    // Only the single click: a double-click's second notification opens nothing.
    if (notification != STN_CLICKED) return FALSE;
    ShellOpen(GetParent(dialog), "open", id == ZEB_IDC_MAIL_LINK ? kMailTarget : kWebTarget, nullptr, nullptr, SW_SHOW);
    return TRUE;
  }
  if (id == ZEB_IDC_OK) {
    CloseBox(dialog, 1);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void CenterOnParent(HWND window, HWND parent) {
  RECT box;
  RECT over;
  if (!GetWindowRect(window, &box) || !GetWindowRect(parent, &over)) return;
  // Wide enough that no difference overflows; the divisions truncate toward zero.
  const int64_t x = over.left + ((int64_t{over.right} - over.left) - (int64_t{box.right} - box.left)) / 2;
  const int64_t y = over.top + ((int64_t{over.bottom} - over.top) - (int64_t{box.bottom} - box.top)) / 2;
  SetWindowPos(window, nullptr, static_cast<int>(x), static_cast<int>(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitBox(dialog);
      return TRUE;  // the focus goes to the first tab stop, OK
    case WM_SETCURSOR:
      return SetLinkCursor(dialog, reinterpret_cast<HWND>(wParam));
    case WM_CTLCOLORSTATIC:
      return PaintLink(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_COMMAND:
      return Command(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_CLOSE:
      CloseBox(dialog, 0);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR RunAboutBox(HWND parent, HINSTANCE instance) {
  LibraryInstance = instance;
  return DialogBoxParamA(instance, MAKEINTRESOURCEA(ZEB_IDD_ABOUT), parent, AboutDialogProc, 0);
}

void ShowAboutBox(void* parent, void* instance) noexcept {
  RunAboutBox(static_cast<HWND>(parent), static_cast<HINSTANCE>(instance));
}

}  // namespace zeb::about
