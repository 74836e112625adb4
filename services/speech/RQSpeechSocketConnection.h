#pragma once

#include "services/net/RQError.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class QWebSocket;

// The websocket of one speech run: opens it with a time-out, holds back text frames
// handed over before the open event, and reports what happens to it. Replacing or
// detaching the socket cuts it off first, so none of its late events arrive here.
//
// Failures to reach the service (time-out, socket error, a close before the open event)
// arrive as failed(); a close of an opened socket as closed(), whether Qt reports it as
// a disconnect or as the error RemoteHostClosedError. In both cases the socket is
// already detached when the signal is emitted.
class RQSpeechSocketConnection : public QObject
{
    Q_OBJECT
public:
    explicit RQSpeechSocketConnection(QObject* parent = nullptr);

    // Detaches the current socket (the queued frames stay) and opens a new one; the
    // opening fails with "Timeout Connecting to Server" after timeoutMs.
    void open(const QUrl& url, bool secure, int timeoutMs);
    // Cuts the current socket off and aborts it; the queued frames stay.
    void detach();
    bool hasSocket() const { return !m_socket.isNull(); }

    // Sends now on an open socket; otherwise queues the frame for the open event.
    void send(const QString& text);
    // Sends the queued frames in order; the owner calls this from its opened() handler.
    void flushPending();
    void clearPending() { m_pending.clear(); }

Q_SIGNALS:
    void opened();
    void textReceived(const QString& message);
    void failed(const RQError& error);
    void closed(const QString& reason);
    void pongReceived(const QByteArray& payload);

private:
    void onConnected();
    void onError(QAbstractSocket::SocketError code);
    void onDisconnected();
    void onOpenTimeout();

    QPointer<QWebSocket> m_socket;
    QTimer m_openTimer;
    QStringList m_pending; // frames handed over before the socket opened
    bool m_opened = false; // the current socket reached its open event
};
