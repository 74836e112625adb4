#pragma once

#include <QObject>
#include <QString>

// The general pasteboard: the desktop clipboard (not the selection), plain text only.
// On a desktop that hands the content over only when asked (X11), it also tells how the
// program of the window a paste goes to asks for it.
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
    // unknown): typesAnswered() and textFetched() speak of that window's program only, from
    // the moment the text was set.
    virtual void awaitPaste(quint64 window) = 0;
    // The paste keystroke has been posted: what the program asks for from now on is
    // the paste itself.
    virtual void pastePosted() = 0;

Q_SIGNALS:
    // The program of the paste window asked which types the clipboard offers and has been
    // answered (programs that enable their paste only once they know that ask at once).
    void typesAnswered();
    // The program of the paste window has taken the text after the paste keystroke.
    void textFetched();
};
