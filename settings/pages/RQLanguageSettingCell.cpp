#include "settings/pages/RQLanguageSettingCell.h"

#include "ui_RQLanguageSettingCell.h"

#include <QMouseEvent>

RQLanguageSettingCell::RQLanguageSettingCell(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQLanguageSettingCell>())
{
    ui->setupUi(this);
    setCursor(Qt::PointingHandCursor);
}

RQLanguageSettingCell::~RQLanguageSettingCell() = default;

QLabel* RQLanguageSettingCell::nameTF() const
{
    return ui->nameTF;
}

QWidget* RQLanguageSettingCell::bgView() const
{
    return ui->bgView;
}

void RQLanguageSettingCell::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void RQLanguageSettingCell::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}
