// Draws the alarm delay block icon and writes it as a 30 x 30 RGBA PNG.
// Usage: alarmdelay_makeicon <output.png>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }

    const QColor grey(0x33, 0x2C, 0x2B);
    const QColor orange(0xFE, 0xAA, 0x3B);

    QImage image(30, 30, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Frame along the border, with a faint fill inside.
    p.setPen(QPen(grey, 2));
    p.setBrush(QColor(grey.red(), grey.green(), grey.blue(), 18));
    p.drawRoundedRect(QRectF(1, 1, 28, 28), 5, 5);

    // Bell outline, a little left of centre.
    QPainterPath bell;
    bell.moveTo(7.5, 20.5);
    bell.lineTo(9.0, 18.5);
    bell.lineTo(9.0, 13.0);
    bell.cubicTo(9.0, 9.5, 11.0, 7.8, 13.5, 7.8);
    bell.cubicTo(16.0, 7.8, 18.0, 9.5, 18.0, 13.0);
    bell.lineTo(18.0, 18.5);
    bell.lineTo(19.5, 20.5);
    bell.closeSubpath();
    p.setPen(QPen(grey, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bell);
    p.drawLine(QPointF(13.5, 5.8), QPointF(13.5, 7.6));
    p.drawArc(QRectF(11.8, 20.5, 3.4, 3.0), 180 * 16, 180 * 16);

    // Hourglass over the bell's lower right.
    QPainterPath glass;
    glass.moveTo(17.0, 15.0);
    glass.lineTo(25.0, 15.0);
    glass.lineTo(21.0, 20.0);
    glass.lineTo(25.0, 25.0);
    glass.lineTo(17.0, 25.0);
    glass.lineTo(21.0, 20.0);
    glass.closeSubpath();
    p.setPen(QPen(orange, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(orange);
    p.drawPath(glass);
    p.drawLine(QPointF(16.2, 14.6), QPointF(25.8, 14.6));
    p.drawLine(QPointF(16.2, 25.4), QPointF(25.8, 25.4));
    p.end();

    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
