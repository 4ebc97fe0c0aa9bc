/*
 * Builds the main window from the WindowLayout table and ties it to a SynthSession. FormProc finds
 * the object through the window's user data and passes messages to HandleMessage; panels send
 * their controls' notifications up to the same place. A slider's movement goes to the session,
 * then to its caption, then into a new trace. In return the session calls back for the play
 * caption, the warnings and the save dialog. The window and its controls must exist before the
 * session is made, and WM_DESTROY ends the session.
 */
#include "windows/tsynthsound.h"

#include <commctrl.h>
#include <commdlg.h>

#include <string>

#include "session/sessiontexts.h"
#include "windows/winmmwaveout.h"

namespace {

constexpr wchar_t kFormClass[] = L"TSynthSound";
constexpr wchar_t kPanelClass[] = L"TPanel";
constexpr wchar_t kPaintBoxClass[] = L"TPaintBox";
constexpr int kIconId = 1;  // the resource script's
constexpr COLORREF kTeal = RGB(0, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// There is no WS_THICKFRAME, so the border cannot be dragged to another size.
constexpr DWORD kFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
constexpr int kFontHeight = 12;  // pixels at 96 dpi
constexpr int kThumbLength = 10;

// Made at the first use and shared by every panel and paint box after that, so callers must not
// delete it.
HBRUSH TealBrush() {
  static const HBRUSH brush = CreateSolidBrush(kTeal);
  return brush;
}

// Works from a child at any depth, since the form is the root window. The answer is null until
// FormProc has stored the form there. A child's own user data is something else: a panel keeps its
// teal flag in it.
TSynthSound* FormOf(HWND window) {
  const HWND root = GetAncestor(window, GA_ROOT);
  return reinterpret_cast<TSynthSound*>(GetWindowLongPtrW(root, GWLP_USERDATA));
}

}  // namespace

TSynthSound::Device TSynthSound::WinmmDevice(MessageQueue& queue, HWND window) {
  auto device = std::make_unique<WinmmWaveOut>(queue, window);
  // Taken before the move, which hands over ownership but leaves the object where it is. The
  // function below is usable just as long as the device lives.
  WinmmWaveOut* winmm = device.get();
  return {std::move(device), [winmm](UINT message, WPARAM wParam, LPARAM lParam) {
            return winmm->Notify(message, wParam, lParam);
          }};
}

void TSynthSound::RegisterClasses() {
  // The static runs its initializer once, so a second form in the same program uses the classes
  // already registered.
  static const bool registered = [] {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = FormProc;
    form.hInstance = instance;
    form.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    form.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), 0));
    form.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // A system colour given in place of a brush has to be its number plus one.
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);

    // Neither this class nor the paint box's has a background brush, because their procedures fill
    // the area themselves.
    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = PanelProc;
    panel.hInstance = instance;
    panel.hCursor = form.hCursor;
    panel.lpszClassName = kPanelClass;
    RegisterClassExW(&panel);

    WNDCLASSEXW paintBox{};
    paintBox.cbSize = sizeof paintBox;
    paintBox.lpfnWndProc = PaintBoxProc;
    paintBox.hInstance = instance;
    paintBox.hCursor = form.hCursor;
    paintBox.lpszClassName = kPaintBoxClass;
    RegisterClassExW(&paintBox);
    return true;
  }();
  (void)registered;
}

TSynthSound::TSynthSound(DeviceFactory makeDevice)
    : makeDevice_(std::move(makeDevice)), loop_(std::make_unique<WinEventLoop>()) {
  RegisterClasses();
  // Made first at the system's default place; sized once its monitor's density is known.
  window_ = CreateWindowExW(0, kFormClass, Widen(WindowLayout::kTitle).c_str(), kFormStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                            nullptr, GetModuleHandleW(nullptr), this);
  dpi_ = GetDpiForWindow(window_);
  if (dpi_ == 0) dpi_ = USER_DEFAULT_SCREEN_DPI;
  // The layout gives the client area. AdjustWindowRectExForDpi grows it by border and title, which
  // makes left and top negative, so the window's size is the difference of the edges.
  RECT frame{0, 0, Scale(WindowLayout::kClientWidth), Scale(WindowLayout::kClientHeight)};
  AdjustWindowRectExForDpi(&frame, kFormStyle, FALSE, 0, dpi_);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The order matters: LayOut measures captions with the fonts and places the controls, and
  // FormCreate then reads the paint box's size.
  MakeFonts();
  BuildControls();
  LayOut();
  FormCreate();
}

TSynthSound::~TSynthSound() {
  // After the user has closed the window, WM_NCDESTROY has set window_ to null. Otherwise the
  // window goes here, through WM_DESTROY and FormDestroy as usual, but without a quit message.
  if (window_ != nullptr) {
    quitOnDestroy_ = false;
    DestroyWindow(window_);
  }
  // Deleted after the window, whose controls were using them.
  for (HFONT font : {windowFont_, arialFont_, japaneseFont_}) DeleteObject(font);
}

HWND TSynthSound::Control(std::string_view name) const {
  for (const Made& m : made_) {
    if (m.layout->name == name) return m.window;
  }
  return nullptr;
}

// MulDiv rounds to the nearest pixel: 10 at 120 dpi is 12.5 and gives 13.
int TSynthSound::Scale(int pixels) const {
  return MulDiv(pixels, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
}

// Runs again when the density changes. The controls keep the old handles until LayOut sends them
// the new ones, so LayOut has to follow.
void TSynthSound::MakeFonts() {
  for (HFONT font : {windowFont_, arialFont_, japaneseFont_}) DeleteObject(font);
  const auto make = [this](const wchar_t* face) {
    // A negative height asks for the height of the characters, without the space above them: -12
    // at 96 dpi, -18 at 144.
    return CreateFontW(-Scale(kFontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
  };
  windowFont_ = make(L"ＭＳ Ｐゴシック");
  arialFont_ = make(L"Arial");
  japaneseFont_ = make(L"ＭＳ Ｐゴシック");
}

HFONT TSynthSound::FontOf(WindowLayout::Font font) const {
  switch (font) {
    case WindowLayout::Font::kArial:
      return arialFont_;
    case WindowLayout::Font::kJapanese:
      return japaneseFont_;
    case WindowLayout::Font::kWindow:
      break;
  }
  return windowFont_;
}

// Makes each control with no size and leaves the placing to LayOut. A failed lookup by name gives
// null, so the names in the table have to match the ones used here.
void TSynthSound::BuildControls() {
  using WindowLayout::Kind;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // HandleMessage tells the controls apart by window handle, not by these numbers.
  int id = 100;
  for (const WindowLayout::Control& c : WindowLayout::Controls()) {
    // A parent must stand before its children in the table, because Control searches the windows
    // made so far.
    const HWND parent = c.parent.empty() ? window_ : Control(c.parent);
    const std::wstring text = Widen(c.text);
    const wchar_t* windowClass = nullptr;
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD extended = 0;
    switch (c.kind) {
      case Kind::kPanel:
        windowClass = kPanelClass;
        style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
        // Tab and the access keys reach the controls inside.
        extended = WS_EX_CONTROLPARENT;
        break;
      case Kind::kPaintBox:
        windowClass = kPaintBoxClass;
        break;
      case Kind::kTrackBar:
        windowClass = TRACKBAR_CLASSW;
        style |= WS_TABSTOP | TBS_BOTH | TBS_AUTOTICKS | TBS_FIXEDLENGTH |
                 (c.slider->vertical ? TBS_VERT : TBS_HORZ);
        break;
      case Kind::kLabel:
        windowClass = L"STATIC";
        style |= SS_LEFT | SS_NOPREFIX;
        break;
      case Kind::kButton:
        windowClass = L"BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
    }
    const HWND control =
        CreateWindowExW(extended, windowClass, text.c_str(), style, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
    // PanelProc reads this when it paints.
    if (c.kind == Kind::kPanel) SetWindowLongPtrW(control, GWLP_USERDATA, c.teal ? 1 : 0);
    if (c.kind == Kind::kTrackBar) {
      const WindowLayout::Slider& s = *c.slider;
      // The range goes first, because a position beyond the current maximum would be cut back to
      // it.
      SendMessageW(control, TBM_SETRANGEMIN, FALSE, 0);
      SendMessageW(control, TBM_SETRANGEMAX, FALSE, s.maximum);
      SendMessageW(control, TBM_SETLINESIZE, 0, 1);
      SendMessageW(control, TBM_SETPAGESIZE, 0, s.page);
      SendMessageW(control, TBM_SETTICFREQ, static_cast<WPARAM>(s.tick), 0);
      SendMessageW(control, TBM_SETPOS, TRUE, s.position);
      tags_[control] = s.tag;
    }
    // made_ keeps the address of the table's entry, so the table has to outlive the form.
    made_.push_back({&c, control});
  }
  // Tab visits the controls in the order of their places among their siblings: the windows on
  // the form in creation order, then in each parent the ones Tab visits, in the table's order.
  for (const Made& m : made_) {
    if (m.layout->parent.empty()) {
      // Each window goes below those moved before it, so moving A, B and C in turn leaves them in
      // that order from the top, which is the order Tab follows.
      SetWindowPos(m.window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  for (std::string_view name : WindowLayout::TabOrder()) {
    SetWindowPos(Control(name), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  PaintBox1 = Control("PaintBox1");
  for (const WindowLayout::Level& level : WindowLayout::Levels()) {
    LevelList[level.index] = Control(level.caption);
  }
  BaseFreqBar = Control("BaseFreqBar");
  Label0 = Control("Label0");
  PlayBtn = Control("PlayBtn");
  SaveBtn = Control("SaveBtn");
  CloseBtn = Control("CloseBtn");
}

// Starts from the table's unscaled numbers each time, so rounding does not build up over several
// changes of density.
void TSynthSound::LayOut() {
  for (const Made& m : made_) {
    const WindowLayout::Control& c = *m.layout;
    if (c.kind != WindowLayout::Kind::kPanel && c.kind != WindowLayout::Kind::kPaintBox) {
      // The font comes before the label's size, which SetCaption measures with it.
      SendMessageW(m.window, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(c.font)), FALSE);
    }
    if (c.kind == WindowLayout::Kind::kTrackBar) {
      SendMessageW(m.window, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(Scale(kThumbLength)), 0);
    }
    if (c.kind == WindowLayout::Kind::kLabel) {
      // Sized to its text, at its left and top.
      SetWindowPos(m.window, nullptr, Scale(c.left), Scale(c.top), 0, 0,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
      // Reads back the text on show, since a slider may have changed it from the table's. The
      // buffer holds 63 characters and the null.
      wchar_t text[64];
      GetWindowTextW(m.window, text, 64);
      SetCaption(m.window, Narrow(text));
    } else {
      SetWindowPos(m.window, nullptr, Scale(c.left), Scale(c.top), Scale(c.width), Scale(c.height),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

// Sets the text and fits the label to it, keeping its left and top.
void TSynthSound::SetCaption(HWND label, std::string_view text) {
  const std::wstring wide = Widen(text);
  SetWindowTextW(label, wide.c_str());
  const HDC dc = GetDC(label);
  // A fresh device context has the system font, so the label's own is selected for measuring and
  // the old one put back before the release.
  const HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  // The height comes from the font and not the text, so an empty caption keeps its line.
  SetWindowPos(label, nullptr, 0, 0, extent.cx, metrics.tmHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(label, nullptr, TRUE);
}

void TSynthSound::FormCreate() {
  // A client area starts at 0, 0, so right and bottom are the width and height the trace is made
  // for.
  RECT area{};
  GetClientRect(PaintBox1, &area);
  session_ = std::make_unique<SynthSession>(
      *this, *loop_,
      [this](MessageQueue& queue) {
        // The device goes on to the session, and its notify function stays here for HandleMessage.
        Device made = makeDevice_(queue, window_);
        notify_ = std::move(made.notify);
        return std::move(made.device);
      },
      area.right, area.bottom);
  const Synthesizer& synth = session_->Synth();
  for (int i = kLowHarmonic; i <= kHighHarmonic; ++i) {
    SetCaption(LevelList[i], std::to_string(synth.Amp[i]));
  }
  SendMessageW(BaseFreqBar, TBM_SETPOS, TRUE, 0);  // at 0 already: nothing follows
  SetCaption(Label0, std::to_string(synth.BaseFreq) + std::string(WindowLayout::kHzSuffix));
  // The session built the first table and trace; the window is not shown, so the first draw is
  // the paint box's first paint.
  DrawWave();
}

void TSynthSound::FormClose() {
  session_->FormClose();
}

void TSynthSound::FormDestroy() {
  // Without a session there is nothing to end, so a second call does no harm.
  if (!session_) return;
  session_->FormDestroy();
  session_.reset();
  // The function may point into the device that went to the session, so it is dropped along with
  // it.
  notify_ = nullptr;
}

// Erasing draws the old trace again in the background's teal, so it must come before Rebuild
// changes the points.
void TSynthSound::UpdateSound() {
  EraseWave();
  session_->Rebuild();
  DrawWave();
}

void TSynthSound::DrawTrace(COLORREF colour, HDC dc) {
  const std::vector<TPoint>& points = session_->Trace().Points;
  std::vector<POINT> line(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) line[i] = {points[i].X, points[i].Y};
  // The default pen: 1 pixel, solid, whatever the density.
  const HPEN pen = CreatePen(PS_SOLID, 1, colour);
  const HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, line.data(), static_cast<int>(line.size()));
  // The pen has to be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TSynthSound::EraseWave() {
  const HDC dc = GetDC(PaintBox1);
  DrawTrace(kTeal, dc);
  ReleaseDC(PaintBox1, dc);
}

void TSynthSound::DrawWave() {
  const HDC dc = GetDC(PaintBox1);
  DrawTrace(kWhite, dc);
  ReleaseDC(PaintBox1, dc);
}

void TSynthSound::PaintBox1Paint(HDC dc) {
  DrawTrace(kWhite, dc);
}

void TSynthSound::ScrollNotification(HWND bar) {
  // Every movement notification is a change, also one at an unchanged position (the end of a
  // drag, a key's release).
  if (bar == BaseFreqBar) {
    BaseFreqBarChange();
  } else if (tags_.count(bar) != 0) {
    // Reached for a slider with a tag; a scroll from any other window is ignored.
    TrackBarChange(bar);
  }
}

void TSynthSound::TrackBarChange(HWND sender) {
  const int i = tags_.at(sender);
  const auto maximum = static_cast<int32_t>(SendMessageW(sender, TBM_GETRANGEMAX, 0, 0));
  const auto position = static_cast<int32_t>(SendMessageW(sender, TBM_GETPOS, 0, 0));
  // Position 0 is the top of a vertical slider, so the value is turned round: with a maximum of
  // 100, a thumb at 30 gives level 70.
  session_->SetLevel(i, maximum - position);
  // Shows what the synthesizer now holds, not the slider's own number.
  SetCaption(LevelList[i], std::to_string(session_->Synth().Amp[i]));
  UpdateSound();
}

void TSynthSound::BaseFreqBarChange() {
  const auto position = static_cast<int32_t>(SendMessageW(BaseFreqBar, TBM_GETPOS, 0, 0));
  // The slider counts from 0 and the lowest frequency is added: if MinFreq were 20, position 80
  // would mean 100.
  session_->SetBaseFreq(position + session_->Synth().MinFreq);
  SetCaption(Label0,
             std::to_string(session_->Synth().BaseFreq) + std::string(WindowLayout::kHzSuffix));
  UpdateSound();
}

void TSynthSound::PlayBtnClick() {
  session_->PlayBtnClick();
}

void TSynthSound::SaveBtnClick() {
  session_->SaveBtnClick();
}

void TSynthSound::CloseBtnClick() {
  // The window's Close: the same path as the title bar's close button.
  SendMessageW(window_, WM_CLOSE, 0, 0);
}

void TSynthSound::ShowPlaying(bool playing) {
  SetWindowTextW(PlayBtn, Widen(SessionTexts::PlayCaption(playing)).c_str());
}

// The message box runs its own message loop, so device notifications can still reach HandleMessage
// before this returns.
void TSynthSound::ShowWarning(const Warning& warning) {
  MessageBoxW(window_, Widen(SessionTexts::Warning(warning)).c_str(),
              Widen(SessionTexts::WarningTitle()).c_str(), MB_OK | MB_ICONWARNING);
}

std::optional<std::string> TSynthSound::RunSaveDialog(const SaveDialogSettings& settings) {
  // The one filter: its text, then its pattern, each ended by a null, and a null after the last.
  std::wstring filter = Widen(SessionTexts::SaveFilter());
  // Added as a character, because a null inside a literal would end it there. The closing null is
  // the one c_str supplies.
  filter += L'\0';
  filter += Widen(SessionTexts::SaveFilterPattern());
  filter += L'\0';
  const std::wstring suffix = Widen(settings.defaultSuffix);
  // The dialog reads its first name from this buffer and writes the chosen path into it. All nulls
  // means it starts with no name.
  std::wstring file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrDefExt = suffix.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_PATHMUSTEXIST |
                 (settings.confirmOverwrite ? OFN_OVERWRITEPROMPT : 0);
  // Zero means cancelled or failed, and both count as no file chosen.
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  // Cuts the buffer down to the path itself, dropping the nulls behind it.
  file.resize(wcslen(file.c_str()));
  return settings.WithDefaultSuffix(Narrow(file));
}

void TSynthSound::DpiChanged(UINT dpi, const RECT& suggested) {
  // Set first, because the fonts and the layout both scale by it.
  dpi_ = dpi;
  MakeFonts();
  LayOut();
  // Windows proposes this place and size for the new density.
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The trace follows the area's new size.
  RECT area{};
  GetClientRect(PaintBox1, &area);
  // Comes after LayOut, which has given the paint box its new size.
  session_->TraceAreaResized(area.right, area.bottom);
  InvalidateRect(PaintBox1, nullptr, TRUE);
}

LRESULT TSynthSound::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case MM_WOM_OPEN:
    case MM_WOM_DONE:
    case MM_WOM_CLOSE:
      // Empty once FormDestroy has run, so a late notification is dropped.
      if (notify_) notify_(message, wParam, lParam);
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // lParam is the slider's window, which is how the two directions can share one path.
      ScrollNotification(reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_COMMAND: {
      const auto from = reinterpret_cast<HWND>(lParam);
      // BN_CLICKED is 0, a value that commands without a control can carry too, so a null window
      // is turned away as well.
      if (HIWORD(wParam) != BN_CLICKED || from == nullptr) break;
      if (from == PlayBtn) PlayBtnClick();
      if (from == SaveBtn) SaveBtnClick();
      if (from == CloseBtn) CloseBtnClick();
      return 0;
    }
    case WM_ACTIVATE:
      // Focus goes back to the control that had it when the window was left.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        // Remembered just for the form's own controls. Until one has been remembered, activation
        // goes to the first control in the Tab order.
        if (focus != nullptr && IsChild(window_, focus)) focus_ = focus;
      } else {
        SetFocus(focus_ != nullptr ? focus_ : Control(WindowLayout::TabOrder().front()));
      }
      return 0;
    case WM_DPICHANGED:
      DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_CLOSE:
      // The session hears of the close while the window still stands. DestroyWindow then sends
      // WM_DESTROY, and so runs FormDestroy, before it returns.
      FormClose();
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      FormDestroy();
      if (quitOnDestroy_) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK TSynthSound::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The creation parameter is the form itself. Storing it and the handle here lets HandleMessage
  // work for the messages sent while CreateWindowExW is still running.
  if (message == WM_NCCREATE) {
    auto* form =
        static_cast<TSynthSound*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TSynthSound*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Windows sends a few messages before WM_NCCREATE, when no form is known yet.
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return form->HandleMessage(message, wParam, lParam);
}

LRESULT CALLBACK TSynthSound::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // painted whole in WM_PAINT
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      RECT area;
      GetClientRect(window, &area);
      const bool teal = GetWindowLongPtrW(window, GWLP_USERDATA) != 0;
      FillRect(dc, &area, teal ? TealBrush() : GetSysColorBrush(COLOR_BTNFACE));
      // The raised bevel, one pixel wide: light above and left, shadow below and right.
      DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      // Labels and sliders on the button face; the level captions with a font of their own in
      // black, the rest in the window-text colour.
      const auto dc = reinterpret_cast<HDC>(wParam);
      const auto control = reinterpret_cast<HWND>(lParam);
      COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
      if (TSynthSound* form = FormOf(window)) {
        for (const Made& m : form->made_) {
          if (m.window == control && m.layout->font != WindowLayout::Font::kWindow) text = kBlack;
        }
      }
      SetTextColor(dc, text);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      // The brush fills the control's background. It belongs to the system, so nobody has to
      // delete it.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    // A control notifies its parent, which is the panel for those inside one. The parameters go up
    // unchanged, because HandleMessage knows the control by lParam.
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_NOTIFY:
      // The controls' notifications are the form's.
      return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK TSynthSound::PaintBoxProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Says the background is done, as WM_PAINT fills it; erasing here too would make the trace
      // flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window, &paint);
      // The panel's teal where the trace is not.
      FillRect(dc, &paint.rcPaint, TealBrush());
      // A paint can come before the session is made or after it has ended, and then the area is
      // plain teal.
      if (TSynthSound* form = FormOf(window); form != nullptr && form->session_) {
        form->PaintBox1Paint(dc);
      }
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
