/*
 * Builds desktop entries in a test home whose Exec lines all run one shell script, and reads back
 * what that script recorded. The script appends its remaining arguments, as one line, to the file
 * named by its first argument. Every entry goes through writeEntry, which first makes sure the
 * script exists. addBrowser also registers its entry for http, https and text/html in
 * mimeapps.list. The browser's runs go to "opened" and the applications' runs go to "launched",
 * both in the records folder, one line per run.
 */
#include "support/RecordingDesktop.h"

#include "support/TestHome.h"

#include <QDir>
#include <QFile>

namespace {

// False when the file cannot be opened or when fewer bytes than the content holds were written; an
// existing file is truncated.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

} // namespace

RecordingDesktop::RecordingDesktop(const TestHome& home)
    : m_applications(home.data() + QStringLiteral("/applications")), m_config(home.config()),
      m_records(home.home() + QStringLiteral("/desktop-records"))
{
    // The folders are made up front, so the entries, mimeapps.list and the records can be written
    // later without checking.
    QDir().mkpath(m_applications);
    QDir().mkpath(m_config);
    QDir().mkpath(m_records);
}

bool RecordingDesktop::writeScript()
{
    // The first argument names the record file; the rest is one line of it.
    const QString script = m_records + QStringLiteral("/record");
    // The script is written only once per records folder, and every later entry reuses it.
    if (QFile::exists(script))
        return true;
    return writeFile(script, "#!/bin/sh\nout=\"$1\"\nshift\nprintf '%s\\n' \"$*\" >> \"$out\"\n") &&
           QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool RecordingDesktop::writeEntry(const QString& id, const QString& body)
{
    return writeScript() &&
           writeFile(m_applications + u'/' + id + QStringLiteral(".desktop"),
                     (QStringLiteral("[Desktop Entry]\nType=Application\n") + body).toUtf8());
}

bool RecordingDesktop::addBrowser()
{
    // xdg-open's own reading of Exec splits at blanks and knows no quoting.
    if (m_records.contains(u' '))
        return false;
    const QString exec = QStringLiteral("Exec=%1/record %1/opened %u\n").arg(m_records);
    const QString list = QStringLiteral("[Default Applications]\n"
                                        "x-scheme-handler/https=vexo-test-browser.desktop\n"
                                        "x-scheme-handler/http=vexo-test-browser.desktop\n"
                                        "text/html=vexo-test-browser.desktop\n");
    // mimeapps.list is overwritten, not merged, so earlier default-application settings in it are
    // lost.
    return writeEntry(
               QStringLiteral("vexo-test-browser"),
               QStringLiteral("Name=Test Browser\n") + exec +
                   QStringLiteral("Categories=Network;WebBrowser;\n"
                                  "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n")) &&
           writeFile(m_config + QStringLiteral("/mimeapps.list"), list.toUtf8());
}

bool RecordingDesktop::addApplication(const QString& name, const QString& tag)
{
    // The tag is the line to record, so each launch appends just the tag to "launched".
    return writeEntry(
        QStringLiteral("vexo-test-app-") + tag,
        QStringLiteral("Name=%1\nExec=\"%2/record\" \"%2/launched\" %3\n").arg(name, m_records, tag));
}

QStringList RecordingDesktop::readLines(const QString& path)
{
    QFile f(path);
    // A missing record file, as before anything ran, reads as no lines; empty lines, including the
    // one after the final newline, are dropped.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList RecordingDesktop::openedAddresses() const
{
    return readLines(m_records + QStringLiteral("/opened"));
}

QStringList RecordingDesktop::launchedApplications() const
{
    return readLines(m_records + QStringLiteral("/launched"));
}
