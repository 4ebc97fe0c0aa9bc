#include "web/webeventloop.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The loops alive: a microtask cannot be taken back, and one may outlive its loop.
std::vector<const WebEventLoop*>& Alive() {
  static std::vector<const WebEventLoop*> alive;
  return alive;
}

// clang-format off
EM_JS(void, web_queue_wake, (void* loop), {
  queueMicrotask(function() { _web_loop_wake(loop); });
});

// Intervals by their timer (a browser's id is a number, Node's an object). Once cleared, an
// interval calls no more, so a timer gone never hears from it.
EM_JS(void, web_start_interval, (void* timer, int milliseconds), {
  Module.intervals = Module.intervals || new Map();
  Module.intervals.set(timer, setInterval(function() { _web_timer_tick(timer); }, milliseconds));
});

EM_JS(void, web_stop_interval, (void* timer), {
  clearInterval(Module.intervals.get(timer));
  Module.intervals.delete(timer);
});

EM_JS(void, web_console_warn, (const char* line), {
  console.warn(UTF8ToString(line));
});
// clang-format on

class WebTimer : public EventLoop::Timer {
 public:
  explicit WebTimer(std::function<void()> onTick) : onTick_(std::move(onTick)) {}
  ~WebTimer() override { Stop(); }
  void Start(std::chrono::milliseconds interval) override {
    Stop();
    web_start_interval(this, static_cast<int>(interval.count()));
    active_ = true;
  }
  void Stop() override {
    if (!active_) return;
    web_stop_interval(this);
    active_ = false;
  }
  bool Active() const override { return active_; }
  void Tick() { onTick_(); }

 private:
  std::function<void()> onTick_;
  bool active_ = false;
};

}  // namespace

WebEventLoop::WebEventLoop() {
  Alive().push_back(this);
}

WebEventLoop::~WebEventLoop() {
  std::erase(Alive(), this);
}

void WebEventLoop::PostWake(Client& client) {
  if (std::find(woken_.begin(), woken_.end(), &client) == woken_.end()) woken_.push_back(&client);
  if (!wakePosted_) {
    wakePosted_ = true;
    web_queue_wake(this);
  }
}

void WebEventLoop::CancelWakes(Client& client) {
  std::erase(woken_, &client);
}

void WebEventLoop::Wake() {
  wakePosted_ = false;
  // A client may post again, or go away, while it delivers.
  while (!woken_.empty()) {
    Client* client = woken_.front();
    woken_.erase(woken_.begin());
    client->DeliverPending();
  }
}

bool WebEventLoop::RunUntil(const std::function<bool()>& progress, Clock::time_point /*deadline*/) {
  // Nothing can arrive while the page's script runs: the answer is what delivering gives now.
  return progress();
}

std::unique_ptr<EventLoop::Timer> WebEventLoop::MakeTimer(std::function<void()> onTick) {
  return std::make_unique<WebTimer>(std::move(onTick));
}

std::unique_ptr<EventLoop::Signal> WebEventLoop::MakeSignal(std::function<void()> /*onRaised*/) {
  return nullptr;
}

void WebEventLoop::Warn(std::string_view category, std::string_view text) {
  std::string line(category);
  line += ": ";
  line += text;
  web_console_warn(line.c_str());
}

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_loop_wake(WebEventLoop* loop) {
  if (std::find(Alive().begin(), Alive().end(), loop) != Alive().end()) loop->Wake();
}

EMSCRIPTEN_KEEPALIVE void web_timer_tick(void* timer) {
  static_cast<WebTimer*>(timer)->Tick();
}

}  // extern "C"
