/*
 * Puts an icon through three tests, each needing the one before it: that it is not null, that it
 * has a size and a pixmap, and that a pixel shows. The first failure becomes the answer.
 */
#include "iconcheck.h"

#include "blockdescription.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

QString iconProblem(const QIcon &icon, const QString &name)
{
    const QString resource = QStringLiteral(":/icon/%1.png").arg(name);
    if (icon.isNull())
        return QStringLiteral("blockIcon() is a null icon; return QIcon(\"%1\") and give "
                              "fbd_add_block the picture as ICON")
                .arg(resource);
    // QIcon(path) of a file that is not there is no null icon, but has nothing to draw.
    const QSize size = naturalSize(icon);
    // The size is tested before pixmap() is asked for; a non-empty size alone does not pass, since
    // the pixmap made for it may still be null.
    if (size.isEmpty() || icon.pixmap(size).isNull())
        return QStringLiteral("blockIcon() has no picture in any size (%1x%2), as an icon of a "
                              "file or resource that is not there has; give fbd_add_block "
                              "the picture as ICON, which puts it at %3")
                .arg(size.width())
                .arg(size.height())
                .arg(resource);
    // In ARGB32 each pixel is one QRgb, which the cast of the scan lines below relies on.
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // One pixel of alpha 1 out of 255 is enough.
            if (qAlpha(line[x]) > 0)
                return QString();
        }
    }
    return QStringLiteral("blockIcon() has no visible pixel in its %1x%2 picture: every pixel "
                          "is transparent; draw the block in the picture given to "
                          "fbd_add_block as ICON")
            .arg(size.width())
            .arg(size.height());
}
