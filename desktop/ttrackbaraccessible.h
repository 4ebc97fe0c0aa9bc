#pragma once

#include <QAccessibleWidget>

class TTrackBar;

// What a screen reader is told about a TTrackBar: a slider named by the label whose buddy it is,
// whose value is the figure the window shows beside it (TTrackBar::Shown: the level 0 to 100,
// not the inverted position; the frequency in hertz), with its limits; setting the value moves
// the slider as the user would.
class TTrackBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TTrackBarAccessible(TTrackBar* bar);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text t) const override;

  QVariant currentValue() const override;
  void setCurrentValue(const QVariant& value) override;
  QVariant maximumValue() const override;
  QVariant minimumValue() const override;
  QVariant minimumStepSize() const override;

 private:
  TTrackBar* Bar() const;
};
