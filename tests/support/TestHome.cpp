/*
 * Points this process's home and XDG folders at a temporary directory for the object's lifetime,
 * and puts the previous values back when it goes. The constructor saves the five variables, makes
 * each folder and exports it, then resets the standard user defaults and the language bundle so
 * they are read again from the new home. The destructor resets both again before it restores the
 * variables. environment() gives a child process the same folders.
 */
#include "support/TestHome.h"

#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace {
// The order here matches m_saved and the values array in the constructor.
const char* kVars[5] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
}

TestHome::TestHome()
{
    // A variable that was unset comes back as a null QByteArray, so the destructor can unset it
    // again rather than set it to an empty value.
    for (int i = 0; i < 5; ++i)
        m_saved[i] = qgetenv(kVars[i]);
    const QString values[5] = {home(), config(), data(), home() + QStringLiteral("/.cache"), runtime()};
    for (int i = 0; i < 5; ++i) {
        QDir().mkpath(values[i]);
        qputenv(kVars[i], values[i].toUtf8());
    }
    // The XDG base directory specification asks for a runtime folder that only its owner can use
    // (mode 0700).
    QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    UserDefaults::resetStandardUserDefaults();
    RQChangeLanguage::reset();
}

TestHome::~TestHome()
{
    // The reset comes before the variables are restored, so nothing read from the temporary home
    // outlives it.
    UserDefaults::resetStandardUserDefaults();
    RQChangeLanguage::reset();
    for (int i = 0; i < 5; ++i) {
        if (m_saved[i].isNull())
            qunsetenv(kVars[i]);
        else
            qputenv(kVars[i], m_saved[i]);
    }
}

QStringList TestHome::environment() const
{
    // The system environment already points at this home through the constructor; the inserts
    // state the folders explicitly for the child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
    env.insert(QStringLiteral("XDG_DATA_HOME"), data());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
    // The applications of the tests run on private X servers, never in the Wayland session
    // of whoever runs the tests (a test that plays one sets these itself).
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XDG_SESSION_TYPE"));
    return env.toStringList();
}
