/*
 * Wraps a QSystemTrayIcon it owns: the icon, visibility and geometry pass straight through, and a
 * single or double click on the icon is emitted again as clicked.
 */
#include "platform/linux/TrayStatusItem.h"

#include <QLoggingCategory>
#include <QSystemTrayIcon>

Q_LOGGING_CATEGORY(lcTray, "vexo.statusitem")

TrayStatusItem::TrayStatusItem(QObject* parent)
    : StatusItem(parent), m_tray(std::make_unique<QSystemTrayIcon>())
{
    m_tray->setToolTip(QStringLiteral("Vexo Mouse"));
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other activation reasons, such as a context-menu request or a middle click, emit
                // nothing.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT clicked();
            });
}

TrayStatusItem::~TrayStatusItem() = default;

void TrayStatusItem::setImage(const QIcon& image)
{
    m_tray->setIcon(image);
}

void TrayStatusItem::show()
{
    // show goes ahead even without a status area; the missing tray is only logged.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(lcTray) << "the desktop has no status area; the icon shows when one appears";
    m_tray->show();
}

bool TrayStatusItem::isVisible() const
{
    return m_tray->isVisible();
}

QRect TrayStatusItem::geometry() const
{
    return m_tray->geometry();
}
