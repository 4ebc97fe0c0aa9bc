// Checks launcher icons against the program's 32 x 32 picture (desktop/icon.xpm).
//   iconcheck SIZE FILE [SIZE FILE...]
// Each file must be a SIZE x SIZE image scaled without smoothing: every pixel has the colour of
// a picture pixel at or next to the place it maps to, so no blended colour appears and nothing is
// moved or cropped.
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "icon.xpm"

namespace {

bool Check(const QImage& picture, int size, const char* path) {
  const QImage icon = QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_ARGB32);
  if (icon.size() != QSize(size, size)) {
    std::fprintf(stderr, "iconcheck: %s is %dx%d, not %dx%d\n", path, icon.width(), icon.height(),
                 size, size);
    return false;
  }
  const int side = picture.width();
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int px = (2 * x + 1) * side / (2 * size), py = (2 * y + 1) * side / (2 * size);
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy) {
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          const int sx = px + dx, sy = py + dy;
          found = sx >= 0 && sy >= 0 && sx < side && sy < side &&
                  picture.pixel(sx, sy) == icon.pixel(x, y);
        }
      }
      if (!found) {
        std::fprintf(stderr, "iconcheck: %s pixel (%d, %d) is #%08X, not the picture's\n", path, x,
                     y, icon.pixel(x, y));
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const QImage picture = QImage(kIconXpm).convertToFormat(QImage::Format_ARGB32);
  if (picture.isNull() || argc < 3 || argc % 2 == 0) return 2;
  bool good = true;
  for (int i = 1; i + 1 < argc; i += 2)
    good = Check(picture, std::atoi(argv[i]), argv[i + 1]) && good;
  return good ? 0 : 1;
}
