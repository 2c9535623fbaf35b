// Draws the program's pictures: the buttons' check-mark glyph and the main icon (PNG, and ICO
// for the Windows resource script). Run it again after changing a drawing:
//   cmake --build <build> --target zelvano_redraw_resources
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>

namespace {

// One 24 x 24 check mark on white, in `colour`.
void DrawCheckMark(QPainter& painter, int left, const QColor& colour) {
  QPainterPath mark;
  mark.moveTo(left + 4.5, 12.5);
  mark.lineTo(left + 9.5, 17.5);
  mark.lineTo(left + 19.5, 6.0);
  painter.setPen(QPen(colour, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(mark);
}

// 48 x 24 at 24 bits per pixel: the normal mark, then the disabled one. White is the
// background that the buttons draw transparent.
QImage DrawGlyph() {
  QImage glyph(48, 24, QImage::Format_RGB888);
  glyph.fill(Qt::white);
  QPainter painter(&glyph);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawCheckMark(painter, 0, QColor(0, 150, 40));
  DrawCheckMark(painter, 24, QColor(128, 128, 128));
  return glyph;
}

QPainterPath Folder(double top, double bottom, double tabWidth) {
  QPainterPath path;
  path.addRoundedRect(QRectF(8, top, 112, bottom - top), 7, 7);
  if (tabWidth > 0) path.addRoundedRect(QRectF(8, top - 9, tabWidth, 18), 5, 5);
  return path.simplified();
}

void DrawGlobe(QPainter& painter, const QPointF& centre, double radius) {
  painter.setBrush(QColor(220, 242, 222));
  painter.setPen(QPen(QColor(27, 94, 32), 2.2));
  painter.drawEllipse(centre, radius, radius);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(27, 94, 32), 1.6));
  painter.drawEllipse(centre, radius * 0.45, radius);
  painter.drawLine(QPointF(centre.x(), centre.y() - radius), QPointF(centre.x(), centre.y() + radius));
  painter.drawLine(QPointF(centre.x() - radius, centre.y()), QPointF(centre.x() + radius, centre.y()));
  for (double offset : {-0.5, 0.5}) {
    const double y = centre.y() + offset * radius;
    const double half = radius * std::sqrt(1 - offset * offset);
    painter.drawLine(QPointF(centre.x() - half, y), QPointF(centre.x() + half, y));
  }
}

// Three arrows chasing each other round the globe.
void DrawRecycling(QPainter& painter, const QPointF& centre, double radius) {
  const QColor arrow(27, 94, 32);
  for (int i = 0; i < 3; ++i) {
    const double start = 100.0 + i * 120.0;  // degrees, counter-clockwise
    const double span = 82.0;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, span);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(arc);
    painter.setPen(QPen(arrow, 5.5, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(arc);

    const double end = qDegreesToRadians(start + span);
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    const QPointF along(-std::sin(end), -std::cos(end));  // direction of travel on screen
    const QPointF across(std::cos(end), -std::sin(end));
    QPolygonF head;
    head << tip + along * 9 << tip + across * 8 << tip - across * 8;
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(arrow);
    painter.drawPolygon(head);
  }
}

// 128 x 128 with alpha: a green folder bearing a recycling symbol around a globe.
QImage DrawIcon() {
  QImage icon(128, 128, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);

  painter.setPen(QPen(QColor(20, 80, 28), 2));
  painter.setBrush(QColor(46, 125, 50));
  painter.drawPath(Folder(24, 108, 46));

  QLinearGradient front(0, 38, 0, 118);
  front.setColorAt(0, QColor(129, 199, 132));
  front.setColorAt(1, QColor(56, 142, 60));
  painter.setBrush(front);
  painter.drawPath(Folder(38, 118, 0));

  const QPointF centre(64, 78);
  DrawGlobe(painter, centre, 19);
  DrawRecycling(painter, centre, 31);
  return icon;
}

bool Save(const QImage& image, const QString& path) {
  if (image.save(path)) return true;
  std::fprintf(stderr, "could not write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // image plug-ins (ICO) need the application object
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]) + '/';
  const QImage icon = DrawIcon();
  const bool saved = Save(DrawGlyph(), folder + "glyph.bmp") && Save(icon, folder + "icon.png") &&
                     Save(icon, folder + "zelvano3.ico");
  return saved ? 0 : 1;
}
