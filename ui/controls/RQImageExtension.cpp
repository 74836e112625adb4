/*
 * Makes stretched copies of an image. Each source region is drawn, scaled, into its own
 * transparent piece. The pieces are then painted into a transparent result, either side by side
 * (three slices) or in a 3×3 grid (nine slices). blank turns negative sizes into zero, which gives
 * a null image. When the source region has no area, piece returns a transparent image of the
 * target size, so drawing it changes nothing.
 */
#include "ui/controls/RQImageExtension.h"

#include <QPainter>

#include <array>
#include <cmath>

namespace {

QImage blank(int width, int height)
{
    QImage image(qMax(0, width), qMax(0, height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A new image of `target` size holding `source`'s rectangle `from` (copied, stretched).
QImage piece(const QImage& source, const QRect& from, const QSize& target)
{
    QImage out = blank(target.width(), target.height());
    if (out.isNull() || from.width() <= 0 || from.height() <= 0)
        return out;
    QPainter painter(&out);
    // Source mode copies pixels with their alpha instead of blending them onto the transparent
    // fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), target), source, from);
    return out;
}

} // namespace

QImage RQImageExtension::stretchableImageWithLeftCapWidth(const QImage& image, float left, float middle,
                                                          float right)
{
    // Caps are rounded to whole pixels. For a 30-wide image with left 10, middle 50 and right 10,
    // the middle source is x 10..19 (10 wide), stretched to 50. The result is then 70 wide.
    const int L = int(std::lround(left)), M = int(std::lround(middle)), R = int(std::lround(right));
    const int H = image.height(), W = image.width();
    const QImage leftPiece = piece(image, QRect(0, 0, L, H), QSize(L, H));
    const QImage middlePiece = piece(image, QRect(L, 0, W - R - L, H), QSize(M, H));
    const QImage rightPiece = piece(image, QRect(W - R, 0, R, H), QSize(R, H));
    QImage result = blank(L + M + R, H);
    if (result.isNull())
        return result;
    QPainter painter(&result);
    if (!leftPiece.isNull())
        painter.drawImage(0, 0, leftPiece);
    if (!middlePiece.isNull())
        painter.drawImage(L, 0, middlePiece);
    if (!rightPiece.isNull())
        painter.drawImage(L + M, 0, rightPiece);
    return result;
}

QImage RQImageExtension::stretchableImageWithSize(const QImage& image, const QSize& size,
                                                  const QMargins& insets)
{
    // cut splits a size into nine rectangles in row order: top-left, top, top-right, then the
    // middle row, then the bottom row. The same insets apply to source and target, so the corners
    // keep their pixel size.
    const auto cut = [&](const QSize& whole) {
        const int l = insets.left(), t = insets.top(), r = insets.right(), b = insets.bottom();
        const int w = whole.width(), h = whole.height();
        const int midW = w - l - r, midH = h - t - b;
        return std::array<QRect, 9>{
            QRect(0, 0, l, t),     QRect(l, 0, midW, t),     QRect(w - r, 0, r, t),
            QRect(0, t, l, midH),  QRect(l, t, midW, midH),  QRect(w - r, t, r, midH),
            QRect(0, h - b, l, b), QRect(l, h - b, midW, b), QRect(w - r, h - b, r, b)};
    };
    const std::array<QRect, 9> from = cut(image.size());
    const std::array<QRect, 9> to = cut(size);
    QImage result = blank(size.width(), size.height());
    if (result.isNull())
        return result;
    QPainter painter(&result);
    for (size_t i = 0; i < from.size(); ++i) {
        // Pieces with no area in the target are skipped, such as the centre when the insets fill
        // the whole size.
        if (to[i].width() <= 0 || to[i].height() <= 0)
            continue;
        // For a 20×20 image with insets of 5, stretched to 100×40, the centre source is 10×10 at
        // (5,5). It becomes 90×30 at (5,5).
        painter.drawImage(to[i].topLeft(), piece(image, from[i], to[i].size()));
    }
    return result;
}
