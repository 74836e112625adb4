/*
 * Paints the row as one flat fill of fillColor and swaps its hover look. Entering sets the flag,
 * the pointing hand and white text; leaving restores flag 0, the arrow and dark text. Each change
 * repaints so the fill follows.
 */
#include "settings/pages/RQSelectedLanguageCell.h"

#include "ui_RQSelectedLanguageCell.h"

#include <QMouseEvent>
#include <QPainter>

// The blue's components as 0–255 values, scaled to 0–1.
const QColor RQSelectedLanguageCell::kHoverColor = QColor::fromRgbF(68 / 255.f, 130 / 255.f, 239 / 255.f);

RQSelectedLanguageCell::RQSelectedLanguageCell(QWidget* parent)
    : RQClickableRow(parent), ui(std::make_unique<Ui::RQSelectedLanguageCell>())
{
    ui->setupUi(this);
    // With WA_Hover, Qt also repaints the cell as the pointer enters or leaves it.
    setAttribute(Qt::WA_Hover);
}

RQSelectedLanguageCell::~RQSelectedLanguageCell() = default;

QLabel* RQSelectedLanguageCell::name() const
{
    return ui->name;
}

void RQSelectedLanguageCell::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void RQSelectedLanguageCell::mouseEntered()
{
    m_flag = 1;
    setCursor(Qt::PointingHandCursor);
    ui->name->setStyleSheet(QStringLiteral("color: white; font-size: 13px;"));
    update();
}

void RQSelectedLanguageCell::mouseExited()
{
    m_flag = 0;
    setCursor(Qt::ArrowCursor);
    ui->name->setStyleSheet(QStringLiteral("color: #333333; font-size: 13px;"));
    update();
}

void RQSelectedLanguageCell::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), fillColor());
}

void RQSelectedLanguageCell::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    mouseEntered();
}

void RQSelectedLanguageCell::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    mouseExited();
}
