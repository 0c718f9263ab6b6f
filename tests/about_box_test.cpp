// The About box as a user meets it: the box is opened for real (under Xvfb and Wine here)
// and driven by timer steps from inside its own modal loop.
#include <gtest/gtest.h>

#ifdef _WIN32

#include <functional>
#include <string>
#include <vector>

#include "about/about_dialog.h"
#include "build_strings.h"

namespace zeb::test {
namespace {

using about::AboutDialogProc;

constexpr char kCaption[] = "About ZEB plugin";

// Wine gives the windows of its default desktop the display of the program that first
// used it (none, when a console test got there first), and with no window manager on the
// X server every hidden window waits for an answer that never comes. A desktop of the
// suite's own, sized in the registry so that Wine runs it as one virtual X window,
// avoids both.
class OwnDesktop : public ::testing::Environment {
 public:
  void SetUp() override {
    name_ = "ZEB-about-test-" + std::to_string(GetCurrentProcessId());
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSizes, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &sizes_, nullptr) ==
        ERROR_SUCCESS) {
      static const char size[] = "1024x768";
      RegSetValueExA(sizes_, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(size), sizeof size);
    }
    HDESK desktop = CreateDesktopA(name_.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    ASSERT_NE(desktop, nullptr);
    ASSERT_TRUE(SetThreadDesktop(desktop));
  }
  void TearDown() override {
    if (sizes_ == nullptr) return;
    RegDeleteValueA(sizes_, name_.c_str());
    RegCloseKey(sizes_);
  }

 private:
  static constexpr char kSizes[] = "Software\\Wine\\Explorer\\Desktops";
  std::string name_;
  HKEY sizes_ = nullptr;
};
[[maybe_unused]] auto* const TheDesktop = ::testing::AddGlobalTestEnvironment(new OwnDesktop);
// What a box that is still open after the last step is ended with.
constexpr INT_PTR kLeftOpen = 99;
constexpr int kOk = 1007, kMail = 1002, kWeb = 1003, kVersionLine = 1000, kUserName = 1006;

using Step = std::function<void(HWND dialog)>;

struct BoxRun {
  std::vector<Step> Steps;
  size_t Next = 0;
  HWND Dialog = nullptr;
  int Ticks = 0;
};
BoxRun* CurrentRun = nullptr;

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
  char text[64] = {};
  char type[16] = {};
  GetClassNameA(window, type, sizeof type);
  GetWindowTextA(window, text, sizeof text);
  if (std::string(type) == "#32770" && std::string(text) == kCaption && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  BoxRun& run = *CurrentRun;
  if (run.Dialog == nullptr) {
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&run.Dialog));
    if (run.Dialog == nullptr && ++run.Ticks == 1000) ADD_FAILURE() << "the box has not shown for 15 s";
  }
  if (run.Dialog == nullptr || !IsWindowVisible(run.Dialog)) return;
  // One step per tick: timer messages come only once the queue is empty, so each step
  // sees what the step before posted handled.
  if (run.Next < run.Steps.size()) {
    run.Steps[run.Next++](run.Dialog);
  } else {
    EndDialog(run.Dialog, kLeftOpen);
  }
}

// Opens the library's box over `parent` as the host does, does the steps while it is open
// and gives the box's end result.
INT_PTR RunBox(HWND parent, std::vector<Step> steps, const std::function<INT_PTR(HWND)>& open = {}) {
  BoxRun run;
  run.Steps = std::move(steps);
  CurrentRun = &run;
  UINT_PTR timer = SetTimer(nullptr, 0, 15, Tick);
  INT_PTR result = open ? open(parent) : about::RunAboutBox(parent, GetModuleHandleA(nullptr));
  KillTimer(nullptr, timer);
  CurrentRun = nullptr;
  EXPECT_EQ(run.Next, run.Steps.size()) << "the box closed before every step was done";
  return result;
}

void Press(HWND dialog, WPARAM key) {
  HWND target = GetFocus() != nullptr ? GetFocus() : dialog;
  PostMessageA(target, WM_KEYDOWN, key, 1);
  PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}

void Click(HWND control, bool twice = false) {
  PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  if (!twice) return;
  PostMessageA(control, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

std::string TextOf(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> controls;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) controls.push_back(c);
  return controls;
}

RECT ScreenRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

struct ShellCall {
  HWND Parent;
  std::string Verb, Target;
  bool NoParameters, NoDirectory;
  int Show;
};
std::vector<ShellCall> ShellCalls;

HINSTANCE WINAPI RecordShell(HWND parent, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show) {
  ShellCalls.push_back(
      {parent, verb ? verb : "(none)", file ? file : "(none)", parameters == nullptr, directory == nullptr, show});
  return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);  // the shell knows no program: the box must not care
}

BOOL WINAPI NoUserName(LPSTR, LPDWORD) {
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return FALSE;
}

// A host window to own the box.
class AboutBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShellCalls.clear();
    about::ShellOpen = RecordShell;
    about::ReadUserName = GetUserNameA;
  }
  void TearDown() override {
    about::ShellOpen = ShellExecuteA;
    about::ReadUserName = GetUserNameA;
    if (host_ != nullptr) DestroyWindow(host_);
  }
  HWND Host(int x = 120, int y = 90, int width = 640, int height = 480) {
    if (host_ != nullptr) DestroyWindow(host_);
    host_ = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height, nullptr,
                            nullptr, nullptr, nullptr);
    EXPECT_NE(host_, nullptr);
    return host_;
  }
  // The box's outer size, measured once from a box with no owner.
  static SIZE BoxSize() {
    static SIZE size{};
    if (size.cx == 0) {
      RunBox(nullptr, {[](HWND dialog) {
               RECT r = ScreenRect(dialog);
               size = {r.right - r.left, r.bottom - r.top};
             }});
    }
    return size;
  }

 private:
  HWND host_ = nullptr;
};

struct ControlCase {
  int Id;
  const char* Class;
  LONG Style;
  LONG ExStyle;
  std::string Text;
  RECT Units;  // left, top, width, height in dialog units
};

const std::vector<ControlCase>& ExpectedControls() {
  static const std::vector<ControlCase> controls = {
      {kOk, "Button", 0x50010001, 0, "&OK", {192, 64, 50, 14}},
      {-1, "Static", 0x50000803, WS_EX_TRANSPARENT, "", {6, 6, 20, 20}},
      {-1, "Button", 0x50000007, 0, "", {126, 1, 116, 56}},
      {1001, "Static", 0x50020001, WS_EX_TRANSPARENT, "ZEB packer plugin\nby " ZEB_MAKER_NAME, {134, 10, 100, 17}},
      {kMail, "Static", 0x50020101, WS_EX_TRANSPARENT, "mailto: " ZEB_MAKER_EMAIL, {142, 30, 82, 8}},
      {kWeb, "Static", 0x50020101, WS_EX_TRANSPARENT, ZEB_MAKER_WEB, {142, 42, 82, 8}},
      {1004, "Button", 0x50000007, 0, "", {6, 36, 114, 42}},
      {kVersionLine, "Static", 0x50020001, 0, ZEB_VERSION_LINE, {12, 44, 102, 8}},
      {1005, "Static", 0x50020000, 0, "Registered to:", {40, 55, 44, 8}},
      {kUserName, "Static", 0x50020001, 0, "", {8, 66, 108, 8}},
  };
  return controls;
}

std::string LoggedOnUser() {
  char name[256];
  DWORD size = sizeof name;
  return GetUserNameA(name, &size) ? name : "YOU";
}

// Every control in template (drawing and tab) order, where the template puts it, with
// the focus on OK and the banner at its real size.
TEST_F(AboutBoxTest, ShowsTheTemplatesControls) {
  RunBox(Host(), {[](HWND dialog) {
           EXPECT_EQ(TextOf(dialog), kCaption);
           RECT client{0, 0, 248, 84};
           MapDialogRect(dialog, &client);
           RECT actual{};
           GetClientRect(dialog, &actual);
           EXPECT_EQ(actual.right, client.right);
           EXPECT_EQ(actual.bottom, client.bottom);
           EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kOk));

           std::vector<HWND> controls = Controls(dialog);
           ASSERT_EQ(controls.size(), ExpectedControls().size());
           for (size_t i = 0; i < controls.size(); ++i) {
             const ControlCase& want = ExpectedControls()[i];
             HWND c = controls[i];
             SCOPED_TRACE("control " + std::to_string(i + 1));
             char type[32] = {};
             GetClassNameA(c, type, sizeof type);
             EXPECT_EQ(GetDlgCtrlID(c), want.Id);
             EXPECT_STRCASEEQ(type, want.Class);
             EXPECT_EQ(GetWindowLongA(c, GWL_STYLE), want.Style);
             // The dialog manager adds WS_EX_NOPARENTNOTIFY to every control itself.
             EXPECT_EQ(GetWindowLongA(c, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, want.ExStyle);
             const bool banner = (want.Style & SS_TYPEMASK) == SS_ICON && std::string(want.Class) == "Static";
             if (want.Id != kUserName && !banner) {
               EXPECT_EQ(TextOf(c), want.Text);
             }

             RECT units{want.Units.left, want.Units.top, want.Units.left + want.Units.right,
                        want.Units.top + want.Units.bottom};
             MapDialogRect(dialog, &units);
             RECT at = ScreenRect(c);
             MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&at), 2);
             EXPECT_EQ(at.left, units.left);
             EXPECT_EQ(at.top, units.top);
             if (banner) {
               EXPECT_NE(SendMessageA(c, STM_GETICON, 0, 0), 0);
               EXPECT_EQ(at.right - at.left, 172);
               EXPECT_EQ(at.bottom - at.top, 48);
             } else {
               EXPECT_EQ(at.right, units.right);
               EXPECT_EQ(at.bottom, units.bottom);
             }
           }
           EXPECT_EQ(TextOf(GetDlgItem(dialog, kVersionLine)), ZEB_VERSION_LINE);
         }});
}

struct UserNameCase {
  const char* Name;
  about::UserNameCall Reader;
  bool Readable;
};

class UserNameTest : public AboutBoxTest, public ::testing::WithParamInterface<UserNameCase> {};

TEST_P(UserNameTest, LastLineNamesTheUser) {
  about::ReadUserName = GetParam().Reader;
  std::string want = GetParam().Readable ? LoggedOnUser() : "YOU";
  ASSERT_FALSE(want.empty());
  RunBox(Host(), {[&](HWND dialog) { EXPECT_EQ(TextOf(GetDlgItem(dialog, kUserName)), want); }});
}

INSTANTIATE_TEST_SUITE_P(Readers, UserNameTest,
                         ::testing::Values(UserNameCase{"System", GetUserNameA, true},
                                           UserNameCase{"Unreadable", NoUserName, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct CentreCase {
  const char* Name;
  int ExtraWidth, ExtraHeight;  // the parent's size less the box's
  int Left, Top;                // where the box's corner lands, from the parent's
};

class CentreTest : public AboutBoxTest, public ::testing::WithParamInterface<CentreCase> {};

// The halves truncate toward zero: -5 gives -2, not -3.
TEST_P(CentreTest, CentresOverItsParent) {
  const CentreCase& c = GetParam();
  SIZE box = BoxSize();
  ASSERT_GT(box.cx, 0);
  HWND host = Host(200, 150, box.cx + c.ExtraWidth, box.cy + c.ExtraHeight);
  RunBox(host, {[&](HWND dialog) {
           RECT r = ScreenRect(dialog);
           EXPECT_EQ(r.left, 200 + c.Left);
           EXPECT_EQ(r.top, 150 + c.Top);
           EXPECT_EQ(r.right - r.left, box.cx);
         }});
}

INSTANTIATE_TEST_SUITE_P(Parents, CentreTest,
                         ::testing::Values(CentreCase{"Larger", 300, 200, 150, 100},
                                           CentreCase{"OddDifference", 101, 57, 50, 28},
                                           CentreCase{"SameSize", 0, 0, 0, 0},
                                           CentreCase{"NarrowerOdd", -5, -7, -2, -3},
                                           CentreCase{"MuchNarrower", -200, -40, -100, -20}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AboutBoxTest, WithoutParentStaysAtTemplatePosition) {
  RunBox(nullptr, {[](HWND dialog) {
           RECT r = ScreenRect(dialog);
           EXPECT_EQ(r.left, 0);
           EXPECT_EQ(r.top, 0);
         }});
}

struct EndingCase {
  const char* Name;
  Step Action;
  INT_PTR Result;
};

class EndingTest : public AboutBoxTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, EndsWithItsResult) {
  EXPECT_EQ(RunBox(Host(), {GetParam().Action}), GetParam().Result);
  EXPECT_TRUE(ShellCalls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndingTest,
    ::testing::Values(EndingCase{"OkButton", [](HWND d) { PostMessageA(GetDlgItem(d, kOk), BM_CLICK, 0, 0); }, 1},
                      EndingCase{"Enter", [](HWND d) { Press(d, VK_RETURN); }, 1},
                      EndingCase{"CloseBox", [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, 0},
                      EndingCase{"Escape", [](HWND d) { Press(d, VK_ESCAPE); }, kLeftOpen},
                      EndingCase{"CancelCommand", [](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); }, kLeftOpen}),
    [](const auto& info) { return std::string(info.param.Name); });

struct LinkCase {
  const char* Name;
  int Id;
  std::string Target;
};

class LinkTest : public AboutBoxTest, public ::testing::WithParamInterface<LinkCase> {};

// A click hands the link to the shell and the box stays open; a double-click opens it
// once, not twice.
TEST_P(LinkTest, ClickHandsTargetToShell) {
  const LinkCase& link = GetParam();
  for (bool twice : {false, true}) {
    ShellCalls.clear();
    HWND host = Host();
    EXPECT_EQ(RunBox(host, {[&](HWND d) { Click(GetDlgItem(d, link.Id), twice); }}), kLeftOpen);
    ASSERT_EQ(ShellCalls.size(), 1u) << (twice ? "double-click" : "click");
    const ShellCall& call = ShellCalls[0];
    EXPECT_EQ(call.Parent, host);
    EXPECT_EQ(call.Verb, "open");
    EXPECT_EQ(call.Target, link.Target);
    EXPECT_TRUE(call.NoParameters);
    EXPECT_TRUE(call.NoDirectory);
    EXPECT_EQ(call.Show, SW_SHOW);
  }
}

// Notifications other than the click open nothing and are left to the system.
TEST_P(LinkTest, OtherNotificationsOpenNothing) {
  const int id = GetParam().Id;
  RunBox(Host(), {[&](HWND d) {
           for (WORD code : {STN_DBLCLK, STN_ENABLE, STN_DISABLE}) {
             EXPECT_EQ(AboutDialogProc(d, WM_COMMAND, MAKEWPARAM(id, code), 0), FALSE) << code;
           }
           EXPECT_TRUE(ShellCalls.empty());
           EXPECT_EQ(AboutDialogProc(d, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED), 0), TRUE);
           EXPECT_EQ(ShellCalls.size(), 1u);
         }});
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest,
                         ::testing::Values(LinkCase{"Mail", kMail, "mailto:" ZEB_MAKER_EMAIL "?subject=ZEB plugin"},
                                           LinkCase{"Web", kWeb, ZEB_MAKER_WEB}),
                         [](const auto& info) { return std::string(info.param.Name); });

bool IsLink(HWND control) { return GetDlgCtrlID(control) == kMail || GetDlgCtrlID(control) == kWeb; }

// The links are drawn blue with no background of their own; every other control keeps
// the system's colours.
TEST_F(AboutBoxTest, OnlyLinksDrawBlueOnTransparent) {
  RunBox(Host(), {[](HWND dialog) {
           HDC dc = CreateCompatibleDC(nullptr);
           for (HWND c : Controls(dialog)) {
             SCOPED_TRACE(GetDlgCtrlID(c));
             SetBkMode(dc, OPAQUE);
             SetTextColor(dc, RGB(1, 2, 3));
             auto brush = reinterpret_cast<HGDIOBJ>(
                 SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(c)));
             if (IsLink(c)) {
               EXPECT_EQ(brush, GetStockObject(NULL_BRUSH));
               EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
               EXPECT_EQ(GetTextColor(dc), 0x00FF0000u);
             } else {
               EXPECT_NE(brush, GetStockObject(NULL_BRUSH));
               EXPECT_EQ(GetBkMode(dc), OPAQUE);
               EXPECT_NE(GetTextColor(dc), 0x00FF0000u);
             }
           }
           DeleteDC(dc);
         }});
}

// The hand shows over the two links only, and the static class keeps its own cursor,
// also for statics the host makes after the box.
TEST_F(AboutBoxTest, HandOverLinksOnly) {
  HCURSOR hand = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));
  HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  ASSERT_NE(hand, nullptr);
  RunBox(Host(), {[&](HWND dialog) {
           EXPECT_EQ(about::LinkCursor, hand);
           for (HWND c : Controls(dialog)) {
             SCOPED_TRACE(GetDlgCtrlID(c));
             SetCursor(nullptr);
             // What the control is sent when the mouse moves over it.
             SendMessageA(c, WM_SETCURSOR, reinterpret_cast<WPARAM>(c), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
             EXPECT_EQ(GetCursor(), IsLink(c) ? hand : arrow);
           }
           EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(GetDlgItem(dialog, kMail), GCLP_HCURSOR)), arrow);
         }});
  HWND later = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(later, GCLP_HCURSOR)), arrow);
  DestroyWindow(later);
}

// The deliverable itself, through its export, with its own resources: the host's view.
TEST_F(AboutBoxTest, DeliverableShowsItsBox) {
  HMODULE plugin = LoadLibraryA(ZEB_PLUGIN_FILE);
  ASSERT_NE(plugin, nullptr) << ZEB_PLUGIN_FILE;
  using Configure = void(WINAPI*)(HWND, HINSTANCE);
  auto configure = reinterpret_cast<Configure>(reinterpret_cast<void*>(GetProcAddress(plugin, "ConfigurePacker")));
  ASSERT_NE(configure, nullptr);
  HWND host = Host();
  bool shown = false;
  RunBox(host, {[&](HWND dialog) {
           shown = true;
           EXPECT_EQ(TextOf(GetDlgItem(dialog, kVersionLine)), ZEB_VERSION_LINE);
           EXPECT_EQ(TextOf(GetDlgItem(dialog, kUserName)), LoggedOnUser());
           EXPECT_EQ(GetWindowLongPtrA(dialog, GWLP_HINSTANCE), reinterpret_cast<LONG_PTR>(plugin));
           PostMessageA(GetDlgItem(dialog, kOk), BM_CLICK, 0, 0);
         }},
         [&](HWND parent) {
           configure(parent, plugin);
           return INT_PTR{0};
         });
  EXPECT_TRUE(shown);
  FreeLibrary(plugin);
}

}  // namespace
}  // namespace zeb::test

#else

#include <dlfcn.h>

// There is no box on Linux, but hosts look the entry point up all the same.
TEST(AboutBoxTest, LinuxExportDoesNothing) {
  void* plugin = dlopen(ZEB_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(plugin, nullptr) << dlerror();
  auto configure = reinterpret_cast<void (*)(void*, void*)>(dlsym(plugin, "ConfigurePacker"));
  ASSERT_NE(configure, nullptr);
  configure(nullptr, nullptr);
  dlclose(plugin);
}

#endif
