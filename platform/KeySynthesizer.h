#pragma once

#include <QChar>
#include <QObject>

// Synthetic keystrokes into the application in front. The platform's Command
// shortcuts are Control ones here; every key pressed is released again, so no key
// is left held, and the keyboard's layout and locks are as they were.
class KeySynthesizer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeySynthesizer() override = default;

    // Control + `key` ('v' pastes, 'c' copies); false when nothing could be posted.
    virtual bool postControlShortcut(QChar key) = 0;

    // The window that a paste posted now would reach: the client window that holds the
    // keyboard focus, as the platform names windows; 0 when there is none or it is unknown.
    virtual quint64 pasteWindow() = 0;
    // Whether the user holds Shift, Control, Alt, Super or AltGr right now.
    virtual bool modifiersHeld() = 0;
    // The keystroke that pastes the clipboard in the window that has the keyboard focus:
    // Control-V, Control+Shift+V in a terminal emulator's terminal window (where Control-V
    // reaches the program in the terminal instead), Control-Y in Emacs. With
    // `releaseHeld`, modifier keys the user still holds are let go for the keystroke and
    // pressed again after it. False when nothing could be posted.
    virtual bool postPaste(bool releaseHeld = false) = 0;
    // The paste posted last is over (the window took the text, or will not): what the
    // keystroke needed of the keyboard map is given back.
    virtual void pasteDone() = 0;

Q_SIGNALS:
    // The modifier keys held have changed.
    void modifiersChanged();
};
