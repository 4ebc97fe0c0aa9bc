// The Win32 window against the layout table and the behaviour its controls must have: places,
// sizes, fonts, the sliders' settings, the tab order, the captions at start, a slider moved by
// the keyboard, a change while the tone plays, and the trace on the screen. Runs under Wine in a
// private X server; the device is the tests' fake.
#include <windows.h>
// windows.h first.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "session/windowlayout.h"
#include "support/fakewaveout.h"
#include "windows/tsynthsound.h"
#include "windows/wineventloop.h"

namespace {

std::string TextOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return Narrow(text);
}

// Where a control stands in its parent's client area, and its size.
RECT PlaceOf(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    form = std::make_unique<TSynthSound>([this](MessageQueue& queue, HWND) {
      auto device = std::make_unique<FakeWaveOut>(queue);
      fake = device.get();
      return TSynthSound::Device{std::move(device), nullptr};
    });
    ASSERT_NE(form->Handle(), nullptr);
    ASSERT_EQ(form->Dpi(), static_cast<UINT>(USER_DEFAULT_SCREEN_DPI)) << "the tests' display";
  }
  void TearDown() override {
    form.reset();
    WinEventLoop::ProcessMessages();
  }

  HWND Control(std::string_view name) const {
    const HWND control = form->Control(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // A key pressed and released on a control, as the user's keyboard delivers it.
  void Key(HWND control, WPARAM key) {
    SetFocus(control);
    SendMessageW(control, WM_KEYDOWN, key, 1);
    SendMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    WinEventLoop::ProcessMessages();
  }
  void Show() {
    ShowWindow(form->Handle(), SW_SHOWNORMAL);
    UpdateWindow(form->Handle());
    for (int i = 0; i < 20; ++i) {
      WinEventLoop::ProcessMessages();
      Sleep(10);
    }
  }
  // The paint box's pixels as the screen shows them, row by row.
  std::vector<COLORREF> Screen(int& width, int& height) {
    RECT area;
    GetClientRect(Control("PaintBox1"), &area);
    width = area.right;
    height = area.bottom;
    const HDC window = GetDC(Control("PaintBox1"));
    const HDC memory = CreateCompatibleDC(window);
    const HBITMAP bitmap = CreateCompatibleBitmap(window, width, height);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(memory, x, y) & 0xFFFFFF);
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(Control("PaintBox1"), window);
    return pixels;
  }
  // The same points drawn once in white on teal on a surface of the area's size: the pixels the
  // trace must have, whatever was drawn before.
  std::vector<COLORREF> Expected(int width, int height) {
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    const HBRUSH teal = CreateSolidBrush(RGB(0, 128, 128));
    RECT all{0, 0, width, height};
    FillRect(memory, &all, teal);
    std::vector<POINT> line;
    for (const TPoint& p : form->Session().Trace().Points) line.push_back({p.X, p.Y});
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    const HGDIOBJ oldPen = SelectObject(memory, pen);
    Polyline(memory, line.data(), static_cast<int>(line.size()));
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(memory, x, y) & 0xFFFFFF);
    }
    SelectObject(memory, oldPen);
    SelectObject(memory, oldBitmap);
    DeleteObject(pen);
    DeleteObject(teal);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
  }

  std::unique_ptr<TSynthSound> form;
  FakeWaveOut* fake = nullptr;
};

TEST_F(WindowTest, FixedBorderWithMinimiseAndMaximiseAndTheClientSize) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(form->Handle(), GWL_STYLE));
  EXPECT_EQ(style & WS_THICKFRAME, 0u);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0u);
  EXPECT_NE(style & WS_MAXIMIZEBOX, 0u);
  EXPECT_NE(style & WS_SYSMENU, 0u);
  RECT client;
  GetClientRect(form->Handle(), &client);
  EXPECT_EQ(client.right, WindowLayout::kClientWidth);
  EXPECT_EQ(client.bottom, WindowLayout::kClientHeight);
  EXPECT_EQ(TextOf(form->Handle()), WindowLayout::kTitle);
}

TEST_F(WindowTest, EveryControlStandsWhereTheTableSays) {
  for (const WindowLayout::Control& c : WindowLayout::Controls()) {
    SCOPED_TRACE(std::string(c.name));
    const HWND control = Control(c.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(GetParent(control), c.parent.empty() ? form->Handle() : Control(c.parent));
    const RECT place = PlaceOf(control);
    EXPECT_EQ(place.left, c.left);
    EXPECT_EQ(place.top, c.top);
    if (c.kind != WindowLayout::Kind::kLabel) {
      EXPECT_EQ(place.right - place.left, c.width);
      EXPECT_EQ(place.bottom - place.top, c.height);
    } else {
      // Sized to its text.
      EXPECT_GT(place.right - place.left, 0);
      EXPECT_GE(place.bottom - place.top, 12);
    }
    if (c.kind == WindowLayout::Kind::kButton || c.kind == WindowLayout::Kind::kLabel) {
      // Level captions and the readout are set at start; the rest show the table's text.
      bool replaced = c.name == "Label0";
      for (const WindowLayout::Level& level : WindowLayout::Levels()) {
        replaced = replaced || c.name == level.caption;
      }
      if (!replaced) {
        EXPECT_EQ(TextOf(control), c.text);
      }
      // Fonts: 12 pixels, the Japanese character set, the face the table names.
      LOGFONTW font{};
      GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
                 &font);
      EXPECT_EQ(font.lfHeight, -12);
      EXPECT_EQ(font.lfCharSet, SHIFTJIS_CHARSET);
      EXPECT_EQ(Narrow(font.lfFaceName),
                c.font == WindowLayout::Font::kArial ? "Arial" : "ＭＳ Ｐゴシック");
    }
  }
}

TEST_F(WindowTest, SlidersHaveTheirRangesStepsTicksAndThumbs) {
  for (const WindowLayout::Control& c : WindowLayout::Controls()) {
    if (c.kind != WindowLayout::Kind::kTrackBar) continue;
    SCOPED_TRACE(std::string(c.name));
    const HWND bar = Control(c.name);
    const WindowLayout::Slider& s = *c.slider;
    EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMAX, 0, 0), s.maximum);
    EXPECT_EQ(SendMessageW(bar, TBM_GETLINESIZE, 0, 0), 1);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPAGESIZE, 0, 0), s.page);
    EXPECT_EQ(SendMessageW(bar, TBM_GETTHUMBLENGTH, 0, 0), 10);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), s.position);
    // A tick every s.tick positions from 0, and one at each end.
    const int ticks = s.maximum / s.tick + 1 + (s.maximum % s.tick != 0 ? 1 : 0);
    EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), ticks);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(bar, GWL_STYLE));
    EXPECT_EQ((style & TBS_VERT) != 0, s.vertical);
    EXPECT_NE(style & TBS_BOTH, 0u);
    EXPECT_NE(style & WS_TABSTOP, 0u);
  }
}

TEST_F(WindowTest, TabVisitsTheControlsInTheTablesOrder) {
  const auto order = WindowLayout::TabOrder();
  HWND at = Control(order.front());
  for (std::size_t i = 1; i <= order.size(); ++i) {
    at = GetNextDlgTabItem(form->Handle(), at, FALSE);
    EXPECT_EQ(at, Control(order[i % order.size()])) << "after " << order[i - 1];
  }
  // Backwards too.
  EXPECT_EQ(GetNextDlgTabItem(form->Handle(), Control(order.front()), TRUE), Control(order.back()));
}

TEST_F(WindowTest, CaptionsAtStart) {
  const char* const levels[] = {"0", "0", "50", "0", "0", "0", "0", "0", "0", "0"};
  std::size_t i = 0;
  for (const WindowLayout::Level& level : WindowLayout::Levels()) {
    EXPECT_EQ(TextOf(Control(level.caption)), levels[i++]) << level.caption;
  }
  EXPECT_EQ(TextOf(Control("Label0")), "256 Hz");
  EXPECT_EQ(TextOf(Control("PlayBtn")), "Start");
}

TEST_F(WindowTest, KeysMoveTheSlidersAndEveryNotificationIsAChange) {
  const struct {
    const char* bar;
    WPARAM key;
    const char* label;
    const char* shows;
  } cases[] = {
      {"TrackBar3", VK_HOME, "Label3", "100"},  // the top: level 100
      {"TrackBar3", VK_DOWN, "Label3", "99"},
      {"TrackBar3", VK_NEXT, "Label3", "94"},  // a page is 5
      {"TrackBar3", VK_END, "Label3", "0"},
      {"TrackBar05", VK_UP, "Label05", "1"},
      {"TrackBar15", VK_PRIOR, "Label15", "5"},
      {"BaseFreqBar", VK_END, "Label0", "1280 Hz"},
      {"BaseFreqBar", VK_PRIOR, "Label0", "1260 Hz"},  // left by a page of 20
      {"BaseFreqBar", VK_LEFT, "Label0", "1259 Hz"},
      {"BaseFreqBar", VK_HOME, "Label0", "256 Hz"},
  };
  for (const auto& c : cases) {
    Key(Control(c.bar), c.key);
    EXPECT_EQ(TextOf(Control(c.label)), c.shows) << c.bar << " key " << c.key;
  }
  EXPECT_EQ(form->Session().Synth().Amp[3], 0);
  EXPECT_EQ(form->Session().Synth().Amp[-1], 1);
  EXPECT_EQ(form->Session().Synth().Amp[0], 5);
  EXPECT_EQ(form->Session().Synth().BaseFreq, 256);
}

TEST_F(WindowTest, ALevelChangeWhilePlayingStopsTheTone) {
  SendMessageW(Control("PlayBtn"), BM_CLICK, 0, 0);
  WinEventLoop::ProcessMessages();
  ASSERT_EQ(TextOf(Control("PlayBtn")), "Stop");
  ASSERT_EQ(fake->CountOf(FakeWaveOut::Op::Write), 2u);
  // A key on a slider at the top of its range: the position does not change, the notification
  // still counts, and the rebuild stops the tone.
  SendMessageW(Control("TrackBar4"), TBM_SETPOS, TRUE, 0);
  Key(Control("TrackBar4"), VK_UP);
  EXPECT_EQ(TextOf(Control("PlayBtn")), "Start");
  // Stopped, and the device closed before the key's handler returned.
  EXPECT_GE(fake->CountOf(FakeWaveOut::Op::Reset), 1u);
  EXPECT_GE(fake->CountOf(FakeWaveOut::Op::Close), 1u);
  EXPECT_TRUE(fake->OpenHandles().empty());
  EXPECT_EQ(TextOf(Control("Label4")), "100");
}

TEST_F(WindowTest, TheTraceOnTheScreenIsTheTablesAndLeavesNothingBehind) {
  Show();
  int width = 0, height = 0;
  std::vector<COLORREF> shown = Screen(width, height);
  ASSERT_EQ(width, 256);
  ASSERT_EQ(height, 160);
  const auto at = [&](int x, int y) { return shown[static_cast<std::size_t>(y * width + x)]; };
  const int rows[] = {80, 79, 77, 76};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, rows[x]), RGB(255, 255, 255)) << x;
  EXPECT_EQ(shown, Expected(width, height));
  // Levels and the base frequency moved: the old line is gone wherever the new one is not.
  Key(Control("TrackBar3"), VK_PRIOR);
  Key(Control("TrackBar05"), VK_HOME);
  Key(Control("BaseFreqBar"), VK_NEXT);
  for (int i = 0; i < 5; ++i) WinEventLoop::ProcessMessages();
  shown = Screen(width, height);
  EXPECT_EQ(shown, Expected(width, height));
  const std::set<COLORREF> colours(shown.begin(), shown.end());
  EXPECT_EQ(colours, (std::set<COLORREF>{RGB(0, 128, 128), RGB(255, 255, 255)}));
}

}  // namespace
