#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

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

    bool synchronize();
    // Removes every key of the persistent domain of this application.
    void removePersistentDomain();

    QString filePath() const;

    // The user's preferred languages in the platform's form ("en-GB", "zh-Hans-CN"),
    // the value of "AppleLanguages" when the domain does not hold that key. The C and
    // POSIX locales give "en".
    static QStringList systemPreferredLanguages();
    // Makes systemPreferredLanguages() answer `languages` instead of the locale of the
    // session (tests); nothing restores the session's languages.
    static void setSystemPreferredLanguages(const std::optional<QStringList>& languages);

private:
    std::unique_ptr<QObject> m_deferredWrite;
    std::unique_ptr<QSettings> m_settings;
};
