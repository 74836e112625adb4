#pragma once

#include "platform/Clipboard.h"

#include <QStringList>

// Holds the text in memory; `written` lists every text set, in order. Tests play the
// program that fetches the content with fetch().
class FakeClipboard : public Clipboard
{
    Q_OBJECT
public:
    using Clipboard::Clipboard;

    QString content;
    QStringList written;

    QString text() const override { return content; }
    void setText(const QString& text) override
    {
        content = text;
        written << text;
    }
    void clear() override { content.clear(); }

    // Another program reads the clipboard.
    QString fetch()
    {
        Q_EMIT textFetched();
        return content;
    }
};
