#pragma once

#include "platform/KeySynthesizer.h"

#include <QStringList>

// Records the shortcuts posted ("Control+v").
class FakeKeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    using KeySynthesizer::KeySynthesizer;

    QStringList posted;
    bool fails = false;

    bool postControlShortcut(QChar key) override
    {
        if (fails)
            return false;
        posted << QStringLiteral("Control+") + key;
        return true;
    }
};
