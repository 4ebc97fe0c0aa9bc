#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "synth/synthtypes.h"

// The trace area: a backing image in device pixels on which a 1-pixel pen without antialiasing
// may draw a polyline at any time; the paint event shows it. The image starts in the background
// colour and is laid anew when the density changes (noticed at the next paint or resize).
class TPaintBox : public QWidget {
 public:
  TPaintBox(QWidget* parent, QColor background);

  // Size of the area in device pixels.
  QSize PixelSize() const;
  int PixelWidth() const { return PixelSize().width(); }
  int PixelHeight() const { return PixelSize().height(); }
  const QImage& Surface() const { return image_; }

  void SetPenColor(QColor color) { pen_ = color; }
  // Draws at once into the image; outside a paint it also asks for the area to be shown again.
  void Polyline(const std::vector<TPoint>& points);

  // Called at every paint, before the image is shown.
  std::function<void()> OnPaint;
  // Called when the density changed and the image was laid anew in the background colour.
  std::function<void()> OnResized;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitSurface();

  QColor background_;
  QColor pen_ = Qt::black;
  QImage image_;
  bool painting_ = false;
};
