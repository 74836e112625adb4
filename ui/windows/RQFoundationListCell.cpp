/*
 * A menu row that paints its whole area light blue while the pointer is over it and white
 * otherwise. Enter and leave set the flag that paintEvent reads and ask for a repaint.
 */
#include "ui/windows/RQFoundationListCell.h"

#include "ui_RQFoundationListCell.h"

#include <QMouseEvent>
#include <QPainter>

RQFoundationListCell::RQFoundationListCell(QWidget* parent)
    : RQClickableRow(parent), ui(std::make_unique<Ui::RQFoundationListCell>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_Hover);
}

RQFoundationListCell::~RQFoundationListCell() = default;

QLabel* RQFoundationListCell::titleLab() const
{
    return ui->titleLab;
}

void RQFoundationListCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the background is painted here; the title label is a child widget drawn on top.
    painter.fillRect(rect(), m_lit ? QColor(0xE3, 0xEF, 0xFD) : QColor(Qt::white));
}

void RQFoundationListCell::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_lit = true;
    update();
}

void RQFoundationListCell::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_lit = false;
    update();
}
