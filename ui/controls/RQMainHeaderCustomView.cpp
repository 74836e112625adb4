/*
 * Forwards each module button's click as its fixed module code to the callback given to
 * setModuleTypeBlock, and paints the header plain white.
 */
#include "ui/controls/RQMainHeaderCustomView.h"

#include <QPainter>

RQMainHeaderCustomView::RQMainHeaderCustomView(QWidget* parent) : QWidget(parent) {}

void RQMainHeaderCustomView::report(qint64 module)
{
    // With no callback set, clicks are dropped.
    if (m_moduleTypeBlock)
        m_moduleTypeBlock(module);
}

void RQMainHeaderCustomView::appBtnClick()
{
    report(101);
}

void RQMainHeaderCustomView::languageBtnClick()
{
    report(102);
}

void RQMainHeaderCustomView::actionBtnClick()
{
    report(103);
}

void RQMainHeaderCustomView::otherBtnClick()
{
    report(104);
}

void RQMainHeaderCustomView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
