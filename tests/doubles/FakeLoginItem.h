/*
 * Records each setEnabled call as the identifier followed by =on or =off, and reports success
 * unless fails is set.
 */
#pragma once

#include "platform/LoginItem.h"

#include <QStringList>

class FakeLoginItem : public LoginItem
{
public:
    QStringList calls; // "<identifier>=on|off"
    bool fails = false;

    bool setEnabled(const QString& identifier, bool enabled) override
    {
        calls << identifier + (enabled ? QStringLiteral("=on") : QStringLiteral("=off"));
        return !fails;
    }
};
