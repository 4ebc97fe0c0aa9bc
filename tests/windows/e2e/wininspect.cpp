// Reports a running program's window as Win32 sees it, from another process of the same Wine
// server: what X cannot tell, such as a child window's place and text.
//   wininspect CLASS
// prints, for the top-level window of that window class,
//   form WIDTH HEIGHT DPI                  its client area and density
//   CLASS X Y WIDTH HEIGHT TEXT            one line per child window (any depth): its window
//                                          class, place in the form's client area, size, text
// in physical pixels, the text in UTF-8. Exits 1 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM formParameter) {
  const auto form = reinterpret_cast<HWND>(formParameter);
  wchar_t windowClass[256] = L"";
  GetClassNameW(child, windowClass, 256);
  // Read from the window's own record, not asked of its process: a busy program still answers.
  wchar_t text[256] = L"";
  GetWindowTextW(child, text, 256);
  RECT place{};
  GetWindowRect(child, &place);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&place), 2);
  std::printf("%s %ld %ld %ld %ld %s\n", Utf8(windowClass).c_str(), place.left, place.top,
              place.right - place.left, place.bottom - place.top, Utf8(text).c_str());
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wininspect CLASS\n");
    return 2;
  }
  // Physical pixels at any density: a process unaware of densities sees another's windows scaled.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const std::string name = argv[1];
  const HWND form = FindWindowW(std::wstring(name.begin(), name.end()).c_str(), nullptr);
  if (form == nullptr) {
    std::fprintf(stderr, "wininspect: no window of class %s\n", argv[1]);
    return 1;
  }
  RECT client{};
  GetClientRect(form, &client);
  std::printf("form %ld %ld %u\n", client.right, client.bottom, GetDpiForWindow(form));
  EnumChildWindows(form, PrintChild, reinterpret_cast<LPARAM>(form));
  return 0;
}
