#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/sessionview.h"
#include "session/synthsession.h"
#include "session/windowlayout.h"
#include "windows/wineventloop.h"

// The main window on Win32: the layout table's controls as the platform's own (panels, a paint
// box, TRACKBAR_CLASS sliders, BUTTON and STATIC controls), scaled to the monitor's density, and
// the view of the program's session, which it owns and which does the work. winmm's notifications
// come to this window and are dispatched by message number to the device.
class TSynthSound final : public SessionView {
 public:
  // The device for the session, told the window that receives its notifications; the platform's
  // winmm device unless a test brings another. notify receives the window's device messages.
  struct Device {
    std::unique_ptr<WaveOut> device;
    std::function<bool(UINT, WPARAM, LPARAM)> notify;
  };
  using DeviceFactory = std::function<Device(MessageQueue&, HWND)>;
  static Device WinmmDevice(MessageQueue& queue, HWND window);

  // Creates the window and its controls at the density of the monitor it opens on, then runs
  // FormCreate; the window is not shown yet.
  explicit TSynthSound(DeviceFactory makeDevice = WinmmDevice);
  ~TSynthSound() override;
  TSynthSound(const TSynthSound&) = delete;
  TSynthSound& operator=(const TSynthSound&) = delete;

  HWND Handle() const { return window_; }
  HWND Control(std::string_view name) const;
  SynthSession& Session() { return *session_; }
  WinEventLoop& Loop() { return *loop_; }
  UINT Dpi() const { return dpi_; }

  // SessionView
  void ShowPlaying(bool playing) override;
  void ShowWarning(const Warning& warning) override;
  std::optional<std::string> RunSaveDialog(const SaveDialogSettings& settings) override;

  // The window classes, once per process.
  static void RegisterClasses();

 private:
  struct Made {
    const WindowLayout::Control* layout;
    HWND window;
  };

  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PaintBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  int Scale(int pixels) const;
  void MakeFonts();
  HFONT FontOf(WindowLayout::Font font) const;
  void BuildControls();
  // Places and sizes every control, its font and its thumb at the current density.
  void LayOut();
  void SetCaption(HWND label, std::string_view text);
  void ScrollNotification(HWND bar);
  void DpiChanged(UINT dpi, const RECT& suggested);

  void FormCreate();
  void FormClose();
  void FormDestroy();
  void UpdateSound();
  void EraseWave();
  void DrawWave();
  void DrawTrace(COLORREF colour, HDC dc);
  void PaintBox1Paint(HDC dc);
  void TrackBarChange(HWND sender);
  void BaseFreqBarChange();
  void PlayBtnClick();
  void SaveBtnClick();
  void CloseBtnClick();

  DeviceFactory makeDevice_;
  std::unique_ptr<WinEventLoop> loop_;  // outlives the session
  std::unique_ptr<SynthSession> session_;
  std::function<bool(UINT, WPARAM, LPARAM)> notify_;
  HWND window_ = nullptr;
  bool quitOnDestroy_ = true;  // the program's window ends the message loop
  HWND focus_ = nullptr;       // the control with the focus when the window was left
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  std::vector<Made> made_;
  std::map<HWND, int> tags_;  // the level sliders' harmonic indices
  HFONT windowFont_ = nullptr;
  HFONT arialFont_ = nullptr;
  HFONT japaneseFont_ = nullptr;
  HWND PaintBox1 = nullptr;
  HarmonicArray<HWND> LevelList{};
  HWND BaseFreqBar = nullptr;
  HWND Label0 = nullptr;
  HWND PlayBtn = nullptr;
  HWND SaveBtn = nullptr;
  HWND CloseBtn = nullptr;
};
