#pragma once

#include <QChar>
#include <QObject>

// Synthetic keystrokes into the application in front. The platform's Command
// shortcuts are Control ones here; every key pressed is released again, so no key
// is left held.
class KeySynthesizer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeySynthesizer() override = default;

    // Control + `key` ('v' pastes, 'c' copies); false when nothing could be posted.
    virtual bool postControlShortcut(QChar key) = 0;
};
