/*
 * Tracks whether the current speech stream is live, lets sends through only while it is, and arms
 * a reply time-out once the socket has opened and the closing frame has gone out, in either order.
 * begin() bumps a generation, so work queued through later() for an earlier stream is dropped.
 */
#include "services/speech/RQSpeechStream.h"

#include "services/speech/RQSpeechSocketConnection.h"

// Shared by every stream; only setReplyTimeoutForTesting() changes it.
int RQSpeechStream::s_replyTimeoutMs = 20000;

RQSpeechStream::RQSpeechStream(RQSpeechSocketConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection)
{
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, [this] {
        if (m_live)
            Q_EMIT replyTimedOut();
    });
}

void RQSpeechStream::setReplyTimeoutForTesting(int milliseconds)
{
    s_replyTimeoutMs = milliseconds;
}

void RQSpeechStream::begin()
{
    m_replyTimer.stop();
    m_connection.detach();
    m_connection.clearPending();
    ++m_generation;
    m_live = true;
    m_open = false;
    m_closingSent = false;
}

bool RQSpeechStream::send(const QString& text)
{
    if (!m_live)
        return false;
    m_connection.send(text);
    return true;
}

void RQSpeechStream::opened()
{
    m_open = true;
    m_connection.flushPending();
    armReplyTimer();
}

void RQSpeechStream::closingFrameSent()
{
    m_closingSent = true;
    armReplyTimer();
}

void RQSpeechStream::armReplyTimer()
{
    // An active timer is not restarted, so a second call does not push the deadline back.
    if (m_live && m_open && m_closingSent && !m_replyTimer.isActive())
        m_replyTimer.start(s_replyTimeoutMs);
}

void RQSpeechStream::later(std::function<void()> work)
{
    QTimer::singleShot(0, this, [this, work = std::move(work), generation = m_generation] {
        if (generation == m_generation)
            work();
    });
}

bool RQSpeechStream::end()
{
    m_replyTimer.stop();
    m_connection.detach();
    m_connection.clearPending();
    m_open = false;
    // Reports whether the stream was live, so the caller acts on its end only once; the generation
    // is unchanged, so work already queued by later() still runs.
    const bool wasLive = m_live;
    m_live = false;
    return wasLive;
}
