#pragma once

#include "services/net/RQError.h"
#include "services/speech/RQSocketResultBlock.h"
#include "services/speech/RQSocketStatus.h"
#include "services/speech/RQSpeechFramePacer.h"
#include "services/speech/RQSpeechSocketConnection.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataParam.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

// Client of the KX speech-to-text service. One shared instance, driven one run at a
// time: connectWithDictationParam() looks the socket addresses up and opens a websocket
// (ws by default, wss with [kx] stt_scheme=wss) that authenticates at its open event;
// sendMessage() sends the recording in chunks of 7440 bytes, 0.01 s apart, and the stop
// frame. Replies come back through the callback and two notifications.
//
// Every connection belongs to one run: a new connect detaches the old connection, so none
// of its events reach the new run, and forgets the previous run's callback; a failure of
// the run's connection (or of its address lookup) reaches that run's callback.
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

    static void setOpenTimeoutForTesting(int milliseconds);

    int frameSize = 0;
    int count = 0;
    int total = 0;
    QByteArray sendDataBytes;
    bool isBack = false;
    bool isError = false;
    bool iswebclose = false;
    long long kx_socketStatus = RQSocketStatusClosed;
    RQSocketResultBlock kx_callBlock;
    std::shared_ptr<RQKXWebSocketAuthenticationParam> currentParam;
    std::shared_ptr<RQKXWebSocketSendDataParam> currentSendDataParam;
    QList<std::shared_ptr<RQKXWebSocketSendDataResult>> resultArray;

    static constexpr int kMaxReconnects = RQSpeechSocketConnection::kMaxReconnects;

private:
    explicit RQKXWebSocketManager(QObject* parent = nullptr);
    void lookUpAndOpen();
    void openSocketWithUrl(const QStringList& addresses);
    void authenticationWithParam(long long state);
    void startSending();
    void sendChunk(const QByteArray& chunk, bool first);
    void sendData();
    void transmit(const QString& text);
    void failConnection(const RQError& error, bool notify);

    void onConnected();
    void onTextMessage(const QString& message);
    void onClosed(const QString& reason);
    void onPong(const QByteArray& payload);

    RQSpeechSocketConnection m_connection;
    RQSpeechFramePacer m_pacer;
    quint64 m_generation = 0; // which connect an address lookup answers
    bool m_failed = false;
    bool m_notifyFailure = false;
    RQError m_failure;
    bool m_sending = false;
    bool m_completed = false;
    bool m_restart = false;
    bool m_runConnection = false; // a connect came since the last recording
    static int s_openTimeoutMs;
};
