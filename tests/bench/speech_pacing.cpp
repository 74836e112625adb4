// Frame spacing of the two speech sockets, measured at the stand-in services:
// iFlytek dictation frames 40 ms apart, KX chunks 10 ms apart.
#include "platform/foundation/UserDefaults.h"
#include "services/speech/iflytek/RQWebSocketManager.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBody.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyParam.h"
#include "services/speech/kx/RQKXWebSocketManager.h"
#include "support/IflytekDictationStandIn.h"
#include "support/KxSpeechStandIn.h"
#include "support/StandInHttpsServer.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include "app/PBApplication.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Turns arrival times in nanoseconds into the gaps between neighbouring frames, in milliseconds.
// For example, times 0, 40.5e6 and 80e6 give gaps 40.5 and 39.5: mean 40.0, worst deviation from a
// 40 ms goal 0.5, median 40.5.
void report(const char* name, const QList<qint64>& timesNs, double goalMs)
{
    QList<double> gaps;
    // N timestamps give N-1 gaps, so a single frame prints the same "no frames measured" line as
    // none.
    for (qsizetype i = 1; i < timesNs.size(); ++i)
        gaps << (timesNs[i] - timesNs[i - 1]) / 1e6;
    if (gaps.isEmpty()) {
        std::printf("%s: no frames measured\n", name);
        return;
    }
    // The sum and the worst deviation do not depend on order, so they are taken before the sort.
    double sum = 0, worst = 0;
    for (double g : gaps) {
        sum += g;
        worst = std::max(worst, std::abs(g - goalMs));
    }
    // After the sort, gaps[size/2] is the middle gap for an odd count and the upper of the two
    // middle gaps for an even count.
    std::sort(gaps.begin(), gaps.end());
    std::printf(
        "%s: %lld gaps, mean %.2f ms, median %.2f ms, worst deviation %.2f ms (goal %.0f ms within a few ms)"
        " on %d cores\n",
        name, static_cast<long long>(gaps.size()), sum / gaps.size(), gaps[gaps.size() / 2], worst, goalMs,
        QThread::idealThreadCount());
}

} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    // Sockets and timers only: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PBApplication app(argc, argv);
    // The recording has 320000 bytes of one repeated value. At the 8000-byte frames named in the
    // report that is 40 frames, and at 7440-byte chunks it is 43 full chunks plus an 80-byte tail.
    const QByteArray audio(8000 * 40, '\x11');

    {
        IflytekDictationStandIn server;
        server.appId = QString::fromLatin1(TestServiceSettings::iflytekAppId);
        server.apiKey = QString::fromLatin1(TestServiceSettings::iflytekApiKey);
        server.apiSecret = QString::fromLatin1(TestServiceSettings::iflytekApiSecret);
        server.expectedAudio = audio;
        server.start();
        TestServiceSettings::write({{QStringLiteral("iflytek/iat_host"), server.hostSetting()}});
        bool done = false;
        // Only the frame with status 2 gets a reply. Audio frames get no answer, so a reply cannot
        // delay the frames that follow.
        server.replyTo = [&](int connection, int status) {
            if (status == 2)
                server.sendText(connection, IflytekDictationStandIn::reply(0, 2, QStringLiteral("x")));
        };
        auto* manager = RQWebSocketManager::webSocketManager();
        manager->connectWithDictationParam(std::make_shared<RQDictationWebSocketParam>());
        waitUntil([&] { return manager->rq_socketStatus() == RQSocketStatusOpen; }, 10000);
        // The completion callback ignores its arguments and only ends the wait below.
        manager->sendMessage(audio, [&](int, const QVariant&) { done = true; });
        waitUntil([&] { return done; }, 20000);
        QList<qint64> times;
        for (const auto& f : server.framesOf(0))
            times << f.atNs;
        report("iflytek dictation frames (8000 bytes)", times, 40);
        if (!server.finalViolations().isEmpty())
            std::printf("  stand-in violations: %s\n",
                        qPrintable(server.finalViolations().join(QStringLiteral("; "))));
        manager->closeWebSocket();
    }
    {
        StandInHttpsServer lookup;
        lookup.allowHeaders({"Accept-Language", "User-Agent"});
        lookup.start();
        KxSpeechStandIn speech;
        speech.appKey = QString::fromLatin1(TestServiceSettings::kxAppKey);
        speech.secret = QString::fromLatin1(TestServiceSettings::kxSecret);
        speech.expectedAudio = audio;
        speech.start();
        StandInHttpsServer::Expectation e;
        e.method = "GET";
        e.target = "/websocket";
        lookup.expect(e, StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200, "text/plain",
                                                   speech.hostSetting().toUtf8(), {}, 0));
        TestServiceSettings::write({{QStringLiteral("kx/stt_lookup_host"), lookup.hostSetting()}});
        // The KX run starts with no stored MouseSerialNumber.
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("MouseSerialNumber"));
        bool done = false;
        speech.replyTo = [&](int connection, const QString& kind) {
            if (kind == QLatin1String("auth"))
                speech.sendText(connection, KxSpeechStandIn::authReply(8000));
            if (kind == QLatin1String("stop"))
                speech.sendText(connection, KxSpeechStandIn::recognitionReply(0, QStringLiteral("x"), 1));
        };
        auto param = std::make_shared<RQKXWebSocketAuthenticationParam>();
        param->body = std::make_shared<RQKXWebSocketAuthenticationBodyParam>();
        param->body->body = std::make_shared<RQKXWebSocketAuthenticationBody>();
        param->body->body->lang = QStringLiteral("0");
        param->body->body->messageId = QStringLiteral("1008");
        auto* manager = RQKXWebSocketManager::kx_webSocketManager();
        manager->connectWithDictationParam(param);
        // The wait is for RQSocketStatusReply rather than for an open socket, so the
        // authentication has been answered before any audio is sent.
        waitUntil([&] { return manager->kx_socketStatus() == RQSocketStatusReply; }, 10000);
        manager->sendMessage(audio, [&](int, const QVariant&) { done = true; });
        waitUntil([&] { return done; }, 20000);
        QList<qint64> times;
        for (const auto& f : speech.framesOf(0))
            if (f.text.contains(QStringLiteral("\"cmd\":26")))
                times << f.atNs;
        report("kx speech chunks (7440 bytes)", times, 10);
        if (!speech.finalViolations().isEmpty())
            std::printf("  stand-in violations: %s\n",
                        qPrintable(speech.finalViolations().join(QStringLiteral("; "))));
        manager->closewebsocket();
    }
    return 0;
}
