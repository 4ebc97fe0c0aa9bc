/*
 * Turns user actions into calls on the synthesizer, trace, engine and save command, and the
 * engine's reports into calls on the view. A slider change only stores a value; Rebuild brings the
 * table and trace up to date. Playback and saving share one synthesizer and its phase, and a save
 * stops the tone before it renders. Failures are logged, then shown.
 */
#include "session/synthsession.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

// Members are built in declaration order, each from earlier ones: the engine needs the
// synthesizer, the device and the queue. Destruction runs the other way, so the engine goes before
// them.
SynthSession::SynthSession(SessionView& view, EventLoop& loop, const DeviceFactory& makeDevice,
                           int traceWidth, int traceHeight, SaveCommand::Clock now,
                           SaveCommand::FileWriter write)
    : view_(view),
      queue_(std::make_unique<MessageQueue>(loop)),
      synth_(std::make_unique<Synthesizer>()),
      trace_(std::make_unique<TracePoints>(traceWidth, traceHeight)),
      device_(makeDevice(*queue_)),
      engine_(std::make_unique<PlaybackEngine>(*synth_, *device_, *queue_,
                                               static_cast<PlaybackObserver&>(*this))),
      save_(std::make_unique<SaveCommand>(*synth_, std::move(now), std::move(write))) {
  // Last, since Rebuild asks the engine whether it is playing.
  Rebuild();
}

SynthSession::~SynthSession() {
  FormDestroy();
}

void SynthSession::SetLevel(int index, int32_t level) {
  // A level of 130 is stored as 100; an index outside -1 to 8 throws from the array's at().
  synth_->Amp[index] = std::clamp(level, int32_t{0}, int32_t{100});
}

void SynthSession::SetBaseFreq(int32_t hz) {
  // The range keeps the table between 34 entries (44100 / 1280) and 172 (44100 / 256).
  synth_->BaseFreq = std::clamp(hz, kMinFreq, kMaxFreq);
}

void SynthSession::Rebuild() {
  synth_->BuildSynthTab();
  trace_->Compute(*synth_);
  if (engine_->Playing()) engine_->StopSound();
}

void SynthSession::TraceAreaResized(int width, int height) {
  trace_->Refit(width, height);
  trace_->Compute(*synth_);
}

void SynthSession::PlayBtnClick() {
  engine_->PlayBtnClick();
}

void SynthSession::SaveBtnClick() {
  if (engine_->Playing()) engine_->StopSound();
  const SaveDialogSettings settings;
  const std::optional<std::string> chosen = view_.RunSaveDialog(settings);
  // Cancelling leaves the tone stopped and shows no warning.
  if (!chosen) return;
  const std::string path = settings.WithDefaultSuffix(*chosen);
  if (const std::error_code error = save_->Save(path)) {
    queue_->Loop().Warn(LogCategory::kSave, "could not save \"" + path + "\" - " + error.message());
    view_.ShowWarning({SessionView::Warning::Kind::kSave, MMSYSERR_NOERROR, path, error});
  }
}

std::vector<uint8_t> SynthSession::RenderSaveFile() {
  return save_->Render();
}

void SynthSession::SaveFailed(const std::string& path, const std::string& reason) {
  queue_->Loop().Warn(LogCategory::kSave, "could not save \"" + path + "\" - " + reason);
  SessionView::Warning warning{SessionView::Warning::Kind::kSave, MMSYSERR_NOERROR, path, {}};
  warning.reason = reason;
  view_.ShowWarning(warning);
}

void SynthSession::FormClose() {
  engine_->FormClose();
}

void SynthSession::FormDestroy() {
  engine_->FormDestroy();
}

void SynthSession::PlayingChanged(bool playing) {
  view_.ShowPlaying(playing);
}

void SynthSession::PlaybackFailed(Failure failure, MMRESULT result) {
  using Kind = SessionView::Warning::Kind;
  // These starting values are the ones for kOpen, whose case therefore only breaks.
  Kind kind = Kind::kDeviceOpen;
  const char* what = "open failed";
  switch (failure) {
    case Failure::kOpen:
      break;
    case Failure::kPrepareHeader:
      kind = Kind::kPrepareHeader;
      what = "prepare failed";
      break;
    case Failure::kLost:
      kind = Kind::kDeviceLost;
      what = "playback stopped: a block was refused";
      break;
    case Failure::kStalled:
      kind = Kind::kDeviceStalled;
      what = "playback stopped: the device gave no block back";
      break;
  }
  // Logged first, because ShowWarning returns only once the user has closed the warning.
  queue_->Loop().Warn(LogCategory::kAudio,
                      std::string(what) + " with device status " + std::to_string(result));
  view_.ShowWarning({kind, result, {}, {}});
}
