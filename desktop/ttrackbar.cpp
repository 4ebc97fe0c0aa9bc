#include "desktop/ttrackbar.h"

#include <QKeyEvent>
#include <QProxyStyle>
#include <QStyleOptionSlider>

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
  // A left click in the channel beside the thumb moves it by one page toward the click, as a
  // page key does, whatever the desktop's style would do (some jump the thumb to the click);
  // the middle button sets the thumb where it is clicked, as Qt's own styles have it.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_Slider_PageSetButtons) return Qt::LeftButton;
    if (hint == SH_Slider_AbsoluteSetButtons) return Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
  // Styles that fill the channel (Fusion) fill it from the minimum's end to the thumb: from the
  // top on a vertical slider with position 0 at the top, so a slider at level 0 would look full.
  // It is drawn as an upright slider at the mirrored position instead: the thumb and ticks stay
  // where they are and the fill runs from the bottom to the thumb, the level.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_Slider || !slider) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    QStyleOptionSlider shown(*slider);
    if (slider->orientation == Qt::Vertical) {
      shown.upsideDown = !slider->upsideDown;
      shown.sliderPosition = slider->minimum + slider->maximum - slider->sliderPosition;
      shown.sliderValue = slider->minimum + slider->maximum - slider->sliderValue;
    }
    // One part at a time, in the style's order: Fusion draws the ticks in the fill's colour right
    // after it first made the fill's picture, so the first slider of each size would differ.
    for (const SubControl part : {SC_SliderGroove, SC_SliderTickmarks, SC_SliderHandle}) {
      if ((slider->subControls & part) == 0) continue;
      shown.subControls = part;
      QProxyStyle::drawComplexControl(control, &shown, painter, widget);
    }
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
