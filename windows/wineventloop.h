#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "audio/eventloop.h"

// The core's loop on the GUI thread's Win32 message queue. Wake-ups, timers and signals are
// messages to a message-only window of the loop's own; Windows hands posted messages out ahead of
// the user's input, which is what PostWake asks for. The wait inside a stop (RunUntil) is a
// message pump that takes every message but input, which stays queued and is handled afterwards,
// in order.
class WinEventLoop final : public EventLoop {
 public:
  WinEventLoop();
  ~WinEventLoop() override;
  WinEventLoop(const WinEventLoop&) = delete;
  WinEventLoop& operator=(const WinEventLoop&) = delete;

  void PostWake(Client& client) override;
  void CancelWakes(Client& client) override;
  bool RunUntil(const std::function<bool()>& progress, Clock::time_point deadline) override;
  std::unique_ptr<Timer> MakeTimer(std::function<void()> onTick) override;
  std::unique_ptr<Signal> MakeSignal(std::function<void()> onRaised) override;
  void Warn(std::string_view category, std::string_view text) override;

  // The messages the user's input brings: keys, the mouse, on the client area and the frame.
  static bool IsInput(UINT message);
  // Handles the messages waiting now, input included, without sleeping (tests and benchmarks).
  static void ProcessMessages();

 private:
  class WinTimer;
  class WinSignal;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Deliver();

  HWND window_ = nullptr;
  std::vector<Client*> woken_;
  std::vector<Client*> delivering_;
  bool wakePosted_ = false;
  UINT_PTR nextTimer_ = 1;
  std::map<UINT_PTR, std::function<void()>*> timers_;
  std::set<WinSignal*> signals_;
};

// UTF-8 and the wide strings of Windows' calls.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
