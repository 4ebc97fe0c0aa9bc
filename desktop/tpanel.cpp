/*
 * Fills the panel with its colour, if it has one, before the base class draws the bevel on top.
 */
#include "desktop/tpanel.h"

#include <QPainter>

TPanel::TPanel(QWidget* parent, std::optional<QColor> color) : QFrame(parent), color_(color) {
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(1);
}

void TPanel::paintEvent(QPaintEvent* event) {
  if (color_) {
    QPainter painter(this);
    painter.fillRect(rect(), *color_);
  }
  QFrame::paintEvent(event);
}
