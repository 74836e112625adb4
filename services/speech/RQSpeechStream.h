#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class RQSpeechSocketConnection;

// One stream of a streaming speech client on its socket connection. A stream begins with
// a connect and ends once: its final reply, or a failure. Frames handed over before the
// open event wait for it; frames after the end go nowhere. Once the closing frame is on
// an open connection the final reply is awaited for a bounded time (replyTimedOut()).
// Main thread only.
class RQSpeechStream : public QObject
{
    Q_OBJECT
public:
    explicit RQSpeechStream(RQSpeechSocketConnection& connection, QObject* parent = nullptr);

    // A new stream: the previous connection is cut off and its waiting frames dropped.
    void begin();
    // Sends the frame, or keeps it for the open event; false once the stream has ended.
    bool send(const QString& text);
    // The connection opened: what waited goes out after anything the owner sent first.
    void opened();
    // The closing frame was handed over.
    void closingFrameSent();
    // Ends the stream: the connection is cut off, so none of its events follow. True when
    // the stream was live until now (the owner then reports the end).
    bool end();

    // Runs `work` on the main queue unless another stream has begun by then.
    void later(std::function<void()> work);

    bool isLive() const { return m_live; }
    bool isOpen() const { return m_open; }
    // Which stream is current: changes at every begin().
    quint64 generation() const { return m_generation; }

    // How long the final reply may take once the closing frame is out (20 s).
    static void setReplyTimeoutForTesting(int milliseconds);

Q_SIGNALS:
    void replyTimedOut();

private:
    void armReplyTimer();

    RQSpeechSocketConnection& m_connection;
    QTimer m_replyTimer;
    quint64 m_generation = 0;
    bool m_live = false;
    bool m_open = false;
    bool m_closingSent = false;
    static int s_replyTimeoutMs;
};
