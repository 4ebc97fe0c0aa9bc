/*
 * Declares the Qt main window, which joins the handlers of the sliders and buttons to the
 * synthesizer, the playback engine and the save command. The sound device comes from a factory
 * given to the constructor, so nothing here depends on a concrete output. The overrides of the two
 * view interfaces are the way back from playback and saving to the widgets.
 */
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "messagequeue.h"
#include "playbackengine.h"
#include "playbackview.h"
#include "savecommand.h"
#include "savehost.h"
#include "synthesizer.h"
#include "waveout.h"

// Only pointers to these types are held here, so declarations are enough.
class QFileDialog;
class QLabel;
class QPushButton;
class TPaintBox;
class TPanel;
class TTrackBar;

// The main window: the layout, the handlers of its controls and the program's lifecycle. It owns
// the synthesizer, the playback engine and the save command, and is their view.
class TSynthSound : public QWidget, public PlaybackView, public SaveHost {
 public:
  using DeviceFactory = std::function<std::unique_ptr<WaveOut>(MessageQueue&)>;

  explicit TSynthSound(DeviceFactory makeDevice, QWidget* parent = nullptr);
  ~TSynthSound() override;

  // Synth and Engine dereference without a check: call them only while the objects exist.
  Synthesizer& Synth() { return *synth_; }
  PlaybackEngine& Engine() { return *engine_; }
  TPaintBox* PaintBox() const { return PaintBox1; }

  // PlaybackView
  void SetPlayCaption(const QString& caption) override;
  void ShowWarning(const QString& message) override;
  // SaveHost
  bool IsPlaying() const override;
  void StopSound() override;
  std::optional<std::string> RunSaveDialog(const SaveDialogSettings& settings) override;
  void ShowSaveWarning(const std::string& message) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildLayout();
  void FormCreate();
  void FormClose();
  void FormDestroy();

  void UpdateSound();
  void EraseWave();
  void DrawWave();
  void PaintBox1Paint();
  void TraceAreaResized();

  void TrackBarChange(TTrackBar* sender);
  void BaseFreqBarChange();
  void PlayBtnClick();
  void SaveBtnClick();
  void CloseBtnClick();

  // Unless reset earlier, these members go in reverse order: the save command, the engine, the
  // device, then the synthesizer. A later one can therefore still use an earlier one in its
  // destructor.
  DeviceFactory makeDevice_;
  std::unique_ptr<Synthesizer> synth_;
  MessageQueue* queue_ = nullptr;
  std::unique_ptr<WaveOut> device_;
  std::unique_ptr<PlaybackEngine> engine_;
  std::unique_ptr<SaveCommand> save_;

  TPanel* Panel1 = nullptr;
  TPanel* Panel2 = nullptr;
  TPanel* Panel3 = nullptr;
  TPaintBox* PaintBox1 = nullptr;
  HarmonicArray<TTrackBar*> levelBars_;
  HarmonicArray<QLabel*> LevelList;
  TTrackBar* BaseFreqBar = nullptr;
  QLabel* Label0 = nullptr;
  QPushButton* PlayBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
};
