#pragma once

#include "platform/Clipboard.h"

#include <QStringList>

// Holds the text in memory; `written` lists every text set, in order. Tests play the
// program that fetches the content with fetch(). Unless `asksTypes` is off, the program
// in front asks for the types the moment a text is set, as programs that watch the
// clipboard do (as soon as the paste is awaited). With `pings`, the program answers pings:
// it is ready only on catchUp(), and has got to the keystroke only on reachPaste().
class FakeClipboard : public Clipboard
{
    Q_OBJECT
public:
    using Clipboard::Clipboard;

    QString content;
    QStringList written;
    bool asksTypes = true;
    bool pings = false;
    bool reached = false;
    // The windows named by awaitPaste(), and how many keystrokes were told as posted.
    QList<quint64> awaited;
    int posted = 0;

    QString text() const override { return content; }
    void setText(const QString& text) override
    {
        content = text;
        written << text;
    }
    void clear() override { content.clear(); }
    bool awaitPaste(quint64 window) override
    {
        awaited << window;
        reached = false;
        if (asksTypes && !pings)
            Q_EMIT readyForPaste();
        return pings;
    }
    void pastePosted() override { ++posted; }
    bool hasReachedPaste() const override { return !pings || reached; }

    // The program in front asks which types there are.
    void askTypes() { Q_EMIT readyForPaste(); }
    // The program in front answers the ping sent when the text was set.
    void catchUp() { Q_EMIT readyForPaste(); }
    // The program in front answers the ping sent after the keystroke; `asked` whether it
    // asked for the text before.
    void reachPaste(bool asked)
    {
        reached = true;
        if (!asked)
            Q_EMIT pasteReached();
    }
    // The program in front reads the clipboard.
    QString fetch()
    {
        Q_EMIT textFetched();
        return content;
    }
};
