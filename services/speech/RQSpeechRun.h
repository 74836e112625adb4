#pragma once

#include "services/net/RQError.h"
#include "services/speech/RQSocketResultBlock.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

class RQSpeechFramePacer;
class RQSpeechSocketConnection;

// The lifecycle of one speech run on its socket, the same for both speech services. A
// run begins with the connect of a key press and ends once: with its final reply
// (completed), with a failure handed to its result callback (failed), or closed for good
// by its owner. Nothing of a run happens after its end: a reply that still comes on its
// connection is dropped, and the connection closed.
//
// A close by the service while the run still has audio to send (the close flag clear)
// reconnects, at most kMaxReconnects times in the whole run: replies give none back.
// When the recording was already under way it is sent again from its first frame once
// the new connection opens (restarted), so what the service answered on the dropped
// connection is to be forgotten. A close with the close flag set (the last frame has
// gone out) or with no reconnect left fails the run.
//
// The run drives the owner's connection and frame pacer: a failure and a close for good
// stop the pacer and cut the socket off. Main thread only.
class RQSpeechRun : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxReconnects = 3;

    // `reopen` opens a fresh connection for the run (signed anew, or after a new address
    // lookup); the run calls it for a reconnect.
    RQSpeechRun(RQSpeechSocketConnection& connection, RQSpeechFramePacer& pacer, std::function<void()> reopen,
                QObject* parent = nullptr);

    // A connect: a new run begins. The previous run's socket is cut off, and its callback,
    // failure and reconnects are done with.
    void begin();

    // The recording arrives with the run's result callback. True when the owner is to send
    // it now. Otherwise the run ends here: an empty recording closes the connection for
    // good; a run whose connection failed already hands that failure to the callback, and
    // a recording with no connect since the last one fails too (both queued).
    bool takeRecording(bool empty, RQSocketResultBlock callBack);
    // The first frame of the recording went out.
    void sendingStarted();
    // The last frame went out: the close flag is set, so a close now ends the run.
    void lastFrameSent();

    // The connection opened. True when the recording is to be sent again from its first
    // frame; restarted() has then been emitted.
    bool opened();
    // The service closed the opened connection: reconnects as said above and gives
    // nothing back, or gives the failure for the owner to report before it calls fail().
    // Nothing either once the run has ended.
    std::optional<RQError> closed();
    // Ends the run with a failure, a refusal of the service included: the pacer stops, the
    // socket is cut off, and the failure goes to the callback, at once when there is one,
    // else when the recording arrives. Nothing once the run has ended.
    void fail(const RQError& error);
    // The final reply arrived: the run has its result.
    void complete();
    // A reply arrived on the run's connection. False once the run has ended (its final
    // reply came, it failed or it was closed): the reply is not delivered, and the
    // connection is cut off, so nothing more of it arrives.
    bool takeReply();
    // The owner closes the run's connection for good: no frame, reconnect or callback
    // follows.
    void close();

    // Hands a reply to the run's callback, when there is one.
    void deliver(int flag, const QVariant& object) const;

    // Which run is current: changes at every begin().
    quint64 generation() const { return m_generation; }
    bool hasEnded() const { return m_ended; }
    bool isClosing() const { return m_closing; }
    bool isSending() const { return m_sending; }
    int reconnects() const { return m_reconnects; }
    const RQSocketResultBlock& callBack() const { return m_callBack; }

Q_SIGNALS:
    void restarted();
    void completed();
    void failed(const RQError& error);

private:
    void end();
    void failLater(const RQError& error);

    RQSpeechSocketConnection& m_connection;
    RQSpeechFramePacer& m_pacer;
    std::function<void()> m_reopen;
    RQSocketResultBlock m_callBack;
    std::optional<RQError> m_pendingFailure; // a failure that came before the callback
    quint64 m_generation = 0;
    int m_reconnects = 0;
    bool m_ended = true;          // no run yet
    bool m_closing = false;       // the close flag: a close ends the run
    bool m_sending = false;       // the recording is being sent
    bool m_restart = false;       // send the recording again when the new connection opens
    bool m_hasConnection = false; // a connect came since the last recording
};
