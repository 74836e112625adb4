#include "support/Screenshots.h"

#include <QDir>
#include <QSet>

QString Screenshots::folder()
{
    const QString dir = QStringLiteral(VEXO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

int Screenshots::colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}
