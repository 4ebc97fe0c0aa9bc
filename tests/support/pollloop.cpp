/*
 * Runs an event loop in rounds: a round delivers one wake-up, or else waits for signals and runs
 * their handlers, or else fires one due timer. RunUntil repeats rounds until its condition holds
 * or the deadline passes. Timer and signal objects enter themselves in the loop's tables and
 * remove themselves through a reference to it, so the loop must outlive them.
 */
#include "support/pollloop.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <utility>

class PollLoop::LoopTimer : public EventLoop::Timer {
 public:
  LoopTimer(PollLoop& loop, std::function<void()> onTick)
      : loop_(loop), onTick_(std::move(onTick)) {}
  ~LoopTimer() override { Stop(); }
  void Start(std::chrono::milliseconds interval) override {
    // Without this a restart would leave the old entry ticking, with its id lost and no way to
    // remove it.
    Stop();
    id_ = loop_.AddTimer(TimerEntry{Clock::now() + interval, interval, onTick_});
  }
  void Stop() override {
    if (id_ != 0) loop_.RemoveTimer(id_);
    id_ = 0;
  }
  // The loop itself erases an entry with a zero interval when it fires, so a nonzero id_ alone
  // does not prove that the timer is still running.
  bool Active() const override { return id_ != 0 && loop_.timers_.contains(id_); }

 private:
  PollLoop& loop_;
  std::function<void()> onTick_;
  uint64_t id_ = 0;
};

// An eventfd, or on Windows an auto-reset event: raised any number of times, it wakes the loop
// once.
class PollLoop::LoopSignal : public EventLoop::Signal {
 public:
  LoopSignal(PollLoop& loop, std::function<void()> onRaised)
      : loop_(loop), waitable_(Make()), onRaised_(std::move(onRaised)) {
    // The table points at the member, so the object must stay at its address until the destructor
    // removes the entry. That happens before the handle is closed, so the loop does not wait on a
    // dead one.
    loop_.signals_[waitable_] = &onRaised_;
  }
  ~LoopSignal() override {
    loop_.signals_.erase(waitable_);
#ifdef _WIN32
    ::CloseHandle(waitable_);
#else
    ::close(waitable_);
#endif
  }
  void Raise() override {
#ifdef _WIN32
    ::SetEvent(waitable_);
#else
    const uint64_t one = 1;
    const ssize_t written = ::write(waitable_, &one, sizeof one);
    static_cast<void>(written);  // a full counter still wakes the reader
#endif
  }

 private:
  static Waitable Make() {
#ifdef _WIN32
    return ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
#else
    // Non-blocking, so neither a write to a full counter nor a read of an empty one can hang the
    // loop.
    return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
#endif
  }

  PollLoop& loop_;
  Waitable waitable_;
  std::function<void()> onRaised_;
};

PollLoop::PollLoop() = default;
PollLoop::~PollLoop() = default;

void PollLoop::PostWake(Client& client) {
  // A client waits at most once, however often it is woken before its turn.
  if (std::find(woken_.begin(), woken_.end(), &client) == woken_.end()) woken_.push_back(&client);
}

void PollLoop::CancelWakes(Client& client) {
  std::erase(woken_, &client);
}

uint64_t PollLoop::AddTimer(TimerEntry entry) {
  const uint64_t id = nextTimer_++;
  timers_.emplace(id, std::move(entry));
  return id;
}

void PollLoop::RemoveTimer(uint64_t id) {
  timers_.erase(id);
}

void PollLoop::RunOnce(Clock::time_point deadline) {
  // Wake-ups first: they go ahead of everything else, as a GUI loop's posted events do.
  if (!woken_.empty()) {
    Client* client = woken_.front();
    // Removed before the delivery, so a wake posted from inside DeliverPending is queued anew, not
    // swallowed as a duplicate.
    woken_.erase(woken_.begin());
    client->DeliverPending();
    return;
  }
  Clock::time_point until = deadline;
  for (const auto& [id, timer] : timers_) until = std::min(until, timer.due);
  // Rounded up: a timer due in 2.3 ms waits 3 ms. Rounding down would wake too early and spin with
  // zero timeouts until it is due.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      std::max(Clock::duration::zero(), until - Clock::now()));
  // Without a deadline or timers the wait is endless. Otherwise it is capped at a minute, which
  // also fits an int; the caller then simply starts another round.
  const int timeout = until == Clock::time_point::max()
                          ? -1
                          : static_cast<int>(std::min<int64_t>(left.count(), 60'000));
  if (WaitForSignals(timeout)) return;
  const Clock::time_point now = Clock::now();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.due > now) continue;
    // A copy, because the entry may be erased just below or by the callback itself, which would
    // destroy the function while it runs.
    std::function<void()> fn = it->second.fn;
    if (it->second.interval.count() == 0) {
      timers_.erase(it);
    } else {
      // Missed ticks are not made up, as a GUI toolkit's timers do not make them up.
      it->second.due = now + it->second.interval;
    }
    fn();  // may start, stop or run timers: one per round
    return;
  }
}

bool PollLoop::WaitForSignals(int timeoutMs) {
  std::vector<Waitable> raised;
#ifdef _WIN32
  std::vector<HANDLE> events;
  for (const auto& [event, handler] : signals_) events.push_back(event);
  const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  if (events.empty()) {
    ::Sleep(timeout);
    return false;
  }
  // One wait takes one raised event; the others raised meanwhile are taken without waiting.
  const DWORD count =
      static_cast<DWORD>(std::min<std::size_t>(events.size(), MAXIMUM_WAIT_OBJECTS));
  const DWORD woken = ::WaitForMultipleObjects(count, events.data(), FALSE, timeout);
  // A timeout and a failed wait both return values above this range.
  if (woken >= WAIT_OBJECT_0 + count) return false;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // The wait above has already reset the event that ended it, so it is recognised by index;
    // asking again would miss it. For the others the zero wait both tests and resets.
    if (i == woken - WAIT_OBJECT_0 || ::WaitForSingleObject(events[i], 0) == WAIT_OBJECT_0) {
      raised.push_back(events[i]);
    }
  }
#else
  std::vector<pollfd> fds;
  for (const auto& [fd, handler] : signals_) fds.push_back(pollfd{fd, POLLIN, 0});
  // Covers a timeout and an error such as an interrupted wait; RunOnce then looks for due timers.
  if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return false;
  for (const pollfd& ready : fds) {
    if ((ready.revents & POLLIN) == 0) continue;
    uint64_t count = 0;
    // Reading sets the counter back to zero. Otherwise the descriptor would stay readable and the
    // handler would run again each round.
    const ssize_t got = ::read(ready.fd, &count, sizeof count);
    static_cast<void>(got);
    raised.push_back(ready.fd);
  }
#endif
  for (const Waitable waitable : raised) {
    // The handler may close other signals: look it up again.
    if (const auto it = signals_.find(waitable); it != signals_.end()) (*it->second)();
  }
  return true;
}

bool PollLoop::RunUntil(const std::function<bool()>& progress, Clock::time_point deadline) {
  while (!progress()) {
    // Asked once more, since the condition may have come true since the last check.
    if (Clock::now() >= deadline) return progress();
    RunOnce(deadline);
  }
  return true;
}

std::unique_ptr<EventLoop::Timer> PollLoop::MakeTimer(std::function<void()> onTick) {
  return std::make_unique<LoopTimer>(*this, std::move(onTick));
}

std::unique_ptr<EventLoop::Signal> PollLoop::MakeSignal(std::function<void()> onRaised) {
  return std::make_unique<LoopSignal>(*this, std::move(onRaised));
}

void PollLoop::Warn(std::string_view category, std::string_view text) {
  warnings.push_back(Warning{std::string(category), std::string(text)});
  if (!quiet) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(category.size()), category.data(),
                 static_cast<int>(text.size()), text.data());
  }
}

void PollLoop::RunFor(std::chrono::milliseconds time, const std::function<bool()>& stop) {
  // Without a stop function the condition stays false and the loop runs for the full time.
  RunUntil([&] { return stop && stop(); }, Clock::now() + time);
}

void PollLoop::After(std::chrono::milliseconds delay, std::function<void()> fn) {
  // The zero interval makes it fire once. No id is handed back, so whatever fn refers to must live
  // until then.
  AddTimer(TimerEntry{Clock::now() + delay, std::chrono::milliseconds{0}, std::move(fn)});
}
