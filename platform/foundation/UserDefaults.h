#pragma once

#include "platform/foundation/DefaultsFileFormat.h"
#include "platform/foundation/DefaultsWriteFailure.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// The application's user defaults with Foundation's semantics, over an INI file.
// Writes are seen at once by every reader of the process; synchronize() writes
// the file (as does the event loop soon after a write). Absent keys read as nothing
// (texts), NO (flags) and 0 (numbers). The file is INI text that QSettings' IniFormat
// reads the same; each write replaces it once, atomically, under QSettings' lock file,
// merged with what another writer put there. An entry this process leaves as it read it
// is written back as its line stood, also one whose text reads as something else (a
// "@Variant(…)" that decodes to nothing, bytes that are not UTF-8), and a file that is not
// read cleanly is copied beside itself before the first write (see DefaultsFileFormat).
// What cannot be written stays in effect in this process, and each later write tries
// again; the first write that fails is reported once. A file the start could not read is
// never written by this process, even once it can be read: nothing replaces lines that
// were not read. The file is private to its user (mode 0600) whenever it is written.
class UserDefaults
{
public:
    static UserDefaults& standardUserDefaults();
    // Points the standard user defaults at another file (tests) or back at the
    // default location (empty path).
    static void resetStandardUserDefaults(const QString& filePath = {});

    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();

    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const; // null when absent or not a text/number
    QStringList stringArrayForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;

    void setObject(const QVariant& value, const QString& key); // an invalid value removes the key
    void setBool(bool value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void removeObjectForKey(const QString& key);

    // Writes what was changed; false when this write left anything unwritten.
    bool synchronize();
    // Removes every key of the persistent domain of this application.
    void removePersistentDomain();

    QString filePath() const;

    // Called once, at the first write of the file that fails; at once when one has
    // failed already and was not reported. Empty: nobody is told.
    void setWriteFailureHandler(std::function<void(const DefaultsWriteFailure&)> handler);
    // What the reading of the file at the start left out: nothing when it read it cleanly.
    const std::optional<DefaultsFileFormat::Unread>& unreadAtStart() const { return m_unreadAtStart; }
    // The copy of a file the start did not read cleanly, made now when no write has made
    // it yet; empty when none could be made.
    QString unreadCopy();

    // The user's preferred languages in the platform's form ("en-GB", "zh-Hans-CN"),
    // the value of "AppleLanguages" when the domain does not hold that key. The C and
    // POSIX locales give "en".
    static QStringList systemPreferredLanguages();
    // Makes systemPreferredLanguages() answer `languages` instead of the locale of the
    // session (tests); nothing restores the session's languages.
    static void setSystemPreferredLanguages(const std::optional<QStringList>& languages);

private:
    void changed();

    std::unique_ptr<QObject> m_deferredWrite;
    std::unique_ptr<QSettings> m_settings;
    std::optional<DefaultsFileFormat::Unread> m_unreadAtStart;
    // Why the start could not read the file, when it could not: it is not written then.
    std::optional<DefaultsWriteFailure> m_notReadAtStart;
    // Changes made since the last write that succeeded.
    bool m_unwritten = false;
    std::optional<DefaultsWriteFailure> m_writeFailure;
    bool m_writeFailureReported = false;
    std::function<void(const DefaultsWriteFailure&)> m_writeFailureHandler;
};
