#pragma once

#include <QColor>
#include <QFrame>
#include <optional>

// A container with a raised one-pixel bevel; with a colour of its own it paints that colour
// itself, whatever the style would draw.
class TPanel : public QFrame {
 public:
  explicit TPanel(QWidget* parent, std::optional<QColor> color = std::nullopt);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<QColor> color_;
};
