#include "support/pollloop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

class PollLoop::LoopTimer : public EventLoop::Timer {
 public:
  LoopTimer(PollLoop& loop, std::function<void()> onTick)
      : loop_(loop), onTick_(std::move(onTick)) {}
  ~LoopTimer() override { Stop(); }
  void Start(std::chrono::milliseconds interval) override {
    Stop();
    id_ = loop_.AddTimer(TimerEntry{Clock::now() + interval, interval, onTick_});
  }
  void Stop() override {
    if (id_ != 0) loop_.RemoveTimer(id_);
    id_ = 0;
  }
  bool Active() const override { return id_ != 0 && loop_.timers_.contains(id_); }

 private:
  PollLoop& loop_;
  std::function<void()> onTick_;
  uint64_t id_ = 0;
};

class PollLoop::FdSignal : public EventLoop::Signal {
 public:
  FdSignal(PollLoop& loop, std::function<void()> onRaised)
      : loop_(loop), fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), onRaised_(std::move(onRaised)) {
    loop_.signals_[fd_] = &onRaised_;
  }
  ~FdSignal() override {
    loop_.signals_.erase(fd_);
    ::close(fd_);
  }
  void Raise() override {
    const uint64_t one = 1;
    const ssize_t written = ::write(fd_, &one, sizeof one);
    static_cast<void>(written);  // a full counter still wakes the reader
  }

 private:
  PollLoop& loop_;
  int fd_;
  std::function<void()> onRaised_;
};

PollLoop::PollLoop() = default;
PollLoop::~PollLoop() = default;

void PollLoop::PostWake(Client& client) {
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
    woken_.erase(woken_.begin());
    client->DeliverPending();
    return;
  }
  Clock::time_point until = deadline;
  for (const auto& [id, timer] : timers_) until = std::min(until, timer.due);
  std::vector<pollfd> fds;
  for (const auto& [fd, handler] : signals_) fds.push_back(pollfd{fd, POLLIN, 0});
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(
      std::max(Clock::duration::zero(), until - Clock::now()));
  const int timeout = until == Clock::time_point::max()
                          ? -1
                          : static_cast<int>(std::min<int64_t>(left.count(), 60'000));
  if (::poll(fds.data(), fds.size(), timeout) > 0) {
    for (const pollfd& ready : fds) {
      if ((ready.revents & POLLIN) == 0) continue;
      uint64_t count = 0;
      const ssize_t got = ::read(ready.fd, &count, sizeof count);
      static_cast<void>(got);
      // The handler may close other signals: look it up again.
      if (const auto it = signals_.find(ready.fd); it != signals_.end()) (*it->second)();
    }
    return;
  }
  const Clock::time_point now = Clock::now();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.due > now) continue;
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

bool PollLoop::RunUntil(const std::function<bool()>& progress, Clock::time_point deadline) {
  while (!progress()) {
    if (Clock::now() >= deadline) return progress();
    RunOnce(deadline);
  }
  return true;
}

std::unique_ptr<EventLoop::Timer> PollLoop::MakeTimer(std::function<void()> onTick) {
  return std::make_unique<LoopTimer>(*this, std::move(onTick));
}

std::unique_ptr<EventLoop::Signal> PollLoop::MakeSignal(std::function<void()> onRaised) {
  return std::make_unique<FdSignal>(*this, std::move(onRaised));
}

void PollLoop::Warn(std::string_view category, std::string_view text) {
  warnings.push_back(Warning{std::string(category), std::string(text)});
  if (!quiet) {
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(category.size()), category.data(),
                 static_cast<int>(text.size()), text.data());
  }
}

void PollLoop::RunFor(std::chrono::milliseconds time, const std::function<bool()>& stop) {
  RunUntil([&] { return stop && stop(); }, Clock::now() + time);
}

void PollLoop::After(std::chrono::milliseconds delay, std::function<void()> fn) {
  AddTimer(TimerEntry{Clock::now() + delay, std::chrono::milliseconds{0}, std::move(fn)});
}
