/*
 * Converts between the slider's raw position and the figure in Shown for Qt's accessibility layer;
 * nothing is cached, so a changed Shown or range counts at the next query.
 */
#include "desktop/ttrackbaraccessible.h"

#include <algorithm>
#include <cstdlib>

#include "desktop/ttrackbar.h"

TTrackBarAccessible::TTrackBarAccessible(TTrackBar* bar)
    : QAccessibleWidget(bar, QAccessible::Slider) {}

TTrackBar* TTrackBarAccessible::Bar() const {
  return static_cast<TTrackBar*>(widget());
}

void* TTrackBarAccessible::interface_cast(QAccessible::InterfaceType type) {
  // Cast before becoming void*, since the second base lies at another address than this.
  if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString TTrackBarAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Value) {
    return QString::number(Bar()->Shown.At(Bar()->value())) + Bar()->Shown.Unit;
  }
  return QAccessibleWidget::text(t);
}

QVariant TTrackBarAccessible::currentValue() const {
  return Bar()->Shown.At(Bar()->value());
}

void TTrackBarAccessible::setCurrentValue(const QVariant& value) {
  const TTrackBar::Reading& shown = Bar()->Shown;
  // Inverse of At(): Origin 100, Step -1 and value 30 give position 70. Step must not be 0;
  // setValue clamps to the range.
  Bar()->setValue((value.toInt() - shown.Origin) / shown.Step);
}

QVariant TTrackBarAccessible::maximumValue() const {
  // A negative Step puts the largest figure at the minimum position.
  return std::max(Bar()->Shown.At(Bar()->minimum()), Bar()->Shown.At(Bar()->maximum()));
}

QVariant TTrackBarAccessible::minimumValue() const {
  return std::min(Bar()->Shown.At(Bar()->minimum()), Bar()->Shown.At(Bar()->maximum()));
}

QVariant TTrackBarAccessible::minimumStepSize() const {
  return std::abs(Bar()->Shown.Step) * Bar()->singleStep();
}
