/*
 * Saves window images to the screenshots folder in the build directory and estimates how varied an
 * image is.
 */
#include "support/Screenshots.h"

#include "support/Wait.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

QString Screenshots::folder()
{
    const QString dir = QStringLiteral(VEXO_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

int Screenshots::colours(const QImage& image)
{
    QSet<QRgb> seen;
    // A 100×80 image samples 25×20 = 500 pixels; an image filled with one colour gives 1.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}

void Screenshots::saveWindow(QWidget* window, const QString& name)
{
    const QString dir = folder();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->windowHandle()->isExposed(); }));
    spinFor(300);
    EXPECT_TRUE(window->grab().save(QStringLiteral("%1/%2.png").arg(dir, name)));
    const QRect frame = window->frameGeometry();
    // Window id 0 grabs from the whole screen. The frame is widened by 12 pixels on each side, so
    // a 400×300 frame at (50,40) is grabbed as 424×324 from (38,28).
    EXPECT_TRUE(QGuiApplication::primaryScreen()
                    ->grabWindow(0, frame.x() - 12, frame.y() - 12, frame.width() + 24, frame.height() + 24)
                    .save(QStringLiteral("%1/%2-screen.png").arg(dir, name)));
}
