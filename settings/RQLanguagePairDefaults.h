#pragma once

#include <QList>
#include <QString>

// One language choice as the user defaults keep it: a display text and a value.
struct RQLanguagePair
{
    QString display;
    QString value;
    bool operator==(const RQLanguagePair&) const = default;
};

// The four language pairs written together by the first run and the two resets.
struct RQLanguagePairRow
{
    RQLanguagePair dictation;
    RQLanguagePair translationTarget;
    RQLanguagePair wordSource;
    RQLanguagePair wordTarget;
    bool operator==(const RQLanguagePairRow&) const = default;
};

// The language pairs that the system writes without the user: at the first run
// (by the system language), when the interface language changes and when the
// caller's country changes (by "K_IpLocation" and the interface language).
class RQLanguagePairDefaults
{
public:
    static RQLanguagePairRow firstRunRow(const QString& systemLanguage);
    static RQLanguagePairRow interfaceLanguageResetRow(bool ipLocation, const QString& interfaceLanguage);
    static RQLanguagePairRow countryResetRow(bool ipLocation, const QString& interfaceLanguage);

    // First run: the four pairs, display then value, without synchronizing.
    static void storeWithoutSynchronize(const RQLanguagePairRow& row);
    // Resets: each pair display, value, synchronize; once more at the end.
    static void storeSynchronizingEachPair(const RQLanguagePairRow& row);

    static RQLanguagePairRow storedRow();
    // Every row the three tables give, for any system language, country and interface
    // language.
    static QList<RQLanguagePairRow> allRows();
};
