#pragma once

#include "platform/KeySynthesizer.h"

#include <QStringList>

// Records the shortcuts posted ("Control+v"); a paste is recorded as `pasteChord`, which
// a test sets to what the focused window would take ("Control+Shift+v" for a terminal),
// with " (held keys let go)" when it was asked to let go of held modifiers. `held`
// plays the user holding a modifier key; setHeld() tells the change.
class FakeKeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    using KeySynthesizer::KeySynthesizer;

    QStringList posted;
    bool fails = false;
    bool held = false;
    quint64 window = 0;
    int done = 0;
    QString pasteChord = QStringLiteral("Control+v");

    bool postControlShortcut(QChar key) override
    {
        if (fails)
            return false;
        posted << QStringLiteral("Control+") + key;
        return true;
    }

    quint64 pasteWindow() override { return window; }
    bool modifiersHeld() override { return held; }

    bool postPaste(bool releaseHeld) override
    {
        if (fails)
            return false;
        posted << (releaseHeld ? pasteChord + QStringLiteral(" (held keys let go)") : pasteChord);
        return true;
    }

    void pasteDone() override { ++done; }

    void setHeld(bool on)
    {
        held = on;
        Q_EMIT modifiersChanged();
    }
};
