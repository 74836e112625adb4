#pragma once

#include <QObject>
#include <QString>

// The general pasteboard: the desktop clipboard (not the selection), plain text only.
// On a desktop that hands the content over only when asked (X11), it also tells how far
// the program of the window a paste goes to has got: whether it has caught up with the
// new content before the paste keystroke, whether it has got to the keystroke, and when
// it has taken the text.
class Clipboard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Clipboard() override = default;

    virtual QString text() const = 0;
    // Replaces the content by `text` as text/plain, with this application as owner.
    virtual void setText(const QString& text) = 0;
    virtual void clear() = 0;

    // The text just set is to be pasted into `window` (KeySynthesizer::pasteWindow(), 0
    // unknown): the signals speak of that window's program only, from the moment the text
    // was set. True when that program can tell when it has caught up with its events (it
    // answers pings from its event loop): readyForPaste() then comes once it has, however
    // long it is busy. False when it cannot: readyForPaste() comes only if it asks which
    // types the clipboard offers.
    virtual bool awaitPaste(quint64 window) = 0;
    // The paste keystroke has been posted: what the program asks for from now on is
    // the paste itself.
    virtual void pastePosted() = 0;
    // Whether the program has got to the paste keystroke posted last: it answered after
    // it, or asked for something since (and, where it pasted through Wine's clipboard, it
    // is done with the paste). Always true for a program that cannot tell.
    virtual bool hasReachedPaste() const = 0;

Q_SIGNALS:
    // The program of the paste window has caught up with the new content and knows which
    // types the clipboard offers if it asked (programs that enable their paste only once
    // they know that ask at once): the paste keystroke can go.
    void readyForPaste();
    // The program of the paste window has taken the text after the paste keystroke.
    void textFetched();
    // The program has got to the paste keystroke and asked for nothing: it will not take
    // the text.
    void pasteReached();
};
