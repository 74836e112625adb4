#include "ui/controls/RQTitleView.h"

#include "platform/foundation/NamedImage.h"
#include "ui/controls/RQImageExtension.h"

#include <QPaintEvent>
#include <QPainter>

RQTitleView::RQTitleView(QWidget* parent) : QWidget(parent) {}

void RQTitleView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    const QImage source = NamedImage::pixmap(QStringLiteral("title_bg_icon")).toImage();
    if (source.isNull())
        return;
    // Stretched to the bar's width, whatever part of it is drawn now: a part drawn again
    // (where a focus ring was, say) shows the same pixels as the whole bar drawn at once.
    const QImage stretched =
        RQImageExtension::stretchableImageWithLeftCapWidth(source, 300, float(width()), 25);
    if (stretched.isNull())
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), QBrush(stretched));
}
