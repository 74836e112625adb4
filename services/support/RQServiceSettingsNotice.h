#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class RQError;

// What the user reads when a request was not sent because the service settings it needs
// read empty: which settings, in which services file, and what to do about it, in the
// interface language. One text for every window that reports such a failure.
class RQServiceSettingsNotice
{
public:
    // The text for `error` when it is such a failure (a Settings error that names its
    // settings); empty for any other error.
    static QString textFor(const RQError& error);
    // The same for the object of a failure callback; empty when it holds no such error.
    static QString textFor(const QVariant& object);
    // The settings as the services file groups them: "[kx] stt_lookup_host, app_key, secret".
    static QString listOf(const QStringList& keys);
};
