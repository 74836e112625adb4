#pragma once

#include <QHash>
#include <QString>

#include <memory>

// A localised resource folder ("<code>.lproj") with its strings tables.
// Tables are files "<table>.strings" in the platform's strings format:
//   /* comment */  "key" = "text";
class LanguageBundle
{
public:
    // The bundle of `code`, or nothing when the application has no folder for it.
    static std::shared_ptr<LanguageBundle> bundleForLanguage(const QString& code);
    // Root of the language folders; ":/lproj" (the embedded resources) unless tests point it elsewhere.
    static QString resourceRoot();
    static void setResourceRoot(const QString& root);

    QString languageCode() const { return m_code; }
    QString path() const { return m_path; }

    // The table's text for `key`; for a key the table lacks, `value` when it is
    // not empty, else the key itself.
    QString localizedStringForKey(const QString& key, const QString& value, const QString& table) const;
    bool hasKey(const QString& key, const QString& table) const;
    QStringList keys(const QString& table) const;

    // Parses a strings table; false on a syntax error (the entries before it are kept).
    static bool parseStrings(const QString& text, QHash<QString, QString>* out, QString* error = nullptr);

private:
    LanguageBundle(QString code, QString path);
    const QHash<QString, QString>& table(const QString& name) const;

    QString m_code;
    QString m_path;
    mutable QHash<QString, QHash<QString, QString>> m_tables;
};
