#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// INI text by the rules of QSettings' IniFormat on this platform (case-sensitive keys, UTF-8
// text): what QSettings reads from a text, where each entry stands in it, and the text
// QSettings writes for a list of settings.
class IniText
{
public:
    // One entry line of a text: the setting it names ("key" in [General], else
    // "group/key"), the group of the section it stands in ("" for [General]) and its
    // bytes, a comment after it on the same line included.
    struct Entry
    {
        QString setting;
        QString section;
        qsizetype start = 0;
        qsizetype end = 0;
    };

    struct Reading
    {
        // What QSettings reads from the text.
        QSettings::SettingsMap settings;
        // Every entry line, in the order of the text; a setting may have several.
        QList<Entry> entries;
        // False when a line is not read as what it says: a line that is neither an
        // entry, a group nor a comment, a group line without its ']' or with text after
        // it (QSettings reports a format error for the first two), or a last line whose
        // quote or escape runs into the end of the text.
        bool clean = true;
        // Where the first line that is not read as it says begins; -1 when clean.
        qsizetype uncleanAt = -1;
    };

    static Reading read(QByteArrayView text);

    // The text QSettings writes for these settings: the groups by their names, [General]
    // (the settings without a group) first, the keys of a group by their names.
    // `keptLine` may give the line to write for a setting instead of the one QSettings
    // writes (without its line break); an empty answer keeps QSettings' line.
    static QByteArray write(const QSettings::SettingsMap& settings,
                            const std::function<QByteArray(const QString& setting)>& keptLine = {});

    // The group line QSettings writes for a setting ("" for one without a group).
    static QString sectionOf(const QString& setting);

    // The settings that the lines of `text` name, each line taken as it stands, that
    // `reading` (of that text) does not read from their own lines: lines a quote or
    // escape ran into, and the line whose quote or escape ran on.
    static QStringList settingsNotReadAsWritten(QByteArrayView text, const Reading& reading);

    // The number of the line (from 1) that holds the byte at `offset`.
    static int lineNumberAt(QByteArrayView text, qsizetype offset);

    // Whether `line` reads the same when a line break and another line follow it: no
    // quote or escape of it runs on into what follows.
    static bool standsAlone(QByteArrayView line);
};
