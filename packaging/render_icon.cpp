// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's SVG icon into a square PNG for the icon theme, with the same SVG
// renderer as the program, so the build needs no other tool.
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT.svg SIZE OUTPUT.png\n", argv[0]);
    return 2;
  }
  const QString input = QString::fromLocal8Bit(argv[1]);
  const int size = std::atoi(argv[2]);
  const QString output = QString::fromLocal8Bit(argv[3]);
  if (size <= 0 || size > 1024) {
    std::fprintf(stderr, "bad size: %s\n", argv[2]);
    return 2;
  }

  QSvgRenderer renderer(input);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
  }
  if (!image.save(output, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
