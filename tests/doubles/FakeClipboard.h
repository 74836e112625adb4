#pragma once

#include "platform/Clipboard.h"

#include <QStringList>

// Holds the text in memory; `written` lists every text set, in order. Tests play the
// program that fetches the content with fetch(). Unless `asksTypes` is off, the program
// in front asks for the types the moment a text is set, as programs that watch the
// clipboard do (as soon as the paste is awaited).
class FakeClipboard : public Clipboard
{
    Q_OBJECT
public:
    using Clipboard::Clipboard;

    QString content;
    QStringList written;
    bool asksTypes = true;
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
    void awaitPaste(quint64 window) override
    {
        awaited << window;
        if (asksTypes)
            Q_EMIT typesAnswered();
    }
    void pastePosted() override { ++posted; }

    // The program in front asks which types there are.
    void askTypes() { Q_EMIT typesAnswered(); }
    // The program in front reads the clipboard.
    QString fetch()
    {
        Q_EMIT textFetched();
        return content;
    }
};
