// From the final recognition reply to Control-V: the coordinator's KX and iFlytek
// final-reply callbacks are handed a reply, and the time runs until the key
// synthesizer is asked for Control-V. The result window, the clipboard (the X11
// CLIPBOARD selection) and XTest are the real ones, on a private X server, with another
// X client as the application in front that asks for the clipboard's types at every
// change of owner and answers pings, as GTK and Qt programs do, and fetches every text it
// is given. The keystroke goes once it has answered the ping and its question for the
// types has been answered.
#include "app/PBApplication.h"
#include "app/RQVexoMainViewController.h"
#include "doubles/TimedKeySynthesizer.h"
#include "platform/Platform.h"
#include "platform/TextInserter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/linux/EventLoopMainQueue.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/XTestKeySynthesizer.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"
#include "support/BenchServers.h"
#include "support/IflytekDictationStandIn.h"
#include "support/KxSpeechStandIn.h"
#include "support/LatencySamples.h"
#include "support/PromptWait.h"
#include "support/TestApplication.h"
#include "support/TestHome.h"
#include "support/X11PasteTarget.h"
#include "support/XvfbServer.h"

#include <QLoggingCategory>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
using KXReplies = QList<std::shared_ptr<RQKXWebSocketSendDataResult>>;

constexpr int kIterations = 300;

// Runs `deliver` (which hands the coordinator the final reply of `text`) kIterations
// times; each time the text must reach the target before the next one starts.
LatencySamples measure(const std::function<void(const QString& text)>& deliver, TimedKeySynthesizer& keys,
                       TextInserter& inserter, X11PasteTarget& target, int* wrong)
{
    LatencySamples samples;
    for (int i = 0; i < kIterations; ++i) {
        const QString text = QStringLiteral("hello world %1").arg(i);
        const qsizetype asked = keys.asked().size();
        const qsizetype received = target.received().size();
        target.focus();
        const Clock::time_point from = Clock::now();
        deliver(text);
        if (!promptlyUntil([&] { return keys.asked().size() > asked; })) {
            std::fprintf(stderr, "reply %d: Control-V was never asked for\n", i);
            ++*wrong;
            continue;
        }
        samples.add(from, keys.asked().at(asked));
        if (!promptlyUntil([&] { return target.received().size() > received && inserter.isIdle(); }) ||
            target.received().value(received) != text)
            ++*wrong;
    }
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    TestHome home;
    XvfbServer xvfb;
    if (!BenchServers::startDisplay(xvfb))
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    PBApplication app(argc, argv);
    TestApplication::setUp();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    X11PasteTarget target;
    if (!target.isValid()) {
        std::fprintf(stderr, "cannot open the paste target\n");
        return 1;
    }
    X11PasteTarget::Manners manners;
    manners.watchesOwner = true;
    manners.answersPings = true;
    target.setManners(manners);
    // The desktop's queue, clipboard and keystrokes; fakes for what a reply never reaches.
    auto platform = Platform::createFake();
    platform->textInserter.reset();
    platform->mainQueue = std::make_unique<EventLoopMainQueue>();
    platform->clipboard = std::make_unique<X11Clipboard>();
    auto* keys = new TimedKeySynthesizer(std::make_unique<XTestKeySynthesizer>());
    platform->keySynthesizer.reset(keys);
    platform->textInserter = std::make_unique<TextInserter>(*platform->clipboard, *platform->keySynthesizer);
    UserDefaults::standardUserDefaults().setObject(QStringLiteral("3"), QStringLiteral("dictationValue"));

    RQVexoMainViewController controller(*platform);
    controller.listenortrans = 0;

    int wrongKx = 0;
    const LatencySamples kx = measure(
        [&](const QString& text) {
            auto reply = std::make_shared<RQKXWebSocketSendDataResult>();
            reply->initWithString(KxSpeechStandIn::recognitionReply(0, text, 1));
            controller.kx_dictationCallback(1, QVariant::fromValue(KXReplies{reply}));
        },
        *keys, *platform->textInserter, target, &wrongKx);

    int wrongIflytek = 0;
    const LatencySamples iflytek = measure(
        [&](const QString& text) {
            auto reply = std::make_shared<RQDictationUploadResult>();
            reply->initWithString(IflytekDictationStandIn::reply(0, 2, text));
            controller.dictationCallback(1, QVariant::fromValue(reply));
        },
        *keys, *platform->textInserter, target, &wrongIflytek);

    const int cores = QThread::idealThreadCount();
    std::printf("final reply received -> Control-V posted, KX road:      %s (goal median <= 2 ms, p99 <= 5 "
                "ms) [%d cores]\n",
                qPrintable(kx.summary()), cores);
    std::printf("final reply received -> Control-V posted, iFlytek road: %s (goal median <= 2 ms, p99 <= 5 "
                "ms) [%d cores]\n",
                qPrintable(iflytek.summary()), cores);
    std::printf(
        "  the KX road's first reply is the first one after start-up: it also builds the result window\n");
    if (wrongKx || wrongIflytek)
        std::printf("  texts that did not reach the target as sent: KX %d, iFlytek %d\n", wrongKx,
                    wrongIflytek);
    return 0;
}
