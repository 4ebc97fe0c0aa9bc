// The core's loop on the Win32 message queue: the loop cases every front end's loop passes, the
// user's input held back during a wait and handled afterwards in order while wake-ups and timers
// run, and a signal raised on another thread handled on the loop's.
#include "windows/wineventloop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/messagequeue.h"
#include "loopcases.h"
#include "support/recorder.h"

using loopcases::In;
using std::chrono::milliseconds;
using testsupport::Recorder;

namespace {

// A visible top-level window of the test that logs the keys it receives into a message log,
// marked apart from the notifications.
class KeyWindow {
 public:
  explicit KeyWindow(std::vector<uint32_t>& log) : log_(log) {
    static const ATOM kClass = [] {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = Proc;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = L"SynthSoundTestKeys";
      return RegisterClassExW(&windowClass);
    }();
    window_ = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(kClass)), L"keys",
                              WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
  }
  ~KeyWindow() { DestroyWindow(window_); }
  KeyWindow(const KeyWindow&) = delete;
  KeyWindow& operator=(const KeyWindow&) = delete;

  HWND Handle() const { return window_; }
  static constexpr uint32_t kKeyMark = 0x10000;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<KeyWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == WM_KEYDOWN) {
      self->log_.push_back(kKeyMark + static_cast<uint32_t>(wParam));
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  std::vector<uint32_t>& log_;
  HWND window_ = nullptr;
};

TEST(WinEventLoop, TheLoopDeliversInOrderAfterThePost) {
  WinEventLoop loop;
  loopcases::DeliversInOrderAfterThePost(
      loop,
      [&](milliseconds time, const std::function<bool()>& stop) { loop.RunUntil(stop, In(time)); });
}

TEST(WinEventLoop, WaitEndsWhenDoneWithNotificationsThatArriveLater) {
  WinEventLoop loop;
  std::vector<std::unique_ptr<EventLoop::Timer>> timers;
  loopcases::WaitEndsWithNotificationsThatArriveLater(
      loop, [&](milliseconds delay, std::function<void()> fn) {
        // Once: the timer stops itself at its first tick.
        const std::size_t index = timers.size();
        timers.push_back(loop.MakeTimer([&timers, index, fn] {
          timers[index]->Stop();
          fn();
        }));
        timers.back()->Start(delay);
      });
}

TEST(WinEventLoop, WaitEndsAtTheDeadlineAndSleeps) {
  WinEventLoop loop;
  loopcases::WaitEndsAtTheDeadlineAndSleeps(loop);
}

// How the user's keys reach the window: posted to it as a program may, or typed (SendInput, the
// system's own input queue, to the focused window).
struct InputCase {
  const char* name;
  std::function<void(HWND window, WORD key)> press;
};

const InputCase kInputs[] = {
    {"PostedKeys", [](HWND window, WORD key) { PostMessageW(window, WM_KEYDOWN, key, 1); }},
    {"TypedKeys",
     [](HWND, WORD key) {
       INPUT input{};
       input.type = INPUT_KEYBOARD;
       input.ki.wVk = key;
       SendInput(1, &input, sizeof input);
     }},
};

class WinEventLoopInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(WinEventLoopInput, ArrivingDuringAWaitIsHandledAfterItInOrderWhileWakeUpsAndTimersRun) {
  const InputCase& c = GetParam();
  WinEventLoop loop;
  MessageQueue queue(loop);
  Recorder target;
  KeyWindow keys(target.msgs);
  ASSERT_NE(keys.Handle(), nullptr);
  SetForegroundWindow(keys.Handle());
  SetFocus(keys.Handle());
  WinEventLoop::ProcessMessages();  // the window's own start-up messages
  ASSERT_EQ(GetFocus(), keys.Handle());

  // A key before the wait, a second one from a timer during it, then a notification.
  c.press(keys.Handle(), 'A');
  constexpr uint32_t kTick = 7;
  int ticks = 0;
  const std::unique_ptr<EventLoop::Timer> timer = loop.MakeTimer([&] {
    if (++ticks > 1) return;
    target.msgs.push_back(kTick);
    c.press(keys.Handle(), 'B');
    queue.Post(&target, MM_WOM_DONE, 0, 0);
  });
  timer->Start(milliseconds(20));
  EXPECT_TRUE(queue.WaitUntil([&] { return !target.log.empty(); }, In(milliseconds(10'000))));
  timer->Stop();
  EXPECT_EQ(target.msgs, (std::vector<uint32_t>{kTick, MM_WOM_DONE}));
  // Then the keys, in the order pressed.
  for (int i = 0; i < 100 && target.msgs.size() < 4; ++i) {
    WinEventLoop::ProcessMessages();
    if (target.msgs.size() < 4) Sleep(10);
  }
  EXPECT_EQ(target.msgs, (std::vector<uint32_t>{kTick, MM_WOM_DONE, KeyWindow::kKeyMark + 'A',
                                                KeyWindow::kKeyMark + 'B'}));
}

INSTANTIATE_TEST_SUITE_P(Keys, WinEventLoopInput, ::testing::ValuesIn(kInputs),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(WinEventLoop, ASignalRaisedOnAnotherThreadRunsItsHandlerOnTheLoopsThread) {
  WinEventLoop loop;
  int raised = 0;
  const auto loopThread = std::this_thread::get_id();
  std::thread::id ranOn;
  const std::unique_ptr<EventLoop::Signal> signal = loop.MakeSignal([&] {
    ++raised;
    ranOn = std::this_thread::get_id();
  });
  std::thread other([&] { signal->Raise(); });
  other.join();
  EXPECT_EQ(raised, 0);  // only from the loop
  EXPECT_TRUE(loop.RunUntil([&] { return raised > 0; }, In(milliseconds(5'000))));
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(ranOn, loopThread);
}

}  // namespace
