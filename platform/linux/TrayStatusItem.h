/*
 * Declares a StatusItem backed by a system tray icon, which it creates and owns.
 */
#pragma once

#include "platform/StatusItem.h"

#include <memory>

class QSystemTrayIcon;

// The status item as a system tray icon.
class TrayStatusItem : public StatusItem
{
    Q_OBJECT
public:
    explicit TrayStatusItem(QObject* parent = nullptr);
    ~TrayStatusItem() override;

    void setImage(const QIcon& image) override;
    void show() override;
    bool isVisible() const override;
    QRect geometry() const override;

private:
    // Created in the constructor and never null afterwards.
    std::unique_ptr<QSystemTrayIcon> m_tray;
};
