#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/messagequeue.h"
#include "audio/playbackengine.h"
#include "audio/playbackobserver.h"
#include "audio/waveout.h"
#include "export/savecommand.h"
#include "session/sessionview.h"
#include "synth/synthesizer.h"
#include "synth/tracepoints.h"

// The program's wiring, apart from any widget: the synthesizer and its trace, the notification
// queue, the device (made by the factory it is given), the playback engine and the save command,
// and what each user action does with them. The window is its view; the tests drive the same
// object with a view of their own.
class SynthSession : private PlaybackObserver {
 public:
  using DeviceFactory = std::function<std::unique_ptr<WaveOut>(MessageQueue&)>;

  // Builds the first table and its trace for an area of traceWidth × traceHeight device pixels.
  // The loop is the front end's, and outlives the session.
  // The file writer is the system's atomic write unless the front end brings its own.
  SynthSession(SessionView& view, EventLoop& loop, const DeviceFactory& makeDevice, int traceWidth,
               int traceHeight, SaveCommand::Clock now = std::chrono::system_clock::now,
               SaveCommand::FileWriter write = AtomicFileWriter::WriteFile);
  // Releases the device as FormDestroy does.
  ~SynthSession() override;
  SynthSession(const SynthSession&) = delete;
  SynthSession& operator=(const SynthSession&) = delete;

  Synthesizer& Synth() { return *synth_; }
  const Synthesizer& Synth() const { return *synth_; }
  const TracePoints& Trace() const { return *trace_; }
  MessageQueue& Queue() { return *queue_; }
  PlaybackEngine& Engine() { return *engine_; }

  // A level slider or the base-frequency slider moved: the new value, kept within the slider's
  // range. The table follows at the next Rebuild.
  void SetLevel(int index, int32_t level);
  void SetBaseFreq(int32_t hz);
  // After a change of levels or base frequency: the table, then the trace, then a running tone
  // is stopped (press Start again to hear the new one).
  void Rebuild();
  // The trace area was laid anew at a new size.
  void TraceAreaResized(int width, int height);

  void PlayBtnClick();
  // Stops a running tone (so that no notification arrives while the dialog is open), asks for a
  // name, then renders and writes the block; a failure is shown as a warning.
  void SaveBtnClick();
  // A view whose dialog cannot wait inside SaveBtnClick (the browser's picker) answers it with
  // nothing and, once a name is confirmed, takes the file's bytes here and writes them itself;
  // SaveFailed reports a write that failed, as a failed save is reported.
  std::vector<uint8_t> RenderSaveFile();
  void SaveFailed(const std::string& path, const std::string& reason);
  // The window is closing: the tone stops and stays stopped.
  void FormClose();
  // The window goes away: the device is released. Safe to call more than once.
  void FormDestroy();

 private:
  // PlaybackObserver
  void PlayingChanged(bool playing) override;
  void PlaybackFailed(Failure failure, MMRESULT result) override;

  SessionView& view_;
  std::unique_ptr<MessageQueue> queue_;
  std::unique_ptr<Synthesizer> synth_;
  std::unique_ptr<TracePoints> trace_;
  std::unique_ptr<WaveOut> device_;
  std::unique_ptr<PlaybackEngine> engine_;
  std::unique_ptr<SaveCommand> save_;
};
