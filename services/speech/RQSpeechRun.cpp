#include "services/speech/RQSpeechRun.h"

#include "services/speech/RQSpeechFramePacer.h"
#include "services/speech/RQSpeechSocketConnection.h"

#include <QAbstractSocket>
#include <QTimer>

#include <utility>

RQSpeechRun::RQSpeechRun(RQSpeechSocketConnection& connection, RQSpeechFramePacer& pacer,
                         std::function<void()> reopen, QObject* parent)
    : QObject(parent), m_connection(connection), m_pacer(pacer), m_reopen(std::move(reopen))
{
}

void RQSpeechRun::begin()
{
    m_pacer.stop();
    m_connection.detach();
    m_connection.clearPending();
    ++m_generation;
    m_callBack = nullptr;
    m_pendingFailure.reset();
    m_reconnects = 0;
    m_ended = false;
    m_closing = false;
    m_sending = false;
    m_restart = false;
    m_hasConnection = true;
}

bool RQSpeechRun::takeRecording(bool empty, RQSocketResultBlock callBack)
{
    m_callBack = std::move(callBack);
    if (m_pendingFailure) {
        // The connection of this run failed before the recording arrived.
        m_hasConnection = false;
        failLater(*std::exchange(m_pendingFailure, std::nullopt));
        return false;
    }
    if (empty) {
        // Nothing to send: the run's connection is not kept open.
        close();
        return false;
    }
    if (m_ended || !std::exchange(m_hasConnection, false)) {
        // No connection was opened for this recording (its run began on the other
        // service): the run fails instead of waiting for replies that cannot come.
        end();
        failLater(RQError(RQError::Domain::Transport, 0,
                          QStringLiteral("no connection was opened for this recording")));
        return false;
    }
    return true;
}

void RQSpeechRun::sendingStarted()
{
    m_sending = true;
}

void RQSpeechRun::lastFrameSent()
{
    m_sending = false;
    m_closing = true;
}

bool RQSpeechRun::opened()
{
    if (m_ended || !std::exchange(m_restart, false))
        return false;
    Q_EMIT restarted();
    return true;
}

std::optional<RQError> RQSpeechRun::closed()
{
    m_connection.clearPending(); // frames for the socket that is gone
    if (m_ended)
        return std::nullopt;
    if (!m_closing && m_reconnects < kMaxReconnects) {
        ++m_reconnects;
        if (m_sending) {
            m_pacer.stop();
            m_sending = false;
            m_restart = true;
        }
        m_reopen();
        return std::nullopt;
    }
    return RQError(RQError::Domain::Transport, QAbstractSocket::RemoteHostClosedError,
                   m_closing ? QStringLiteral("The service closed the connection before its final reply")
                             : QStringLiteral("The service keeps closing the connection"));
}

void RQSpeechRun::end()
{
    m_ended = true;
    m_closing = true;
    m_sending = false;
    m_restart = false;
    m_pacer.stop();
    m_connection.detach();
    m_connection.clearPending();
}

void RQSpeechRun::fail(const RQError& error)
{
    if (m_ended)
        return;
    end();
    if (!m_callBack) {
        m_pendingFailure = error;
        return;
    }
    const RQSocketResultBlock callBack = m_callBack; // the callback may begin the next run
    callBack(0, QVariant::fromValue(error));
    Q_EMIT failed(error);
}

void RQSpeechRun::failLater(const RQError& error)
{
    QTimer::singleShot(0, this, [this, callBack = m_callBack, error] {
        if (callBack)
            callBack(0, QVariant::fromValue(error));
        Q_EMIT failed(error);
    });
}

void RQSpeechRun::complete()
{
    if (m_ended)
        return;
    m_ended = true;
    m_sending = false;
    m_restart = false;
    Q_EMIT completed();
}

bool RQSpeechRun::takeReply()
{
    if (!m_ended)
        return true;
    // Only a completed run still has its connection: the service goes on talking.
    m_connection.detach();
    m_connection.clearPending();
    return false;
}

void RQSpeechRun::close()
{
    end();
    m_hasConnection = false;
    m_pendingFailure.reset();
}

void RQSpeechRun::deliver(int flag, const QVariant& object) const
{
    const RQSocketResultBlock callBack = m_callBack; // the callback may begin the next run
    if (callBack)
        callBack(flag, object);
}
