#include "desktop/tpaintbox.h"

#include <QPainter>
#include <cmath>
#include <cstdlib>

TPaintBox::TPaintBox(QWidget* parent, QColor background)
    : QWidget(parent), background_(background) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

namespace {

// One pixel per step along the major axis, both ends included, so that every point of the trace
// is lit and drawing the same line again touches exactly the same pixels.
void DrawSegment(QImage& image, TPoint from, TPoint to, QRgb color) {
  const int dx = std::abs(to.X - from.X), dy = -std::abs(to.Y - from.Y);
  const int sx = from.X < to.X ? 1 : -1, sy = from.Y < to.Y ? 1 : -1;
  int error = dx + dy;
  for (int x = from.X, y = from.Y;;) {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height()) {
      reinterpret_cast<QRgb*>(image.scanLine(y))[x] = color;
    }
    if (x == to.X && y == to.Y) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

}  // namespace

void TPaintBox::Polyline(const std::vector<TPoint>& points) {
  FitSurface();
  const QRgb color = pen_.rgb();
  for (std::size_t i = 1; i < points.size(); ++i)
    DrawSegment(image_, points[i - 1], points[i], color);
  if (points.size() == 1) DrawSegment(image_, points[0], points[0], color);
  // Drawing from the paint handler lands in the image this very paint shows; asking for another
  // paint there would repaint forever.
  if (!painting_) update();
}

void TPaintBox::paintEvent(QPaintEvent*) {
  painting_ = true;
  FitSurface();
  if (OnPaint) OnPaint();
  painting_ = false;
  // The image holds device pixels: stretched over the logical rectangle it maps one to one.
  QPainter painter(this);
  painter.drawImage(QRectF(0, 0, width(), height()), image_);
}

void TPaintBox::resizeEvent(QResizeEvent*) {
  FitSurface();
}

QSize TPaintBox::PixelSize() const {
  const qreal ratio = devicePixelRatioF();
  return {static_cast<int>(std::lround(width() * ratio)),
          static_cast<int>(std::lround(height() * ratio))};
}

void TPaintBox::FitSurface() {
  const QSize pixels = PixelSize();
  if (image_.size() == pixels) return;
  const bool first = image_.isNull();
  image_ = QImage(pixels, QImage::Format_RGB32);
  image_.fill(background_);
  if (!first && OnResized) OnResized();
}
