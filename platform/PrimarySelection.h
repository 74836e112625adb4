#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The X11 PRIMARY selection: the text a user has just selected in any application.
class PrimarySelection : public QObject
{
    Q_OBJECT
public:
    // The selected text, or a null text for nothing.
    using Callback = std::function<void(const QString& text)>;

    static constexpr int kAnswerTimeoutMs = 1000;
    // A read stops after this many bytes of the owner's answer: a longer selection gives
    // its beginning, in whole characters.
    static constexpr qsizetype kMaximumBytes = 1024 * 1024;

    using QObject::QObject;
    ~PrimarySelection() override = default;

    // Asks the owner of PRIMARY for its text (UTF8_STRING, else STRING) without
    // blocking the event loop. The callback runs exactly once, always from the event
    // loop after this returns: with the text, or with nothing when PRIMARY has no
    // owner, was not set at or after the server time `since` (0: at any time while it
    // was watched), or no answer came within a second. A text longer than
    // kMaximumBytes is answered with its first kMaximumBytes at most.
    virtual void readText(quint32 since, Callback callback) = 0;
};
