#pragma once

#include "support/IflytekDictationStandIn.h"
#include "support/KxSpeechStandIn.h"
#include "support/StandInHttpsServer.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Every cloud service a feature run talks to, as stand-ins on 127.0.0.1 that check
// each request exactly: the IP-country check, the KX speech-server lookup, the KX
// speech socket (ws; a fresh stand-in for every connection the lookup hands out), the
// KX text translation, the iFlytek dictation socket (wss) and the AIUI assistant.
// writeServiceSettings() names them in the services file of the current home, with
// the test CA trusted and the hosts of the two web-search engines.
//
// The recordings the application sends are real speech recorded through the sound
// server: they must hold the speech clip sample for sample, with nothing but silence
// around it.
class CloudStandIns
{
public:
    // The web-search hosts (nothing is ever fetched from them: the browser only records).
    static constexpr const char* googleHost = "google.search.test";
    static constexpr const char* baiduHost = "baidu.search.test";
    // The mouse serial number the application holds (KX device id, AIUI user id).
    static constexpr const char* serialNumber = "VEXO0E2E0SERIAL042X";

    // `speech` is the clip that plays into the default source during each recording.
    explicit CloudStandIns(const QByteArray& speech);
    ~CloudStandIns();

    bool start();
    // The services file of the current home, with the hosts `more` besides the
    // stand-ins' and the file mode `mode`.
    void writeServiceSettings(const QMap<QString, QString>& more = {}, int mode = 0600) const;

    // The start-up country check answers `code`.
    void expectCountry(const QByteArray& code);
    // The country lookup's reply body for `code`.
    static QByteArray countryReply(const QByteArray& code);
    // One KX speech connection: the lookup hands out a new socket stand-in that accepts
    // the authentication for language `lang` and answers the stop frame with
    // `transcripts` (each a partial result, the last one completing the recognition);
    // without `final` none completes it and the service then closes the connection.
    void expectKxSpeech(const QString& lang, const QStringList& transcripts, bool final = true);
    // The next iFlytek dictation connection answers its closing frame with one appended
    // segment per word, the last one final; without `final` every segment is partial and
    // the service then closes the connection.
    void expectIflytekDictation(const QString& language, const QString& accent, const QStringList& words,
                                bool final = true);
    // One KX translation request for `content` from the system `sys` ("iOS" for the voice
    // translation, "osx" for the word translation); the service answers `translated`.
    void expectTranslation(const QString& content, qint64 sourceTid, qint64 targetTid,
                           const QString& translated, const QString& sys = QStringLiteral("iOS"));
    // One AIUI audio request whose body is the recording; the service answers `reply`.
    void expectAssistant(const QByteArray& reply);

    // Every fault the stand-ins saw, and exchanges scripted but never asked for.
    QStringList violations();
    // The recordings received so far (KX connections, iFlytek connections, AIUI bodies).
    int recordingsReceived() const;
    // The connections a feature run could have made so far (the start-up country check is
    // none of them).
    int runConnections() const;

    // Empty when `audio` is silence, then exactly the clip, then silence.
    static QString speechProblem(const QByteArray& audio, const QByteArray& speech);

    StandInHttpsServer country;
    StandInHttpsServer lookup;
    StandInHttpsServer translation;
    StandInHttpsServer aiui;
    IflytekDictationStandIn iat;
    std::vector<std::unique_ptr<KxSpeechStandIn>> kxSockets;

private:
    struct IatScript
    {
        QStringList words;
        bool final;
    };

    QByteArray m_speech;
    QList<IatScript> m_iatScripts;
};
