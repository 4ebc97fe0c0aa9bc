#pragma once

#include <QSlider>

// A slider with the semantics the window relies on: position 0 at the top (vertical) or left;
// Change is raised for every movement the user makes, also when the position stays (an arrow key
// at the limit, the end of a drag), and when the program sets a different position, but not when
// it sets the same one.
class TTrackBar : public QSlider {
  Q_OBJECT

 public:
  TTrackBar(Qt::Orientation orientation, QWidget* parent);

  static constexpr int kThumbLength = 10;

  // The figure the window shows for a position (a level, a frequency), which screen readers are
  // given as the slider's value: Origin + Step × position, with Unit after the number.
  struct Reading {
    int Origin = 0;
    int Step = 1;
    QString Unit;
    int At(int position) const { return Origin + Step * position; }
  };

  int Tag = 0;
  Reading Shown;

 signals:
  void Change();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ActionTriggered();
};
