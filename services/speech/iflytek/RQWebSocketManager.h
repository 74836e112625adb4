#pragma once

#include "services/net/RQError.h"
#include "services/speech/RQSocketResultBlock.h"
#include "services/speech/RQSocketStatus.h"
#include "services/speech/RQSpeechFramePacer.h"
#include "services/speech/RQSpeechSocketConnection.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/iflytek/RQDictationWebSocketParam.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class RQDictationUploadParam;

// Client of iFlytek's dictation websocket (wss://<[iflytek] iat_host>/v2/iat). One shared
// instance. connectWithDictationParam() signs and opens a connection at key-down;
// sendMessage() sends the recording in frames of at most 8000 bytes, 0.04 s apart, and
// the replies come back through the callback and two notifications.
//
// Every connection belongs to one run: a new connect detaches the old connection, so none
// of its events reach the new run, and forgets the previous run's callback. A failure of
// the connection reaches the callback of the run that depends on it, also when the
// recording arrives only after the failure.
class RQWebSocketManager : public QObject
{
    Q_OBJECT
public:
    static RQWebSocketManager* webSocketManager();

    void setAllBackWithAllBack(bool allBack) { isBack = allBack; }
    void connectWithDictationParam(std::shared_ptr<RQDictationWebSocketParam> param);
    void connectWithDictationParam(std::shared_ptr<RQDictationWebSocketParam> param,
                                   std::function<void(int, const QString&)> connectCallBack);
    void sendMessage(const QByteArray& data, RQSocketResultBlock callBack);
    void closeWebSocket();

    // Percent-encoded "name=value" pairs of the text members, joined by "&".
    static QString createParams(const QJsonObject& dictionary);
    // "E,dd MMM yyyy HH:mm:ss 'GMT'" in GMT with English names.
    static QString getTime();
    static QString getTimeFor(const QDateTime& moment);
    // "yyyy-MM-dd HH:mm:ss" read in the local time zone, as "yyyy-MM-dd'T'HH:mm:ssZ" in GMT.
    static QString getUTCFormateLocalDate(const QString& local);
    // The text that is signed for a host and date.
    static QString signingText(const QString& host, const QString& date);

    void sendFirstAudioData(const QByteArray& data, RQSocketResultBlock callBack);
    void sendMiddleAudioData(const QByteArray& data);
    void sendEndAudioData(const QByteArray& data);

    // The opening time-out (60 s); tests shorten it.
    static void setOpenTimeoutForTesting(int milliseconds);

    // State, as the Parts of the coordinator read it.
    int frameSize = 0;
    int count = 0;
    int total = 0;
    QByteArray sendDataBytes;
    bool isBack = false;
    bool isError = false;
    bool iswebclose = false;
    long long rq_socketStatus = RQSocketStatusClosed;
    QList<std::shared_ptr<RQDictationUploadResult>> resultArray;
    RQSocketResultBlock callBlock;
    std::function<void(int, const QString&)> connectCallBack;
    std::shared_ptr<RQDictationWebSocketParam> dictationCurrentParam;

    // The most consecutive reconnects after closes without a reply in between.
    static constexpr int kMaxReconnects = RQSpeechSocketConnection::kMaxReconnects;

private:
    explicit RQWebSocketManager(QObject* parent = nullptr);
    void openConnection(bool storeCallback);
    void detachSocket();
    void sendData();
    void startSending();
    void sendFrame(const RQDictationUploadParam& frame);
    void transmit(const QString& text);
    std::shared_ptr<RQDictationUploadParam> dataFrame(int status, const QByteArray& audio) const;
    void failConnection(const RQError& error);

    void onConnected();
    void onTextMessage(const QString& message);
    void onClosed(const QString& reason);
    void onPong(const QByteArray& payload);

    RQSpeechSocketConnection m_connection;
    RQSpeechFramePacer m_pacer;
    bool m_failed = false;
    RQError m_failure;
    bool m_sending = false;       // a recording is being sent
    bool m_completed = false;     // the run has its final reply
    bool m_restart = false;       // resend the recording when the new connection opens
    bool m_runConnection = false; // a connect came since the last recording
    static int s_openTimeoutMs;
};
