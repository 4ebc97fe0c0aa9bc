#include "desktop/sdlwaveout.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "audio/wavecontract.h"
#include "desktop/sdllibrary.h"
#include "desktop/spscring.h"

namespace {

// Headers one device holds at a time: written and not yet handed back to the GUI thread. The
// finished-header queue has the same capacity, so it can never overflow.
constexpr std::size_t kMaxHeaders = 16;

}  // namespace

class SdlWaveOut::Device {
 public:
  struct Queued {
    PWaveHdr header;
    const char* data;
    uint32_t length;
    uint32_t position;
  };

  // From the GUI thread to the callback: the headers written, in order. The GUI thread never
  // takes SDL's device lock to hand one over, so a GUI thread preempted mid-write cannot stall
  // the audio thread. At most kMaxHeaders are held, so neither queue can overflow.
  SpscRing<Queued, kMaxHeaders> written;
  // From the first write until a reset: silence now counts as starved.
  std::atomic<bool> running{false};

  // The callback's own, touched by the GUI thread only while the device is paused (a pause is
  // made under SDL's device lock, which SDL holds around every callback, so once it returns the
  // callback no longer runs and what it wrote is visible).
  Queued current{};
  bool playing = false;  // current holds a header

  // From the callback to the GUI thread: headers played out, and how many so far.
  SpscRing<PWaveHdr, kMaxHeaders> finished;
  std::atomic<uint64_t> handedBack{0};
  // Raised when a header has been handed over; raising never blocks, locks or allocates.
  EventLoop::Signal* wake = nullptr;
  std::atomic<uint64_t>* starved = nullptr;

  // GUI thread only.
  SDL_AudioDeviceID id = 0;
  MessageTarget* target = nullptr;
  std::size_t inFlight = 0;  // written and not yet given back to the target
  uint64_t handedIn = 0;     // written, less those a reset took back: held = handedIn - handedBack
  std::unique_ptr<EventLoop::Signal> signal;  // wake's owner

  // SDL's audio thread. Copies and hands over; never locks, allocates, waits or logs.
  static void Callback(void* userdata, Uint8* stream, int len) {
    auto* device = static_cast<Device*>(userdata);
    auto* out = reinterpret_cast<char*>(stream);
    auto remaining = static_cast<std::size_t>(len);
    bool handedOver = false;
    while (remaining > 0) {
      if (!device->playing) {
        if (!device->written.Pop(device->current)) break;
        device->playing = true;
      }
      Queued& item = device->current;
      const std::size_t n = std::min<std::size_t>(remaining, item.length - item.position);
      std::memcpy(out, item.data + item.position, n);
      out += n;
      remaining -= n;
      item.position += static_cast<uint32_t>(n);
      if (item.position == item.length) {
        device->finished.Push(item.header);
        device->handedBack.fetch_add(1, std::memory_order_release);
        device->playing = false;
        handedOver = true;
      }
    }
    if (remaining > 0) {
      std::memset(out, 0, remaining);
      if (device->running.load(std::memory_order_relaxed)) {
        device->starved->fetch_add(1, std::memory_order_relaxed);
      }
    }
    if (handedOver) device->wake->Raise();
  }
};

// SDL's audio subsystem starts at the first open: loading the sound server's client and
// connecting to it costs start-up time and memory that a user who never plays should not pay.
SdlWaveOut::SdlWaveOut(MessageQueue& queue, StreamIdentity identity)
    : notifier_(queue), loop_(queue.Loop()), identity_(std::move(identity)) {}

SdlWaveOut::~SdlWaveOut() {
  FinishClosing();
  for (auto& entry : open_) {
    Device& device = *entry.second;
    sdl_->CloseAudioDevice(device.id);
    device.signal.reset();
  }
  open_.clear();
  if (audioReady_) sdl_->QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlWaveOut::EnsureAudio() {
  if (audioReady_) return true;
  if (sdl_ == nullptr) sdl_ = SdlLibrary::Get(loop_);
  if (sdl_ == nullptr) return false;
  // SDL would otherwise turn SIGINT and SIGTERM into quit events nobody reads.
  sdl_->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL asks a PulseAudio server for a buffer of one callback (23 ms), which a busy desktop
  // cannot always refill in time: the sink then plays gaps. Of 200 ms the server keeps 120 on the
  // client's side, and a stalled machine once ran that dry; of 400 ms it keeps 220. A
  // deeper buffer delays neither the start (the stream is written ahead at once) nor the stop
  // (closing the stream drops what it holds). A value the user set is kept.
  setenv("PULSE_LATENCY_MSEC", "400", 0);
  // SDL 2.26 tries PulseAudio, then ALSA, and its own PipeWire driver only after that; a newer
  // SDL may prefer the PipeWire driver, which plays gaps at small graph quanta. PipeWire serves
  // PulseAudio clients, so PulseAudio comes first; without that service PipeWire's own driver
  // still comes before ALSA. A driver the user chose (SDL_AUDIODRIVER) wins over this hint.
  sdl_->SetHint(SDL_HINT_AUDIODRIVER, "pulseaudio,pipewire,alsa");
  AnnounceIdentity();
  if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  sdl_->EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
  sdl_->EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
  audioReady_ = true;
  return true;
}

void SdlWaveOut::AnnounceIdentity() {
  // Read by SDL's PulseAudio and PipeWire backends when they connect. A hint or variable the user
  // set is kept. The media role stays unset: none of the roles a server's policy acts on (music,
  // game, phone, ...) fits the tone, and a wrong one could lower or reroute it.
  if (!identity_.appName.empty()) sdl_->SetHint(SDL_HINT_APP_NAME, identity_.appName.c_str());
  if (!identity_.streamName.empty()) {
    sdl_->SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, identity_.streamName.c_str());
  }
  // The id and icon have no SDL hint: PulseAudio's client library (also for PipeWire's PulseAudio
  // service) takes further properties from PULSE_PROP_*, and PipeWire's streams from
  // PIPEWIRE_PROPS.
  std::string pipewire;
  if (!identity_.appId.empty()) {
    setenv("PULSE_PROP_application.id", identity_.appId.c_str(), 0);
    pipewire += " application.id = \"" + identity_.appId + "\"";
  }
  if (!identity_.iconName.empty()) {
    setenv("PULSE_PROP_application.icon_name", identity_.iconName.c_str(), 0);
    pipewire += " application.icon-name = \"" + identity_.iconName + "\"";
  }
  if (!pipewire.empty()) setenv("PIPEWIRE_PROPS", ("{" + pipewire + " }").c_str(), 0);
}

void SdlWaveOut::FinishClosing() {
  if (closer_.joinable()) closer_.join();
  closing_.reset();
}

SdlWaveOut::Device* SdlWaveOut::Find(HWAVEOUT handle) {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : it->second.get();
}

void SdlWaveOut::Drain(HWAVEOUT handle, Device& device) {
  PWaveHdr header = nullptr;
  while (device.finished.Pop(header)) GiveBack(handle, device, header);
}

void SdlWaveOut::GiveBack(HWAVEOUT handle, Device& device, PWaveHdr header) {
  --device.inFlight;
  notifier_.HandBack(device.target, handle, header);
}

MMRESULT SdlWaveOut::waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                                 MessageTarget* target, uintptr_t /*instance*/, uint32_t fdwOpen) {
  if (const MMRESULT refused = WaveContract::Open(phwo, deviceId, format, target, fdwOpen)) {
    return refused;
  }

  auto device = std::make_unique<Device>();
  device->starved = &starved_;
  device->target = target;
  device->id = OpenSdlDevice(*device);
  if (device->id == 0) return MMSYSERR_NODRIVER;
  *phwo = Adopt(std::move(device));
  notifier_.Opened(target, *phwo);
  return MMSYSERR_NOERROR;
}

static_assert(std::is_same_v<SDL_AudioDeviceID, uint32_t>);

uint32_t SdlWaveOut::OpenSdlDevice(Device& device) {
  SDL_AudioSpec wanted{};
  wanted.freq = kSamplingRate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 1;
  wanted.samples = kCallbackFrames;
  wanted.callback = &Device::Callback;
  wanted.userdata = &device;
  SDL_AudioSpec obtained{};
  FinishClosing();
  // Opened paused: the stream runs from the first write.
  SDL_AudioDeviceID id = 0;
  if (EnsureAudio()) id = sdl_->OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (id == 0 && open_.empty()) {
    // A sound server that went away and came back needs a fresh start of SDL's backend, which
    // keeps its first connection; possible only while none of this layer's devices is open.
    if (audioReady_) sdl_->QuitSubSystem(SDL_INIT_AUDIO);
    audioReady_ = false;
    if (EnsureAudio()) id = sdl_->OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  }
  // Without the library its loader has said why; otherwise SDL (and its sound server) knows.
  if (id == 0 && sdl_ != nullptr) {
    loop_.Warn(LogCategory::kAudio,
               std::string("the sound device could not be opened: ") + sdl_->GetError());
  }
  return id;
}

HWAVEOUT SdlWaveOut::Adopt(std::unique_ptr<Device> device) {
  const HWAVEOUT handle = nextHandle_++;
  // The callback runs only from the first write on (the device opens paused).
  device->signal = loop_.MakeSignal([this, handle] {
    if (Device* open = Find(handle)) Drain(handle, *open);
  });
  device->wake = device->signal.get();
  open_.emplace(handle, std::move(device));
  return handle;
}

MMRESULT SdlWaveOut::waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  return WaveContract::MarkPrepared(Find(hwo) != nullptr, header, size);
}

MMRESULT SdlWaveOut::waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  return WaveContract::MarkUnprepared(Find(hwo) != nullptr, header, size);
}

MMRESULT SdlWaveOut::waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  Device* device = Find(hwo);
  if (const MMRESULT refused = WaveContract::Write(device != nullptr, header, size)) return refused;
  // A device that SDL lost (server gone, device removed) plays nothing more.
  if (sdl_->GetAudioDeviceStatus(device->id) == SDL_AUDIO_STOPPED) {
    // SDL sets no error text when its backend drops a device; say what it does report.
    const char* why = sdl_->GetError();
    loop_.Warn(LogCategory::kAudio,
               std::string("the sound device was lost: SDL reports it stopped ") +
                   (why != nullptr && *why != '\0' ? why : "(no further reason)"));
    return MMSYSERR_NODRIVER;
  }
  if (device->inFlight == kMaxHeaders) return MMSYSERR_NOMEM;

  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  ++device->inFlight;
  ++device->handedIn;
  device->written.Push(Device::Queued{header, header->lpData, header->dwBufferLength, 0});
  // Only the first write after an open or a reset starts the device; SDL takes its device lock
  // for that, but the stream plays nothing yet, so a stall there costs no sound.
  if (!device->running.exchange(true, std::memory_order_relaxed)) {
    sdl_->PauseAudioDevice(device->id, 0);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT SdlWaveOut::waveOutReset(HWAVEOUT hwo) {
  Device* device = Find(hwo);
  if (const MMRESULT refused = WaveContract::Handle(device != nullptr)) return refused;
  // Paused under SDL's lock: once it is released the callback no longer runs, and its side of
  // the hand-over is this thread's until the next write starts the device again.
  sdl_->LockAudioDevice(device->id);
  sdl_->PauseAudioDevice(device->id, 1);
  sdl_->UnlockAudioDevice(device->id);
  device->running.store(false, std::memory_order_relaxed);

  // Headers that finished before the reset come back first, then the one being played and those
  // still waiting, in the order written.
  Drain(hwo, *device);
  if (device->playing) {
    device->playing = false;
    --device->handedIn;
    GiveBack(hwo, *device, device->current.header);
  }
  Device::Queued waiting{};
  while (device->written.Pop(waiting)) {
    --device->handedIn;
    GiveBack(hwo, *device, waiting.header);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT SdlWaveOut::waveOutClose(HWAVEOUT hwo) {
  Device* device = Find(hwo);
  if (const MMRESULT refused = WaveContract::Handle(device != nullptr)) return refused;
  // Headers the callback still holds; those it has handed back are given back below.
  if (device->handedIn != device->handedBack.load(std::memory_order_acquire)) {
    return WAVERR_STILLPLAYING;
  }

  // Paused under SDL's lock: once that returns, the callback never runs again, so what it
  // handed over is all there is, and its wake-up descriptor can go.
  sdl_->PauseAudioDevice(device->id, 1);
  Drain(hwo, *device);
  device->wake = nullptr;
  device->signal.reset();
  MessageTarget* target = device->target;
  const SDL_AudioDeviceID id = device->id;
  FinishClosing();
  const auto it = open_.find(hwo);
  closing_ = std::move(it->second);  // the callback's data lives until SDL has let go
  open_.erase(it);
  closer_ = std::thread([close = sdl_->CloseAudioDevice, id] { close(id); });
  notifier_.Closed(target, hwo);
  return MMSYSERR_NOERROR;
}
