// The floors the program's start-up and memory are measured against: an empty Qt Widgets window
// with the program's title and size, and with --label the same window with one label of Japanese
// text in the program's window font.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("音の合成"));
  window.setFixedSize(384, 365);
  if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPixelSize(12);
    window.setFont(font);
    auto* label = new QLabel(QStringLiteral("基本振動数"), &window);
    label->move(16, 8);
  }
  window.show();
  return app.exec();
}
