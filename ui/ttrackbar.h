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

  int Tag = 0;

 signals:
  void Change();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ActionTriggered();
};
