#pragma once

#include "platform/LoginItem.h"

// The XDG autostart entry $XDG_CONFIG_HOME/autostart/<identifier>.desktop that
// starts this executable at login; written atomically.
class XdgAutostartLoginItem : public LoginItem
{
public:
    explicit XdgAutostartLoginItem(QString executable = {});

    bool setEnabled(const QString& identifier, bool enabled) override;

    QString entryPath(const QString& identifier) const;
    // The Exec value for `program`, quoted and escaped as the Desktop Entry rules say.
    static QString execValue(const QString& program);

private:
    QString m_executable;
};
