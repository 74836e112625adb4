// The iFlytek variant of the voice-translation step: the machine translation request of a
// recognised text, through the iFlytek machine translation stand-in, and what the held
// translation window shows and the coordinator inserts.
#include "app/RQVexoMainViewController.h"

#include "doubles/FakeClipboard.h"
#include "doubles/FakeKeySynthesizer.h"
#include "platform/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQHttpManager.h"
#include "support/IflytekTranslationStandIn.h"
#include "support/MainQueueDrain.h"
#include "support/StandInHttpsServer.h"
#include "support/TestServiceSettings.h"
#include "support/VoiceTranslationWindow.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/windows/RQVexoTranslationWindowController.h"

#include <gtest/gtest.h>

namespace {

using Server = StandInHttpsServer;

// The text the window shows when a translation fails. The failure test waits for this text,
// because on failure there is no service reply to wait for.
const QString kFailed = QStringLiteral("翻译失败");

// Writes a user default, or removes it when the value is null, so that a case can leave a key
// absent. The value is read as UTF-8 and the key as Latin-1.
void setDefault(const char* key, const char* value)
{
    UserDefaults& d = UserDefaults::standardUserDefaults();
    if (value)
        d.setObject(QString::fromUtf8(value), QString::fromLatin1(key));
    else
        d.removeObjectForKey(QString::fromLatin1(key));
}

class IflytekVoiceTranslationTest : public ::testing::Test
{
protected:
    // The server is started before its host is written into the service settings, and both happen
    // before the controller is built. Removing "languagetype" keeps a value left by an earlier
    // test from changing the source language of the request.
    void SetUp() override
    {
        server.allowHeaders(IflytekTranslationStandIn::allowedHeaders());
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{QStringLiteral("iflytek/ots_host"), server.hostSetting()}});
        setDefault("languagetype", nullptr);
        controller = std::make_unique<RQVexoMainViewController>(*platform);
    }
    // The controller goes first. Then the timeout scale that a failure test lowered is put back to
    // 1.0. Any request the server flagged fails the test, and the server's violations are printed.
    void TearDown() override
    {
        controller.reset();
        RQHttpManager::setTimeoutScaleForTesting(1.0);
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join("\n").toStdString();
    }
    // Scripts one exchange. The request must be signed with the test key and secret, and its
    // parameters must carry the app id, both language codes and the text. With repeated set, the
    // same expectation answers every matching request instead of just one.
    void expectRequest(const QString& from, const QString& to, const QString& text,
                       const Server::Reply& reply, bool repeated = false)
    {
        const Server::Expectation e = IflytekTranslationStandIn::expectation(
            QString::fromLatin1(TestServiceSettings::iflytekApiKey),
            QString::fromLatin1(TestServiceSettings::iflytekApiSecret),
            IflytekTranslationStandIn::param(QString::fromLatin1(TestServiceSettings::iflytekAppId), from, to,
                                             text));
        if (repeated)
            server.expectRepeatedly(e, reply);
        else
            server.expect(e, reply);
    }
    void openWindow(const QString& text) { VoiceTranslationWindow::open(*controller, text); }
    QString shownTranslation() const { return VoiceTranslationWindow::translation(*controller); }
    QString shownOrigin() const { return VoiceTranslationWindow::origin(*controller); }
    // Runs the work queued on the fake main queue, and fails the test if the queue cannot be
    // drained.
    void settle() { ASSERT_TRUE(drainMainQueue(*platform->mainQueue)); }

    FakeClipboard& clipboard() { return static_cast<FakeClipboard&>(*platform->clipboard); }
    FakeKeySynthesizer& keys() { return static_cast<FakeKeySynthesizer&>(*platform->keySynthesizer); }

    Server server;
    // The platform is built by its member initializer, so it exists before SetUp creates the
    // controller on it. The controller is declared later, so it is also destroyed before the
    // platform.
    std::unique_ptr<Platform> platform = Platform::createFake();
    std::unique_ptr<RQVexoMainViewController> controller;
};

} // namespace

// machineTranslationParam reads the languages from the user defaults. The cases show that "zh_cn",
// "zh-Hans" and "zh-Hant" all map to "cn". With "languagetype" set to "翻译", "en_us" becomes "en";
// without it, "en_us" stays as it is. Any other dictation value and the target pass through
// unchanged.
TEST_F(IflytekVoiceTranslationTest, RequestLanguagesFromTheUserDefaults)
{
    const struct
    {
        const char* languagetype;
        const char* dictation;
        const char* target;
        QString from;
        QString to;
    } cases[] = {
        {nullptr, "zh_cn", "en", QStringLiteral("cn"), QStringLiteral("en")},
        {nullptr, "zh-Hans", "ja", QStringLiteral("cn"), QStringLiteral("ja")},
        {nullptr, "zh-Hant", "en", QStringLiteral("cn"), QStringLiteral("en")},
        {nullptr, "en_us", "cn", QStringLiteral("en_us"), QStringLiteral("cn")},
        {"翻译", "en_us", "cn", QStringLiteral("en"), QStringLiteral("cn")},
        {"翻译", "zh_cn", "en", QStringLiteral("cn"), QStringLiteral("en")},
        {nullptr, "cantonese", "en", QStringLiteral("cantonese"), QStringLiteral("en")},
        // The target as stored, not mapped.
        {nullptr, "zh_cn", "3", QStringLiteral("cn"), QStringLiteral("3")},
        {nullptr, nullptr, nullptr, QString(), QString()},
    };
    // Every case sets or removes all three keys, so nothing carries over from the previous case.
    // The last case stores none of them and expects empty codes.
    for (const auto& c : cases) {
        setDefault("languagetype", c.languagetype);
        setDefault("dictationValue", c.dictation);
        setDefault("translationTargetValue", c.target);
        const RQMachineTranslationParam param =
            RQVexoMainViewController::machineTranslationParam(QStringLiteral("你好 world"));
        // For every case here, the business and data parts are filled even when no language is
        // stored.
        ASSERT_TRUE(param.business && param.data);
        EXPECT_EQ(param.business->from, c.from) << (c.dictation ? c.dictation : "(absent)");
        EXPECT_EQ(param.business->to, c.to);
        // The data text depends only on the input text, so one expected value serves all the
        // cases.
        EXPECT_EQ(param.data->text, QStringLiteral("5L2g5aW9IHdvcmxk"));
        EXPECT_FALSE(param.common) << "the client fills in the credentials";
    }
}

// Each case runs the whole step: open the window with the recognised text, script a reply, request
// the translation, then wait for the window to show the reply's dst. After that, exactly that text
// must be written to the clipboard and one Control+v posted.
TEST_F(IflytekVoiceTranslationTest, ReplyIsShownAndItsTranslationInsertedAsReceived)
{
    setDefault("dictationValue", "zh_cn");
    setDefault("translationTargetValue", "en");
    // The dst values are compared exactly as sent: one word gets no trailing blank, and HTML
    // entities are not unescaped.
    const struct
    {
        QString dst;
    } cases[] = {
        {QStringLiteral("Hello")},               // one word: no blank appended
        {QStringLiteral("Tom&amp;Jerry &lt;3")}, // not unescaped
        {QStringLiteral("Good morning, world.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dst.toStdString());
        openWindow(QStringLiteral("你好"));
        // The recorders are cleared after the window opens, so only the writes and keystrokes
        // caused by this translation are compared.
        clipboard().written.clear();
        keys().posted.clear();
        expectRequest(QStringLiteral("cn"), QStringLiteral("en"), QStringLiteral("你好"),
                      IflytekTranslationStandIn::reply(
                          IflytekTranslationStandIn::result(QStringLiteral("你好！"), c.dst)));
        controller->audioTranslationWithText(QStringLiteral("你好"));
        ASSERT_TRUE(waitUntil([&] { return shownTranslation() == c.dst; }, 20000))
            << shownTranslation().toStdString();
        // The window shows the service's own source text.
        EXPECT_EQ(shownOrigin(), QStringLiteral("你好！"));
        ASSERT_TRUE(waitUntil([&] { return !clipboard().written.isEmpty(); }, 15000));
        // Drains the main queue so that work queued after the clipboard write has run before both
        // lists are compared.
        settle();
        EXPECT_EQ(clipboard().written, QStringList{c.dst});
        EXPECT_EQ(keys().posted, QStringList{QStringLiteral("Control+v")});
        // Fetching and draining once more before closing leaves nothing pending on the main queue
        // for the next case.
        clipboard().fetch();
        settle();
        controller->closeAllAlter();
    }
    // Each of the three scripted expectations was used by one request, so no exchange is left
    // over.
    EXPECT_EQ(server.pendingExchanges(), 0);
}

// Four failures are tried: an error code, a successful result missing its sid, a closed connection
// and a stalled one. Each must show kFailed with the recognised text as the origin, and write and
// paste nothing.
TEST_F(IflytekVoiceTranslationTest, FailureShowsTranslationFailedAndInsertsNothing)
{
    setDefault("dictationValue", "zh_cn");
    setDefault("translationTargetValue", "en");
    // noSid is a normal result with only the sid removed, so that case differs from success in
    // that one member.
    QJsonObject noSid = IflytekTranslationStandIn::result(QStringLiteral("你好"), QStringLiteral("Hello"));
    noSid.remove(QStringLiteral("sid"));
    const struct
    {
        const char* what;
        Server::Reply reply;
        // The closed case answers repeatedly, since the client may send its request again after
        // the connection closes. A single expectation would leave those later requests unmatched.
        bool repeated;
    } cases[] = {
        {"code 10105",
         IflytekTranslationStandIn::reply({{"code", 10105}, {"message", "illegal access"}, {"sid", "x"}}),
         false},
        {"no sid", IflytekTranslationStandIn::reply(noSid), false},
        {"closed", Server::Reply(Server::Action::Close), true},
        {"stalled", Server::Reply(Server::Action::Stall), false},
    };
    // A scale of 0.05 makes the stalled request time out quickly. TearDown puts the scale back.
    RQHttpManager::setTimeoutScaleForTesting(0.05);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openWindow(QStringLiteral("你好"));
        clipboard().written.clear();
        keys().posted.clear();
        expectRequest(QStringLiteral("cn"), QStringLiteral("en"), QStringLiteral("你好"), c.reply,
                      c.repeated);
        controller->audioTranslationWithText(QStringLiteral("你好"));
        ASSERT_TRUE(waitUntil([&] { return shownTranslation() == kFailed; }, 20000))
            << shownTranslation().toStdString();
        // With no usable reply, the origin shown is the text that was sent, not a source text from
        // the service.
        EXPECT_EQ(shownOrigin(), QStringLiteral("你好"));
        settle();
        EXPECT_TRUE(clipboard().written.isEmpty());
        EXPECT_TRUE(keys().posted.isEmpty());
        // Drops any expectation left unused, such as the repeated one, before the next case
        // scripts its own.
        server.clearScript();
        controller->closeAllAlter();
    }
}
