/*
 * Reads one key from a throwaway copy of the test home's defaults.conf, answering an invalid
 * QVariant when the copy fails.
 */
#include "support/StoredDefaults.h"

#include "support/TestHome.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

QVariant StoredDefaults::value(const TestHome& home, const QString& key)
{
    QTemporaryDir dir;
    const QString copy = dir.path() + QStringLiteral("/defaults.conf");
    if (!QFile::copy(home.config() + QStringLiteral("/vexo-mouse/defaults.conf"), copy))
        return {};
    return QSettings(copy, QSettings::IniFormat).value(key);
}
