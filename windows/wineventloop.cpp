#include "windows/wineventloop.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

namespace {

constexpr wchar_t kClassName[] = L"SynthSoundLoop";
// The loop's own messages to its window.
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT kSignalMessage = WM_APP + 2;

}  // namespace

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

class WinEventLoop::WinTimer final : public EventLoop::Timer {
 public:
  WinTimer(WinEventLoop& loop, std::function<void()> onTick)
      : loop_(loop), id_(loop.nextTimer_++), onTick_(std::move(onTick)) {
    loop_.timers_.emplace(id_, &onTick_);
  }
  ~WinTimer() override {
    Stop();
    loop_.timers_.erase(id_);
  }
  void Start(std::chrono::milliseconds interval) override {
    SetTimer(loop_.window_, id_, static_cast<UINT>(std::max<int64_t>(interval.count(), 1)),
             nullptr);
    active_ = true;
  }
  void Stop() override {
    if (active_) KillTimer(loop_.window_, id_);
    active_ = false;
  }
  bool Active() const override { return active_; }

 private:
  WinEventLoop& loop_;
  UINT_PTR id_;
  std::function<void()> onTick_;
  bool active_ = false;
};

// Raised from any thread: one posted message until the handler has run, so a busy thread does
// not flood the queue. PostMessage neither blocks nor takes a lock of the program's.
class WinEventLoop::WinSignal final : public EventLoop::Signal {
 public:
  WinSignal(WinEventLoop& loop, std::function<void()> onRaised)
      : loop_(loop), onRaised_(std::move(onRaised)) {
    loop_.signals_.insert(this);
  }
  ~WinSignal() override { loop_.signals_.erase(this); }
  void Raise() override {
    if (!posted_.exchange(true)) {
      PostMessageW(loop_.window_, kSignalMessage, 0, reinterpret_cast<LPARAM>(this));
    }
  }
  void Run() {
    posted_.store(false);
    onRaised_();
  }

 private:
  WinEventLoop& loop_;
  std::function<void()> onRaised_;
  std::atomic<bool> posted_{false};
};

WinEventLoop::WinEventLoop() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClassName;
  RegisterClassExW(&windowClass);  // fails harmlessly when registered already
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            windowClass.hInstance, this);
}

WinEventLoop::~WinEventLoop() {
  DestroyWindow(window_);
}

void WinEventLoop::PostWake(Client& client) {
  if (std::find(woken_.begin(), woken_.end(), &client) == woken_.end()) woken_.push_back(&client);
  if (!wakePosted_) {
    wakePosted_ = PostMessageW(window_, kWakeMessage, 0, 0) != 0;
  }
}

void WinEventLoop::CancelWakes(Client& client) {
  woken_.erase(std::remove(woken_.begin(), woken_.end(), &client), woken_.end());
  std::replace(delivering_.begin(), delivering_.end(), &client, static_cast<Client*>(nullptr));
}

void WinEventLoop::Deliver() {
  wakePosted_ = false;
  // A client may post again, or go away, while others deliver: the list is taken first, and a
  // client cancelled meanwhile is skipped.
  delivering_.swap(woken_);
  woken_.clear();
  for (std::size_t i = 0; i < delivering_.size(); ++i) {
    if (Client* client = delivering_[i]) client->DeliverPending();
  }
  delivering_.clear();
}

bool WinEventLoop::IsInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) ||
         message == WM_NCMOUSEHOVER || message == WM_NCMOUSELEAVE || message == WM_MOUSEHOVER ||
         message == WM_MOUSELEAVE || message == WM_INPUT;
}

bool WinEventLoop::RunUntil(const std::function<bool()>& progress, Clock::time_point deadline) {
  // Posted messages (timers among them), sent messages and repaints; input stays in the queue.
  constexpr UINT kTaken = PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE | PM_QS_PAINT;
  constexpr DWORD kWoken = QS_POSTMESSAGE | QS_SENDMESSAGE | QS_PAINT | QS_TIMER;
  // A quit asked for meanwhile waits for the loop outside: the stop completes first. Input that
  // was posted rather than typed comes with the posted messages; it is kept aside and posted
  // again afterwards, in its order.
  std::optional<int> quit;
  std::vector<MSG> postedInput;
  while (!progress()) {
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | kTaken)) {
      if (message.message == WM_QUIT) {
        quit = static_cast<int>(message.wParam);
        continue;
      }
      if (IsInput(message.message)) {
        postedInput.push_back(message);
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
      continue;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    MsgWaitForMultipleObjectsEx(
        0, nullptr, static_cast<DWORD>(std::min<int64_t>(left.count(), 60'000)), kWoken, 0);
  }
  // Posted input still queued goes behind what was kept aside, so that all of it keeps its order
  // (a posted message may be handed out ahead of input posted before it).
  const std::pair<UINT, UINT> inputRanges[] = {{WM_KEYFIRST, WM_KEYLAST},
                                               {WM_MOUSEFIRST, WM_MOUSELAST},
                                               {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
                                               {WM_NCMOUSEHOVER, WM_MOUSELEAVE},
                                               {WM_INPUT, WM_INPUT}};
  if (!postedInput.empty()) {
    for (const auto& [first, last] : inputRanges) {
      MSG message;
      while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE | PM_QS_POSTMESSAGE)) {
        postedInput.push_back(message);
      }
    }
  }
  for (const MSG& message : postedInput) {
    PostMessageW(message.hwnd, message.message, message.wParam, message.lParam);
  }
  if (quit) PostQuitMessage(*quit);
  return progress();
}

std::unique_ptr<EventLoop::Timer> WinEventLoop::MakeTimer(std::function<void()> onTick) {
  return std::make_unique<WinTimer>(*this, std::move(onTick));
}

std::unique_ptr<EventLoop::Signal> WinEventLoop::MakeSignal(std::function<void()> onRaised) {
  return std::make_unique<WinSignal>(*this, std::move(onRaised));
}

void WinEventLoop::Warn(std::string_view category, std::string_view text) {
  // The debugger's output, where Windows keeps a program's troubleshooting lines (DebugView,
  // and Wine's log with WINEDEBUG=+debugstr).
  std::wstring line = Widen(category) + L": " + Widen(text) + L"\n";
  OutputDebugStringW(line.c_str());
}

void WinEventLoop::ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK WinEventLoop::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* loop = reinterpret_cast<WinEventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (loop == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case kWakeMessage:
      loop->Deliver();
      return 0;
    case kSignalMessage: {
      // A signal destroyed since it was raised is gone from the set.
      auto* signal = reinterpret_cast<WinSignal*>(lParam);
      if (loop->signals_.count(signal) != 0) signal->Run();
      return 0;
    }
    case WM_TIMER: {
      const auto found = loop->timers_.find(wParam);
      if (found != loop->timers_.end()) (*found->second)();
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
