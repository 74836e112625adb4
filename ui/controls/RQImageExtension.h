#pragma once

#include <QImage>
#include <QMargins>
#include <QSize>

// Stretched copies of images; the source image is left unchanged.
class RQImageExtension
{
public:
    // The image cut into a left cap of width `left`, a middle and a right cap of width
    // `right`: the caps keep their size, the middle is stretched to `middle`. The result
    // is left + middle + right wide and as high as the source.
    static QImage stretchableImageWithLeftCapWidth(const QImage& image, float left, float middle,
                                                   float right);
    // The image cut into nine pieces by `insets`: corners keep their size, edges and the
    // centre are stretched to fill `size`.
    static QImage stretchableImageWithSize(const QImage& image, const QSize& size, const QMargins& insets);
};
