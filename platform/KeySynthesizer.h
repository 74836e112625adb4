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
    // The keystroke that pastes the clipboard in the window that has the keyboard focus:
    // Control-V, or Control+Shift+V in a terminal emulator (where Control-V reaches the
    // program in the terminal instead); false when nothing could be posted.
    virtual bool postPaste() = 0;
};
