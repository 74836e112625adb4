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
    const QRect area = event->rect();
    const QImage stretched =
        RQImageExtension::stretchableImageWithLeftCapWidth(source, 300, float(area.width()), 25);
    if (stretched.isNull())
        return;
    QPainter painter(this);
    painter.fillRect(area, QBrush(stretched));
}
