// The winmm device against the device contract's table (tests/audio/contractcases.h), on Wine's
// winmm playing to a private PulseAudio server (or Windows' own), beside the fake. winmm posts its
// notifications to a message-only window of the test, whose procedure hands them to the device's
// Notify as the program's window does. Also the answers of the raw calls that the device is built
// around: Wine's differ from Windows'.
#include "windows/winmmwaveout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "audio/messagequeue.h"
#include "contractcases.h"
#include "support/recorder.h"
#include "windows/wineventloop.h"

using contractcases::ContractCase;
using contractcases::DeviceKind;
using contractcases::Rig;
using std::chrono::milliseconds;
using testsupport::Recorder;

namespace {

bool OnWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Handles the thread's messages until done() holds or the time is up; returns done().
bool PumpUntil(const std::function<bool()>& done, milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    WinEventLoop::ProcessMessages();
    if (done()) break;
    const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
  }
  return done();
}

// A message-only window whose procedure hands winmm's notifications to a handler and counts those
// it took.
class NotifyWindow {
 public:
  using Handler = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;
  NotifyWindow() {
    static const ATOM kClass = [] {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = Proc;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = L"SynthSoundTestWaveNotify";
      return RegisterClassExW(&windowClass);
    }();
    window_ = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(kClass)), L"", 0,
                              0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this);
  }
  ~NotifyWindow() { DestroyWindow(window_); }
  NotifyWindow(const NotifyWindow&) = delete;
  NotifyWindow& operator=(const NotifyWindow&) = delete;

  HWND Handle() const { return window_; }
  Handler handler;
  std::size_t taken = 0;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<NotifyWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && self->handler && self->handler(message, wParam, lParam)) {
      ++self->taken;
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
};

// WinmmWaveOut with its window, passing every call on and keeping count of the notifications the
// calls so far have caused: an open and a close each, and a done for every write whose header has
// come back.
class WinmmRigDevice final : public WaveOut {
 public:
  explicit WinmmRigDevice(MessageQueue& queue)
      : device_(std::make_unique<WinmmWaveOut>(queue, window_.Handle())) {
    window_.handler = [this](UINT message, WPARAM wParam, LPARAM lParam) {
      return device_->Notify(message, wParam, lParam);
    };
  }
  // The device first: it resets and closes what is still open, which notifies the window.
  ~WinmmRigDevice() override { device_.reset(); }

  MMRESULT waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                       MessageTarget* target, uintptr_t instance, uint32_t fdwOpen) override {
    const MMRESULT result = device_->waveOutOpen(phwo, deviceId, format, target, instance, fdwOpen);
    opens_ += result == MMSYSERR_NOERROR ? 1 : 0;
    return result;
  }
  MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override {
    return device_->waveOutPrepareHeader(hwo, header, size);
  }
  MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override {
    return device_->waveOutUnprepareHeader(hwo, header, size);
  }
  MMRESULT waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override {
    const MMRESULT result = device_->waveOutWrite(hwo, header, size);
    if (result == MMSYSERR_NOERROR) ++writes_[header];
    return result;
  }
  MMRESULT waveOutReset(HWAVEOUT hwo) override { return device_->waveOutReset(hwo); }
  MMRESULT waveOutClose(HWAVEOUT hwo) override {
    const MMRESULT result = device_->waveOutClose(hwo);
    closes_ += result == MMSYSERR_NOERROR ? 1 : 0;
    return result;
  }

  // Handles the thread's messages until every notification owed so far has reached the device, or
  // the time is up; false then.
  bool AwaitNotifications(milliseconds limit) {
    return PumpUntil([&] { return window_.taken >= Owed(); }, limit);
  }
  std::size_t Owed() const {
    // A header written again has come back from each earlier write; one still queued is owed
    // nothing for its latest.
    std::size_t dones = 0;
    for (const auto& [header, writes] : writes_) {
      dones += (header->dwFlags & WHDR_INQUEUE) != 0 ? writes - 1 : writes;
    }
    return opens_ + closes_ + dones;
  }
  std::size_t Taken() const { return window_.taken; }

 private:
  NotifyWindow window_;
  std::unique_ptr<WinmmWaveOut> device_;
  std::size_t opens_ = 0;
  std::size_t closes_ = 0;
  std::map<PWaveHdr, std::size_t> writes_;
};

const DeviceKind kWinmm{"Winmm",
                        [](MessageQueue& queue, bool) -> std::unique_ptr<WaveOut> {
                          return std::make_unique<WinmmRigDevice>(queue);
                        },
                        // The program's own path: the loop's wait handles winmm's messages, the
                        // window passes them to the device, and the queue delivers them.
                        [](WaveOut&, MessageQueue& queue, const std::function<bool()>& done) {
                          queue.WaitUntil(done, EventLoop::Clock::now() + milliseconds(10'000));
                        },
                        [](WaveOut& device, MessageQueue& queue) {
                          auto& winmm = static_cast<WinmmRigDevice&>(device);
                          if (!winmm.AwaitNotifications(milliseconds(5'000))) {
                            ADD_FAILURE() << "only " << winmm.Taken() << " of " << winmm.Owed()
                                          << " notifications came within 5 s";
                          }
                          queue.DeliverPending();
                        }};

class WaveOutContract
    : public ::testing::TestWithParam<std::tuple<const DeviceKind*, const ContractCase*>> {};

TEST_P(WaveOutContract, Holds) {
  const auto [kind, c] = GetParam();
  if (kind == &kWinmm && waveOutGetNumDevs() == 0) GTEST_SKIP() << "no sound device";
  Rig r(*kind);
  c->run(r);
}

const DeviceKind* const kKinds[] = {&contractcases::Fake(), &kWinmm};

INSTANTIATE_TEST_SUITE_P(Devices, WaveOutContract,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::ValuesIn(contractcases::AllCases())),
                         [](const auto& row) {
                           return std::get<0>(row.param)->name + "_" + std::get<1>(row.param)->name;
                         });

// Without a sound device (no server for Wine's driver to reach) an open fails as the contract
// says a device without a driver or sound server does.
TEST(WinmmWithoutDevice, AnswersNoDriver) {
  if (waveOutGetNumDevs() != 0) GTEST_SKIP() << "a sound device is present";
  Rig r(kWinmm, /*broken=*/true);
  contractcases::AnswersNoDriver(r);
}

// The raw calls under the device, their notifications to a window of the test.
class RawWinmm : public ::testing::Test {
 protected:
  void SetUp() override {
    if (waveOutGetNumDevs() == 0) GTEST_SKIP() << "no sound device";
    window_.handler = [this](UINT message, WPARAM wParam, LPARAM lParam) {
      if (message != MM_WOM_OPEN && message != MM_WOM_DONE && message != MM_WOM_CLOSE) {
        return false;
      }
      seen_.push_back({message, reinterpret_cast<HWAVEOUT>(wParam), lParam});
      return true;
    };
    for (WAVEHDR& h : headers_) {
      h.lpData = reinterpret_cast<char*>(samples_.data());
      h.dwBufferLength = static_cast<DWORD>(samples_.size() * 2);
    }
  }
  HWAVEOUT Open() {
    WAVEFORMATEX format = kToneFormat;
    HWAVEOUT handle = nullptr;
    EXPECT_EQ(::waveOutOpen(&handle, 0, &format, reinterpret_cast<DWORD_PTR>(window_.Handle()), 0,
                            CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    return handle;
  }
  // The messages for handle seen so far, in order.
  std::vector<UINT> SeenFor(HWAVEOUT handle) const {
    std::vector<UINT> messages;
    for (const Seen& s : seen_) {
      if (s.handle == handle) messages.push_back(s.message);
    }
    return messages;
  }

  struct Seen {
    UINT message;
    HWAVEOUT handle;
    LPARAM lParam;
  };
  NotifyWindow window_;
  std::vector<Seen> seen_;
  std::vector<int16_t> samples_ = std::vector<int16_t>(44100, 100);  // a second each
  WAVEHDR headers_[2]{};
};

// Closing a device that still holds headers: Windows refuses (WAVERR_STILLPLAYING); Wine closes it
// and drops the headers, which stay queued and never come back. WinmmWaveOut answers as Windows on
// both.
TEST_F(RawWinmm, CloseWithHeadersQueuedIsRefusedByWindowsAndDroppedByWine) {
  const HWAVEOUT handle = Open();
  for (WAVEHDR& h : headers_) {
    ASSERT_EQ(::waveOutPrepareHeader(handle, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(::waveOutWrite(handle, &h, sizeof h), MMSYSERR_NOERROR);
  }
  const MMRESULT closed = ::waveOutClose(handle);
  if (OnWine()) {
    EXPECT_EQ(closed, MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([&] { return SeenFor(handle).size() >= 2; }, milliseconds(5'000)));
    // A while longer than the headers' two seconds: none comes back.
    PumpUntil([] { return false; }, milliseconds(2'500));
    EXPECT_EQ(SeenFor(handle), (std::vector<UINT>{MM_WOM_OPEN, MM_WOM_CLOSE}));
    for (const WAVEHDR& h : headers_) {
      EXPECT_EQ(h.dwFlags & (WHDR_INQUEUE | WHDR_DONE), static_cast<DWORD>(WHDR_INQUEUE));
    }
  } else {
    EXPECT_EQ(closed, static_cast<MMRESULT>(WAVERR_STILLPLAYING));
    EXPECT_EQ(::waveOutReset(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(::waveOutClose(handle), MMSYSERR_NOERROR);
  }

  // The device, on either.
  MessageQueue queue(testsupport::TestLoop());
  Recorder target;
  WinmmWaveOut device(queue, window_.Handle());
  window_.handler = [&](UINT message, WPARAM wParam, LPARAM lParam) {
    return device.Notify(message, wParam, lParam);
  };
  HWAVEOUT opened{};
  ASSERT_EQ(device.waveOutOpen(&opened, 0, &kToneFormat, &target, 0, CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  WAVEHDR fresh[2]{};
  for (WAVEHDR& h : fresh) {
    h.lpData = reinterpret_cast<char*>(samples_.data());
    h.dwBufferLength = static_cast<DWORD>(samples_.size() * 2);
    ASSERT_EQ(device.waveOutPrepareHeader(opened, &h, kWaveHdrSize), MMSYSERR_NOERROR);
    ASSERT_EQ(device.waveOutWrite(opened, &h, kWaveHdrSize), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(device.waveOutClose(opened), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
  EXPECT_EQ(device.waveOutReset(opened), MMSYSERR_NOERROR);
  EXPECT_EQ(device.waveOutClose(opened), MMSYSERR_NOERROR);
  EXPECT_TRUE(PumpUntil(
      [&] {
        queue.DeliverPending();
        return target.msgs.size() >= 4;
      },
      milliseconds(5'000)));
  EXPECT_EQ(target.msgs,
            (std::vector<uint32_t>{MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_DONE, MM_WOM_CLOSE}));
  window_.handler = nullptr;
}

// What the contract's "never used twice" stands against: Wine gives the next open the handle value
// of a device just closed, before that device's MM_WOM_CLOSE has arrived.
TEST_F(RawWinmm, WineGivesAClosedDevicesHandleToTheNextOpen) {
  if (!OnWine()) GTEST_SKIP() << "Windows' handle values are its own";
  const HWAVEOUT first = Open();
  ASSERT_EQ(::waveOutClose(first), MMSYSERR_NOERROR);
  const HWAVEOUT second = Open();
  EXPECT_EQ(second, first);
  ASSERT_EQ(::waveOutClose(second), MMSYSERR_NOERROR);
  EXPECT_TRUE(PumpUntil([&] { return seen_.size() >= 4; }, milliseconds(5'000)));
  EXPECT_EQ(SeenFor(first),
            (std::vector<UINT>{MM_WOM_OPEN, MM_WOM_CLOSE, MM_WOM_OPEN, MM_WOM_CLOSE}));
}

}  // namespace
