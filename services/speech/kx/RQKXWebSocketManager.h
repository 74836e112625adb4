#pragma once

#include "services/net/RQError.h"
#include "services/speech/RQSocketResultBlock.h"
#include "services/speech/RQSocketStatus.h"
#include "services/speech/RQSpeechFramePacer.h"
#include "services/speech/RQSpeechRun.h"
#include "services/speech/RQSpeechSocketConnection.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QLoggingCategory;

// Client of the KX speech-to-text service. One shared instance, driven one run at a
// time: connectWithDictationParam() looks the socket addresses up and opens a websocket
// (ws by default, wss with [kx] stt_scheme=wss) that authenticates at its open event
// (without [kx] stt_lookup_host, app_key or secret it does neither: the run fails with
// the error that names them);
// sendMessage() sends the recording in chunks of 7440 bytes, 0.01 s apart, and the stop
// frame. Replies come back through the callback and two notifications.
//
// Every connection belongs to one run (RQSpeechRun): a new connect detaches the old
// connection, so none of its events reach the new run, and forgets the previous run's
// callback. A run ends once: its completed list, or one failure handed to its callback (of
// the connection, of its address lookup, or a refused authentication); closewebsocket()
// ends it without a word, also while the lookup is under way. Whatever the service sends
// after the completed reply is dropped with one log line, and the connection closed. A
// close while audio is still to be sent reconnects, at most kMaxReconnects times per run.
class RQKXWebSocketManager : public QObject
{
    Q_OBJECT
public:
    static RQKXWebSocketManager* kx_webSocketManager();

    void setAllBackWithAllBack(bool allBack);
    void connectWithDictationParam(std::shared_ptr<RQKXWebSocketAuthenticationParam> param);
    void sendMessage(const QByteArray& data, RQSocketResultBlock callBack);
    void closewebsocket();

    // The salt: local date and time as "yyyy-MM-dd HH:mm:ss" (the calendar year).
    static QString getCurrentTimes();
    static QString saltFor(const QDateTime& local);
    // MD5 (upper case) of appKey + deviceId + encoding + lang + salt + secret; a missing
    // deviceId is written "(null)".
    static QString signFor(const QString& appKey, const QString& deviceId, const QString& encoding,
                           const QString& lang, const QString& salt, const QString& secret);
    // The frame text with the appKey and sign values replaced by asterisks, for logs.
    static QString masked(const QString& frameJson);
    // An empty audio frame record: cmd 26, flags 16, lrc 0, sessionId 0.
    static std::shared_ptr<RQKXWebSocketSendDataParam> freshSendDataParam();
    // Fills `param` as an authentication frame (cmd 27, flags 16, lrc 0, sessionId 100; salt
    // of now, appKey, deviceId, encoding "1", sign, and `state` when given), writing its steps
    // to `log` with the secret members masked; gives the frame's text.
    static QString signAuthentication(RQKXWebSocketAuthenticationParam& param, std::optional<qint64> state,
                                      const QLoggingCategory& log);
    // The socket URL of the first looked-up address, in the scheme of [kx] stt_scheme (ws
    // unless it says wss); `tls` tells which.
    static QUrl socketUrl(const QStringList& addresses, bool* tls);

    static void setOpenTimeoutForTesting(int milliseconds);

    // The state of the current run, read-only.
    int frameSize() const { return m_frameSize; }
    int count() const { return m_count; }
    int total() const { return m_total; }
    const QByteArray& sendDataBytes() const { return m_sendData; }
    bool isBack() const { return m_isBack; }
    bool isError() const { return m_isError; }
    bool iswebclose() const { return m_run.isClosing(); }
    long long kx_socketStatus() const { return m_socketStatus; }
    const RQSocketResultBlock& kx_callBlock() const { return m_run.callBack(); }
    const std::shared_ptr<RQKXWebSocketAuthenticationParam>& currentParam() const { return m_currentParam; }
    const std::shared_ptr<RQKXWebSocketSendDataParam>& currentSendDataParam() const
    {
        return m_currentSendDataParam;
    }
    const QList<std::shared_ptr<RQKXWebSocketSendDataResult>>& resultArray() const { return m_resultArray; }
    const RQSpeechRun& run() const { return m_run; }

    static constexpr int kMaxReconnects = RQSpeechRun::kMaxReconnects;

Q_SIGNALS:
    // The run's recording goes out again from its first chunk on a new connection: the
    // replies of the dropped connection are void (resultArray no longer holds them).
    void runRestarted();

private:
    explicit RQKXWebSocketManager(QObject* parent = nullptr);
    void lookUpAndOpen();
    void openSocketWithUrl(const QStringList& addresses);
    void authenticationWithParam(long long state);
    void startSending();
    void sendChunk(const QByteArray& chunk, bool first);
    void sendData();
    void failConnection(const RQError& error, bool notify);

    void onConnected();
    void onTextMessage(const QString& message);
    void onClosed(const QString& reason);
    void onPong(const QByteArray& payload);

    RQSpeechSocketConnection m_connection;
    RQSpeechFramePacer m_pacer;
    RQSpeechRun m_run;
    int m_frameSize = 0;
    int m_count = 0;
    int m_total = 0;
    QByteArray m_sendData;
    bool m_isBack = false;
    bool m_isError = false;
    long long m_socketStatus = RQSocketStatusClosed;
    std::shared_ptr<RQKXWebSocketAuthenticationParam> m_currentParam;
    std::shared_ptr<RQKXWebSocketSendDataParam> m_currentSendDataParam;
    QList<std::shared_ptr<RQKXWebSocketSendDataResult>> m_resultArray;
    static int s_openTimeoutMs;
};
