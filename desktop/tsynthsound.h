#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "session/sessionview.h"
#include "session/synthsession.h"

class QFileDialog;
class QLabel;
class QPushButton;
class QtEventLoop;
class TPaintBox;
class TPanel;
class TTrackBar;
class WindowLossFilter;

// The main window: the layout and the handlers of its controls, and the view of the program's
// session (SynthSession), which it owns and which does the work.
class TSynthSound : public QWidget, public SessionView {
  Q_OBJECT

 public:
  using DeviceFactory = SynthSession::DeviceFactory;

  explicit TSynthSound(DeviceFactory makeDevice, QWidget* parent = nullptr);
  ~TSynthSound() override;

  SynthSession& Session() { return *session_; }
  const Synthesizer& Synth() const { return session_->Synth(); }
  PlaybackEngine& Engine() { return session_->Engine(); }
  TPaintBox* PaintBox() const { return PaintBox1; }

  // SessionView
  void ShowPlaying(bool playing) override;
  void ShowWarning(const Warning& warning) override;
  std::optional<std::string> RunSaveDialog(const SaveDialogSettings& settings) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The layout: the window, then its controls and tab order from the program's layout table
  // (session/windowlayout.h), then the handlers.
  void BuildLayout();
  void BuildControls();
  void ConnectHandlers();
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
  void WindowLost();

  DeviceFactory makeDevice_;
  std::unique_ptr<QtEventLoop> loop_;  // outlives the session
  std::unique_ptr<SynthSession> session_;
  std::unique_ptr<WindowLossFilter> windowLoss_;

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
