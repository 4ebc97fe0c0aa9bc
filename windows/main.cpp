// The program on Windows: the main window and the message loop. IsDialogMessage gives the window
// a dialog's keyboard: Tab through the controls in order, the access keys (Alt+X), and the arrow
// and page keys to the focused slider.
#include <windows.h>
// windows.h first.
#include <commctrl.h>

#include "windows/tsynthsound.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int show) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  TSynthSound form;
  ShowWindow(form.Handle(), show);
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    const HWND window = form.Handle();
    if (window != nullptr && IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
