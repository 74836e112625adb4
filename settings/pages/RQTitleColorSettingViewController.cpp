/*
 * Wires the six colour buttons of the title-colour popover. Each button shows the image named
 * after its "tag" property and reports itself to titleColorClick, which builds the same name,
 * hands it to the callback, stores it and closes the window.
 */
#include "settings/pages/RQTitleColorSettingViewController.h"

#include "ui_RQTitleColorSettingViewController.h"

#include "platform/foundation/NamedImage.h"
#include "platform/foundation/UserDefaults.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcTitleColor, "vexo.settings")

RQTitleColorSettingViewController::RQTitleColorSettingViewController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQTitleColorSettingViewController>())
{
    ui->setupUi(this);
    for (QPushButton* button : colorButtons()) {
        const qint64 tag = button->property("tag").toLongLong();
        button->setIcon(NamedImage::pixmap(QStringLiteral("bgImage-%1").arg(tag), button->iconSize() * 2));
        connect(button, &QPushButton::clicked, this, [this, button] { titleColorClick(button); });
    }
}

RQTitleColorSettingViewController::~RQTitleColorSettingViewController() = default;

QList<QPushButton*> RQTitleColorSettingViewController::colorButtons() const
{
    return {ui->colorBtn1, ui->colorBtn2, ui->colorBtn3, ui->colorBtn4, ui->colorBtn5, ui->colorBtn6};
}

void RQTitleColorSettingViewController::titleColorClick(QObject* sender)
{
    // A null sender, or a tag that is missing or not a number, gives 0 and so the name
    // "bgImage-0".
    const qint64 tag = sender ? sender->property("tag").toLongLong() : 0;
    qCInfo(lcTitleColor).noquote() << QString::number(tag);
    // The callback may destroy this widget; then close is skipped.
    QPointer<RQTitleColorSettingViewController> self(this);
    // Without a callback nothing is stored, yet the popover still closes.
    if (m_block) {
        const QString name = QStringLiteral("bgImage-%1").arg(tag);
        m_block(name);
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setObject(name, QStringLiteral("ColorSettingBg"));
        defaults.synchronize();
    }
    if (self)
        close();
}

void RQTitleColorSettingViewController::close()
{
    if (QWidget* w = window())
        w->close();
}
