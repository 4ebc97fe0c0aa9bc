#include "ui/ttrackbar.h"

#include <QKeyEvent>
#include <QProxyStyle>

namespace {

// The platform's look with a thumb of the given length.
class ThumbStyle : public QProxyStyle {
 public:
  explicit ThumbStyle(int thumbLength) : thumbLength_(thumbLength) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_SliderLength) return thumbLength_;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

 private:
  int thumbLength_;
};

}  // namespace

TTrackBar::TTrackBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
  auto* style = new ThumbStyle(kThumbLength);
  style->setParent(this);
  setStyle(style);
  setFocusPolicy(Qt::StrongFocus);
  setTickPosition(QSlider::TicksBothSides);
  if (orientation == Qt::Vertical) {
    // Position 0 at the top, and the keys move the thumb the way their arrows point.
    setInvertedAppearance(true);
    setInvertedControls(true);
  }
  connect(this, &QAbstractSlider::actionTriggered, this, &TTrackBar::ActionTriggered);
  connect(this, &QAbstractSlider::valueChanged, this, &TTrackBar::Change);
  connect(this, &QAbstractSlider::sliderReleased, this, &TTrackBar::Change);
}

void TTrackBar::ActionTriggered() {
  // The value is applied after this signal; an action that leaves it unchanged would otherwise
  // raise nothing.
  if (sliderPosition() == value()) emit Change();
}

void TTrackBar::keyPressEvent(QKeyEvent* event) {
  // Both orientations: left and up lower the position, right and down raise it, as do the page
  // keys; Home and End go to the ends.
  SliderAction action = SliderNoAction;
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      action = SliderSingleStepSub;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      action = SliderSingleStepAdd;
      break;
    case Qt::Key_PageUp:
      action = SliderPageStepSub;
      break;
    case Qt::Key_PageDown:
      action = SliderPageStepAdd;
      break;
    case Qt::Key_Home:
      action = SliderToMinimum;
      break;
    case Qt::Key_End:
      action = SliderToMaximum;
      break;
    default:
      event->ignore();
      return;
  }
  triggerAction(action);
  event->accept();
}
