#pragma once

#include "services/net/RQError.h"
#include "services/speech/RQSocketResultBlock.h"
#include "services/speech/RQSocketStatus.h"
#include "services/speech/RQSpeechFramePacer.h"
#include "services/speech/RQSpeechRun.h"
#include "services/speech/RQSpeechSocketConnection.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/iflytek/RQDictationWebSocketParam.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class RQDictationUploadParam;
class ServiceSettings;

// Client of iFlytek's dictation websocket (wss://<[iflytek] iat_host>/v2/iat). One shared
// instance. connectWithDictationParam() signs and opens a connection at key-down;
// sendMessage() sends the recording in frames of at most 8000 bytes, 0.04 s apart, and
// the replies come back through the callback and two notifications.
//
// Every connection belongs to one run (RQSpeechRun): a new connect detaches the old
// connection, so none of its events reach the new run, and forgets the previous run's
// callback. A run ends once: its final reply, or one failure handed to its callback (also
// when the recording arrives only after it), a reply with a code other than 0 included;
// closeWebSocket() ends it without a word. Whatever the service sends after the final
// reply is dropped with one log line, and the connection closed. A close while audio is
// still to be sent reconnects, at most kMaxReconnects times per run.
class RQWebSocketManager : public QObject
{
    Q_OBJECT
public:
    static RQWebSocketManager* webSocketManager();

    void setAllBackWithAllBack(bool allBack) { m_isBack = allBack; }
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
    // Signs `param` for the [iflytek] iat_host with the date of now (host, date,
    // authorization), writes its host and date to the in-app log, and gives the connection's
    // URL; nothing, with the failure to end the run with (also logged), when the host or a
    // credential is not set.
    static std::optional<QUrl> signedUrl(RQDictationWebSocketParam& param, const ServiceSettings& settings,
                                         RQError* missing);
    // The first frame of a recording: common (application id), business (language of the
    // "dictationValue" setting, "iat", vad_eos 10000, dwa "wpgs", `ptt`), data status 0.
    static std::shared_ptr<RQDictationUploadParam> firstFrame(const QByteArray& audio, int ptt);
    // A frame that holds only data with the status and audio.
    static std::shared_ptr<RQDictationUploadParam> dataFrame(int status, const QByteArray& audio);
    // The frame's text without its common member, for the logs.
    static QString withoutCommon(const RQDictationUploadParam& frame);

    void sendFirstAudioData(const QByteArray& data, RQSocketResultBlock callBack);
    void sendMiddleAudioData(const QByteArray& data);
    void sendEndAudioData(const QByteArray& data);

    // The opening time-out (60 s); tests shorten it.
    static void setOpenTimeoutForTesting(int milliseconds);

    // The state of the current run, read-only.
    int frameSize() const { return m_frameSize; }
    int count() const { return m_count; }
    int total() const { return m_total; }
    const QByteArray& sendDataBytes() const { return m_sendData; }
    bool isBack() const { return m_isBack; }
    bool isError() const { return m_isError; }
    bool iswebclose() const { return m_run.isClosing(); }
    long long rq_socketStatus() const { return m_socketStatus; }
    const QList<std::shared_ptr<RQDictationUploadResult>>& resultArray() const { return m_resultArray; }
    const RQSocketResultBlock& callBlock() const { return m_run.callBack(); }
    const std::function<void(int, const QString&)>& connectCallBack() const { return m_connectCallBack; }
    const std::shared_ptr<RQDictationWebSocketParam>& dictationCurrentParam() const
    {
        return m_dictationCurrentParam;
    }
    const RQSpeechRun& run() const { return m_run; }

    static constexpr int kMaxReconnects = RQSpeechRun::kMaxReconnects;

Q_SIGNALS:
    // The run's recording goes out again from its first frame on a new connection: the
    // replies of the dropped connection are void.
    void runRestarted();

private:
    explicit RQWebSocketManager(QObject* parent = nullptr);
    void openConnection();
    void sendData();
    void startSending();
    void sendFrame(const RQDictationUploadParam& frame);
    void failConnection(const RQError& error);

    void onConnected();
    void onTextMessage(const QString& message);
    void refuseRun(int code);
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
    QList<std::shared_ptr<RQDictationUploadResult>> m_resultArray;
    std::function<void(int, const QString&)> m_connectCallBack;
    std::shared_ptr<RQDictationWebSocketParam> m_dictationCurrentParam;
    static int s_openTimeoutMs;
};
