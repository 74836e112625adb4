#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary home with its own XDG folders, made current for this process
// (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR); the
// standard user defaults and the interface-language bundle are reset with it.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    QString home() const { return m_dir.path(); }
    QString config() const { return m_dir.path() + QStringLiteral("/.config"); }
    QString data() const { return m_dir.path() + QStringLiteral("/.local/share"); }
    QString runtime() const { return m_dir.path() + QStringLiteral("/run"); }
    QString container() const { return data() + QStringLiteral("/vexo-mouse"); }
    QString documents() const { return container() + QStringLiteral("/Documents"); }

    // The environment of a child process that should live in this home.
    QStringList environment() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[5];
};
