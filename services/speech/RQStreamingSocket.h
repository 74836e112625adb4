#pragma once

#include "services/net/RQError.h"
#include "services/speech/RQSocketStatus.h"
#include "services/speech/RQSpeechSocketConnection.h"
#include "services/speech/RQSpeechStream.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QLoggingCategory;

// The socket client of a streaming dictation driver: the first, middle and last audio
// frames of a stream on one connection, and the replies handed to its callback as
// (flag, object), 0 for a good reply. A stream ends once, with its final reply or one
// failure (also no final reply in time); nothing of its connection is reported afterwards.
class RQStreamingSocket : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(int flag, const QVariant& object)>;

    virtual void sendHeader(const QByteArray& audio) = 0;
    virtual void sendMiddle(const QByteArray& audio) = 0;
    // The last audio and the closing frame.
    virtual void sendEnd(const QByteArray& audio) = 0;

    // Ends the current stream with (1, error) unless it has ended.
    void failStream(const RQError& error);
    // Cuts the current connection off without a word.
    void closeWebSocket();
    // The current stream has not ended.
    bool isStreaming() const { return m_stream.isLive(); }

    const Callback& callback() const { return m_callback; }
    void setCallback(Callback callback) { m_callback = std::move(callback); }

    // The opening time-out (60 s); tests shorten it.
    static void setOpenTimeoutForTesting(int milliseconds);

protected:
    RQStreamingSocket(const QLoggingCategory& log, QObject* parent = nullptr);

    // Ends the stream and hands (flag, object) to the callback, unless it has ended.
    void finish(int flag, const QVariant& object);
    // Hands a reply that does not end the stream to the callback.
    void deliver(int flag, const QVariant& object) const;

    virtual void onOpened() = 0;
    virtual void onTextMessage(const QString& message) = 0;
    virtual void onFailed(const RQError& error) = 0;
    virtual void onClosed(const QString& reason) = 0;

    RQSpeechSocketConnection m_connection;
    RQSpeechStream m_stream;
    long long m_status = RQSocketStatusClosed;
    std::function<void(int, const QString&)> m_authenticationCallback; // kept, never called
    static int s_openTimeoutMs;

private:
    Callback m_callback;
};
