// Makes the launcher icons from the program's own 32 x 32 picture (desktop/icon.xpm).
//   makeicons FOLDER SIZE...   writes FOLDER/SIZE.png for each size
// Scaled without smoothing: each pixel takes the colour of the picture's pixel it falls on, so the
// icon keeps its few flat colours and hard edges at every size.
#include <QDir>
#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "icon.xpm"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: makeicons FOLDER SIZE...\n");
    return 2;
  }
  const QImage picture(kIconXpm);
  if (picture.isNull()) return 1;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) return 1;
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) return 2;
    const QImage icon = picture.convertToFormat(QImage::Format_ARGB32)
                            .scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString path = folder + QStringLiteral("/%1.png").arg(size);
    if (!icon.save(path, "PNG")) {
      std::fprintf(stderr, "makeicons: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
