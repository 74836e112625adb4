#pragma once

#include <QString>

#include <functional>

class QObject;

// Writes of the copy buttons to the general (CLIPBOARD) selection.
class RQGeneralPasteboard
{
public:
    // When `text` gives a non-empty text now, queues one plain-text write on the event
    // loop that takes the text as it is at the moment of writing. The write is dropped
    // when `owner` is gone by then.
    static void copyQueued(QObject* owner, const std::function<QString()>& text);
    // The plain-text write itself: the text becomes the clipboard's only content.
    static void writeString(const QString& text);
};
