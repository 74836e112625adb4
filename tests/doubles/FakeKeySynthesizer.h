#pragma once

#include "platform/KeySynthesizer.h"

#include <QStringList>

// Records the shortcuts posted ("Control+v"); a paste is recorded as `pasteChord`, which
// a test sets to what the focused window would take ("Control+Shift+v" for a terminal).
class FakeKeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    using KeySynthesizer::KeySynthesizer;

    QStringList posted;
    bool fails = false;
    QString pasteChord = QStringLiteral("Control+v");

    bool postControlShortcut(QChar key) override
    {
        if (fails)
            return false;
        posted << QStringLiteral("Control+") + key;
        return true;
    }

    bool postPaste() override
    {
        if (fails)
            return false;
        posted << pasteChord;
        return true;
    }
};
