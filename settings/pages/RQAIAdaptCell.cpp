/*
 * A row widget built from its form that paints its own translucent white background and shows one
 * application's name and icon.
 */
#include "settings/pages/RQAIAdaptCell.h"

#include "ui_RQAIAdaptCell.h"

RQAIAdaptCell::RQAIAdaptCell(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::RQAIAdaptCell>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    // Appended so the form's own rules stay; WA_StyledBackground above lets this object-name rule
    // paint a plain QWidget.
    setStyleSheet(styleSheet() +
                  QStringLiteral("\n#RQAIAdaptCell { background-color: rgba(255, 255, 255, 36); }"));
}

RQAIAdaptCell::~RQAIAdaptCell() = default;

void RQAIAdaptCell::setApplication(const QString& name, const QIcon& icon)
{
    ui->appNameTF->setText(name);
    ui->appIconImgView->setPixmap(icon.pixmap(ui->appIconImgView->size(), devicePixelRatioF()));
}

QLabel* RQAIAdaptCell::appIconImgView() const
{
    return ui->appIconImgView;
}

QLabel* RQAIAdaptCell::appNameTF() const
{
    return ui->appNameTF;
}
