#pragma once

#include <QString>

// Starting the application at login.
class LoginItem
{
public:
    virtual ~LoginItem() = default;
    // Registers (or removes) the login item named `identifier`; false on failure.
    virtual bool setEnabled(const QString& identifier, bool enabled) = 0;
};
