/*
 * Draws two fixed pictures in memory and saves them into a resource folder, going through a small
 * table that pairs each file name with its image format and drawing function.
 */
#include "admin/application_pictures.h"

#include "platform/base/exception.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace zentra::demo {

namespace {

// A blue square with a light "Z" stroke: no fonts needed, so it draws without a display.
QImage icon()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(0x1f, 0x4e, 0x79));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xf2, 0xf2, 0xf2), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The stroke runs along the top, down the diagonal to the lower left and along the bottom; the
    // 8-pixel margin leaves room for the 4-pixel pen inside the 32-pixel square.
    painter.drawPolyline(QPolygon({QPoint(8, 8), QPoint(24, 8), QPoint(8, 24), QPoint(24, 24)}));
    return image;
}

QImage wallpaper()
{
    QImage image(800, 500, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, QColor(0xe8, 0xee, 0xf4));
    gradient.setColorAt(1, QColor(0xb8, 0xc8, 0xd8));
    painter.fillRect(image.rect(), gradient);
    return image;
}

}  // namespace

QStringList WriteDemoPictures(const QString& resourceFolder, bool rewrite)
{
    struct Picture {
        QString name;
        const char* format;
        QImage (*draw)();
    };
    const Picture pictures[] = {{QStringLiteral("zentra.ico"), "ICO", icon},
                                {QStringLiteral("ZENTRA.BMP"), "BMP", wallpaper}};
    QStringList written;
    for (const Picture& picture : pictures) {
        const QString path = resourceFolder + QLatin1Char('/') + picture.name;
        // Existence alone decides, so a picture the user has replaced is kept unless a rewrite is
        // asked for.
        if (!rewrite && QFile::exists(path))
            continue;
        // A failure stops the loop, but a picture saved before it stays on disk.
        if (!picture.draw().save(path, picture.format))
            throw Exception(QStringLiteral("demo-install: cannot write the picture \"%1\"").arg(path));
        written << picture.name;
    }
    return written;
}

}  // namespace zentra::demo
