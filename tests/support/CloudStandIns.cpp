#include "support/CloudStandIns.h"

#include "services/assistant/RQAIUIRequest.h"
#include "services/net/RQHttpManager.h"
#include "support/AiuiStandIn.h"
#include "support/KxTranslationStandIn.h"
#include "support/TestServiceSettings.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace {

using Server = StandInHttpsServer;

// Also true for an empty array, so speech with nothing before or after it passes.
bool silent(const QByteArray& bytes)
{
    for (char c : bytes)
        if (c != 0)
            return false;
    return true;
}

} // namespace

CloudStandIns::CloudStandIns(const QByteArray& speech) : m_speech(speech)
{
    iat.appId = QString::fromLatin1(TestServiceSettings::iflytekAppId);
    iat.apiKey = QString::fromLatin1(TestServiceSettings::iflytekApiKey);
    iat.apiSecret = QString::fromLatin1(TestServiceSettings::iflytekApiSecret);
    // Acts only on a frame of status 2. Each word goes in its own reply, numbered from 1. Only the
    // last word of a final script carries 2, the others carry 1, and a script that is not final
    // ends by closing the connection.
    iat.replyTo = [this](int connection, int status) {
        if (status != 2)
            return;
        if (connection >= m_iatScripts.size()) {
            iat.addViolation(QStringLiteral("iFlytek connection %1 was not expected").arg(connection));
            return;
        }
        const IatScript& script = m_iatScripts.at(connection);
        for (qsizetype i = 0; i < script.words.size(); ++i) {
            const bool last = script.final && i + 1 == script.words.size();
            iat.sendText(connection,
                         IflytekDictationStandIn::reply(0, last ? 2 : 1, script.words.at(i), int(i + 1)));
        }
        if (!script.final)
            iat.closeConnection(connection);
    };
    // Content-Type is allowed alongside the three signed AIUI headers.
    aiui.allowHeaders(QList<QByteArray>({"Content-Type"}) + AiuiStandIn::allowedHeaders());
}

CloudStandIns::~CloudStandIns() = default;

bool CloudStandIns::start()
{
    // Stops at the first server that fails to start, leaving the later ones unstarted, and returns
    // false.
    return country.start() && lookup.start() && translation.start() && aiui.start() && iat.start();
}

void CloudStandIns::writeServiceSettings(const QMap<QString, QString>& more, int mode) const
{
    QMap<QString, QString> hosts{{QStringLiteral("product/country_host"), country.hostSetting()},
                                 {QStringLiteral("kx/stt_lookup_host"), lookup.hostSetting()},
                                 {QStringLiteral("kx/stt_scheme"), QStringLiteral("ws")},
                                 {QStringLiteral("kx/translate_host"), translation.hostSetting()},
                                 {QStringLiteral("iflytek/aiui_host"), aiui.hostSetting()},
                                 {QStringLiteral("iflytek/iat_host"), iat.hostSetting()},
                                 {QStringLiteral("search/google_host"), QString::fromLatin1(googleHost)},
                                 {QStringLiteral("search/baidu_host"), QString::fromLatin1(baiduHost)}};
    // QMap::insert with a map overwrites equal keys, so `more` can replace any host above.
    hosts.insert(more);
    TestServiceSettings::write(hosts, true, mode);
}

void CloudStandIns::expectCountry(const QByteArray& code)
{
    Server::Expectation e;
    e.method = "POST";
    e.target = "/lumo-biz-app/ips/getIpInfo";
    e.headers = {{"Content-Type", "application/json"}};
    e.body = QByteArray(R"({"sys":"qpz","sysVer":"1.0.0","ver":"1.0"})");
    country.expect(e, Server::Reply(Server::Action::Answer, 200, "application/json", countryReply(code)));
}

QByteArray CloudStandIns::countryReply(const QByteArray& code)
{
    // For example, code "CN" gives {"body":{"countryCode":"CN",...},"code":0,"msg":"success"}.
    return R"({"body":{"countryCode":")" + code + R"(","lat":31.23,"lon":121.47},"code":0,"msg":"success"})";
}

void CloudStandIns::expectKxSpeech(const QString& lang, const QStringList& transcripts, bool final)
{
    // Each call makes a new socket server; lookup answers one lookup request with that server's
    // host, so speech calls pair with lookups in the order made.
    auto socket = std::make_unique<KxSpeechStandIn>();
    KxSpeechStandIn* kx = socket.get();
    kx->appKey = QString::fromLatin1(TestServiceSettings::kxAppKey);
    kx->secret = QString::fromLatin1(TestServiceSettings::kxSecret);
    kx->deviceId = QString::fromLatin1(serialNumber);
    kx->lang = lang;
    // Answers the auth frame with an auth reply. On stop it sends each transcript, marking only
    // the last of a final series with 1 and the others with 2. A series that is not final ends by
    // closing the connection.
    kx->replyTo = [kx, transcripts, final](int connection, const QString& kind) {
        if (kind == QLatin1String("auth"))
            kx->sendText(connection, KxSpeechStandIn::authReply(8000));
        if (kind != QLatin1String("stop"))
            return;
        for (qsizetype i = 0; i < transcripts.size(); ++i) {
            const bool last = final && i + 1 == transcripts.size();
            kx->sendText(connection, KxSpeechStandIn::recognitionReply(0, transcripts.at(i), last ? 1 : 2));
        }
        if (!final)
            kx->closeConnection(connection);
    };
    // A failed start becomes a violation of that socket, so it shows in violations() instead of
    // ending the test here.
    if (!kx->start())
        kx->addViolation(QStringLiteral("the KX speech stand-in did not start"));

    lookup.expect(KxSpeechStandIn::lookupRequest(),
                  Server::Reply(Server::Action::Answer, 200, "text/plain", kx->hostSetting().toUtf8()));
    kxSockets.push_back(std::move(socket));
}

void CloudStandIns::expectIflytekDictation(const QString& language, const QString& accent,
                                           const QStringList& words, bool final)
{
    // Language and accent are shared by all connections, so the last call sets them for every
    // script.
    iat.expectedLanguage = language;
    iat.expectedAccent = accent;
    m_iatScripts.append({words, final});
}

void CloudStandIns::expectTranslation(const QString& content, qint64 sourceTid, qint64 targetTid,
                                      const QString& translated, const QString& sys)
{
    translation.expect(KxTranslationStandIn::expectation(QString::fromLatin1(TestServiceSettings::kxAppKey),
                                                         QString::fromLatin1(TestServiceSettings::kxSecret),
                                                         content, sourceTid, targetTid, sys),
                       KxTranslationStandIn::reply(8000, translated));
}

void CloudStandIns::expectAssistant(const QByteArray& reply)
{
    const QJsonObject param{
        {QStringLiteral("scene"), "main"},
        {QStringLiteral("auth_id"), RQAIUIRequest::authIdFor(QString::fromLatin1(serialNumber))},
        {QStringLiteral("data_type"), "audio"},
        {QStringLiteral("sample_rate"), "16000"},
        {QStringLiteral("aue"), "raw"}};
    Server::Expectation e =
        AiuiStandIn::expectation(QString::fromLatin1(TestServiceSettings::iflytekAppId),
                                 QString::fromLatin1(TestServiceSettings::aiuiApiKey), param, QByteArray());
    // The body is the recording, known only by the speech it must carry.
    e.body.reset();
    const auto signedHeaders = e.check;
    const QByteArray speech = m_speech;
    e.check = [signedHeaders, speech](const Server::Request& request) {
        QStringList v = signedHeaders(request);
        const QString problem = speechProblem(request.body, speech);
        if (!problem.isEmpty())
            v << QStringLiteral("AIUI body: %1").arg(problem);
        return v;
    };
    aiui.expect(e, Server::Reply(Server::Action::Answer, 200, "application/json", reply));
}

QString CloudStandIns::speechProblem(const QByteArray& audio, const QByteArray& speech)
{
    // For example, 10 bytes of speech found at offset 4 in 20 bytes pass only if bytes 0-3 and
    // 14-19 are zero. Offset 3 fails, because samples are two bytes wide.
    const qsizetype at = audio.indexOf(speech);
    // An empty clip is always reported, since indexOf would find it at offset 0 in any audio.
    if (speech.isEmpty() || at < 0)
        return QStringLiteral("the %1 bytes received do not hold the %2 bytes of speech")
            .arg(audio.size())
            .arg(speech.size());
    if (at % 2 != 0)
        return QStringLiteral("the speech starts inside a sample");
    if (!silent(audio.left(at)) || !silent(audio.mid(at + speech.size())))
        return QStringLiteral("the speech is surrounded by sound that was never played");
    return QString();
}

QStringList CloudStandIns::violations()
{
    QStringList v;
    // The dictation socket is checked separately below, one connection at a time.
    for (const StandInHttpsServer* server : {&country, &lookup, &translation, &aiui}) {
        v << server->violations();
        if (server->pendingExchanges() > 0)
            v << QStringLiteral("%1 scripted exchange(s) at %2 never asked for")
                     .arg(server->pendingExchanges())
                     .arg(server->hostSetting());
    }
    // Each connection's audio must be the recording: the speech in silence. The socket
    // checks of framing, closing and pacing then run against that connection's own
    // recording (each run records anew).
    v << iat.violations();
    for (int c = 0; c < iat.openedConnections(); ++c) {
        // A connection that sent no status frames carries no recording and is skipped.
        if (iat.statusesOf(c).isEmpty())
            continue;
        const QString problem = speechProblem(iat.audioOf(c), m_speech);
        if (!problem.isEmpty())
            v << QStringLiteral("iFlytek connection %1: %2").arg(c).arg(problem);
        // expectedAudio must be set before finalViolations() so the socket checks use this
        // connection's own audio. Of the lines returned, only those naming connection c are kept.
        iat.expectedAudio = iat.audioOf(c);
        // For example, "^connection 1[ :]" matches "connection 1: ..." but not "connection 12
        // ...".
        const QRegularExpression own(QStringLiteral("^connection %1[ :]").arg(c));
        for (const QString& line : iat.finalViolations())
            if (own.match(line).hasMatch())
                v << QStringLiteral("iFlytek ") + line;
    }
    // Fewer connections than scripts is a fault here; an extra connection is already reported by
    // replyTo.
    if (m_iatScripts.size() > iat.openedConnections())
        v << QStringLiteral("%1 iFlytek connection(s) expected, %2 opened")
                 .arg(m_iatScripts.size())
                 .arg(iat.openedConnections());
    for (const auto& kx : kxSockets) {
        // Each socket serves exactly one run, so any count other than one is a fault.
        if (kx->openedConnections() != 1)
            v << QStringLiteral("KX speech stand-in %1 saw %2 connections, not one")
                     .arg(kx->hostSetting())
                     .arg(kx->openedConnections());
        // Only a connection that sent audio frames has a recording to compare.
        if (kx->kindsOf(0).contains(QStringLiteral("audio"))) {
            const QString problem = speechProblem(kx->audioOf(0), m_speech);
            if (!problem.isEmpty())
                v << QStringLiteral("KX connection: %1").arg(problem);
            kx->expectedAudio = kx->audioOf(0);
        }
        v << kx->finalViolations();
    }
    return v;
}

int CloudStandIns::runConnections() const
{
    // The country server is left out of this count.
    int n = lookup.connections() + translation.connections() + aiui.connections() + iat.tcpConnections();
    for (const auto& kx : kxSockets)
        n += kx->tcpConnections();
    return n;
}

int CloudStandIns::recordingsReceived() const
{
    // Each AIUI request counts once. So does each dictation connection that sent status 2, and
    // each speech socket whose first connection sent stop.
    int n = int(aiui.requests().size());
    for (int c = 0; c < iat.openedConnections(); ++c)
        if (iat.statusesOf(c).contains(2))
            ++n;
    for (const auto& kx : kxSockets)
        if (kx->kindsOf(0).contains(QStringLiteral("stop")))
            ++n;
    return n;
}
