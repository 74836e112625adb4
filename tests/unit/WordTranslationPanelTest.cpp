// The word-translation panel against the KX translation stand-in: the request it
// signs from the word-translation languages, the reply it shows decoded, every
// failure shown as "翻译未成功" (one for want of settings as what to set up), its
// 5-second hiding that the pointer inside holds off, and the clipboard, which only its
// copy buttons write.
#include "doubles/FakeMainQueue.h"
#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQHttpManager.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQVexoLogManager.h"
#include "support/KxTranslationStandIn.h"
#include "support/StandInHttpsServer.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"
#include "support/WordLanguageDefaults.h"
#include "ui/controls/RQCustomButton.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/controls/RQVexoCustomButton.h"
#include "ui/windows/RQVexoWorldTranslationView.h"
#include "ui/windows/RQWorldTranslationTextWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Server = StandInHttpsServer;

const QString kFailed = QStringLiteral("翻译未成功");

class WordPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{"kx/translate_host", server.hostSetting()}});
        UserDefaults::setSystemPreferredLanguages(QStringList{"ja-JP", "en-US"});
        WordLanguageDefaults::write(QStringLiteral("en_us"), QStringLiteral("0"));
    }
    void TearDown() override
    {
        RQHttpManager::setTimeoutScaleForTesting(1.0);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<RQWorldTranslationTextWindow*>(w))
                delete w;
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join("\n").toStdString();
        EXPECT_EQ(server.pendingExchanges(), 0);
    }

    void expect(const QString& content, qint64 source, qint64 target, const Server::Reply& reply,
                bool repeatedly = false)
    {
        Server::Expectation e =
            KxTranslationStandIn::expectation(QString::fromLatin1(TestServiceSettings::kxAppKey),
                                              QString::fromLatin1(TestServiceSettings::kxSecret), content,
                                              source, target, QStringLiteral("osx"));
        e.headers += {{"User-Agent", RQHttpManager::userAgent().toUtf8()},
                      {"Accept-Language", "ja-JP;q=1, en-US;q=0.9"}};
        if (repeatedly)
            server.expectRepeatedly(e, reply);
        else
            server.expect(e, reply);
    }

    // A panel opened on `text`, as the icon's click opens it.
    RQWorldTranslationTextWindow* open(const QString& text)
    {
        auto* panel = new RQWorldTranslationTextWindow(queue);
        panel->orderFrontAtPanelOrigin();
        panel->view()->takeSelectedText(text);
        return panel;
    }

    // Waits for the answer on the panel and lets its queued work run.
    static QString answerOf(RQWorldTranslationTextWindow* panel)
    {
        RQLineLimitedTextField* field = panel->view()->worldTranslationTF();
        EXPECT_TRUE(waitUntil([&] { return !field->text().isEmpty(); }, 15000));
        return field->text();
    }

    static void enter(QWidget* widget)
    {
        const QPointF local(10, 10);
        QEnterEvent event(local, local, widget->mapToGlobal(local));
        QApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget* widget)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }

    TestHome home;
    Server server;
    FakeMainQueue queue;
};

// A translation that cannot be sent for want of its settings: the panel says which, in
// which file, whole (the field takes the room below it); nothing reaches the service.
TEST_F(WordPanel, MissingSettingsAreNamedWholeInPlaceOfTheFailureText)
{
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    const QString path = ContainerPaths::servicesFile();
    ASSERT_TRUE(QFile::remove(path));
    RQWorldTranslationTextWindow* panel = open(QStringLiteral("hello"));
    EXPECT_EQ(
        answerOf(panel),
        QStringLiteral("The service is not set up. Add [kx] translate_host, app_key, secret to %1, then try "
                       "again.")
            .arg(path));
    RQLineLimitedTextField* field = panel->view()->worldTranslationTF();
    // Every line of it is drawn: none is cut off by a limit or by the field's height.
    const int lines = RQLineLimitedTextField::lineCount(field->text(), field->font(), field->width());
    EXPECT_TRUE(field->maximumNumberOfLines() <= 0 || lines <= field->maximumNumberOfLines()) << lines;
    EXPECT_TRUE(waitUntil([&] {
        return field->height() >=
               RQLineLimitedTextField::layoutHeight(field->text(), field->font(), field->width());
    })) << field->height();
    QWidget* view = panel->view();
    EXPECT_LE(field->mapTo(view, QPoint(0, field->height())).y(),
              panel->view()->languageBtn()->mapTo(view, QPoint(0, 0)).y());
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(WordPanel, TheRequestCarriesTheWordTranslationLanguages)
{
    struct Case
    {
        std::optional<QString> source;
        std::optional<QString> target;
        qint64 sourceTid;
        qint64 targetTid;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("en_us"), QStringLiteral("0"), 3, 0},
        {QStringLiteral("0"), QStringLiteral("3"), 0, 3},
        {std::nullopt, std::nullopt, 0, 0},
        {QStringLiteral("18abc"), QStringLiteral("18abc"), 18, 18},
        // Only the source has the "en_us" rule.
        {QStringLiteral("3"), QStringLiteral("en_us"), 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.value_or(QStringLiteral("absent")).toStdString());
        WordLanguageDefaults::write(c.source, c.target);
        const QString text = QStringLiteral("Hello, 世界 😀");
        expect(text, c.sourceTid, c.targetTid, KxTranslationStandIn::reply(8000, QStringLiteral("你好")));
        RQWorldTranslationTextWindow* panel = open(text);
        EXPECT_EQ(panel->view()->originTF()->text(), text);
        EXPECT_EQ(answerOf(panel), QStringLiteral("你好"));
        delete panel;
    }
    EXPECT_TRUE(
        RQVexoLogManager::getLog().value_or(QString()).contains(QStringLiteral("KX取词翻译最终结果--你好")));
}

// The service's text is shown with its four entities replaced in order, each once over
// the whole text, as the voice translation shows it.
TEST_F(WordPanel, TheTranslationIsShownDecoded)
{
    const struct
    {
        QString sent;
        QString shown;
    } cases[] = {
        {QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
        {QStringLiteral("say &quot;hi&quot;"), QStringLiteral("say \"hi\"")},
        {QStringLiteral("a &lt;b&gt; &amp; c"), QStringLiteral("a <b> & c")},
        {QStringLiteral("&amp;quot;"), QStringLiteral("&quot;")},
        {QStringLiteral("&amp;amp;gt;"), QStringLiteral("&amp;gt;")},
        {QStringLiteral("no entities"), QStringLiteral("no entities")},
    };
    for (const auto& c : cases) {
        expect(QStringLiteral("word"), 3, 0, KxTranslationStandIn::reply(8000, c.sent));
        RQWorldTranslationTextWindow* panel = open(QStringLiteral("word"));
        EXPECT_EQ(answerOf(panel), c.shown) << c.sent.toStdString();
        delete panel;
    }
}

// Every way the translation can fail shows the one failure text, once, and the panel
// still hides 5 seconds after the answer.
TEST_F(WordPanel, EveryFailureShowsTheFailureText)
{
    RQHttpManager::setTimeoutScaleForTesting(0.02);
    const struct
    {
        const char* what;
        Server::Reply reply;
    } cases[] = {
        {"refused with 8001", KxTranslationStandIn::reply(8001, QStringLiteral("ignored"))},
        {"no body", {Server::Action::Answer, 200, "application/json", R"({"code":8000,"msg":"ok"})"}},
        {"null body",
         {Server::Action::Answer, 200, "application/json", R"({"body":null,"code":8000,"msg":"ok"})"}},
        {"status 503", {Server::Action::Answer, 503, "application/json", "{}"}},
        {"connection closed", {Server::Action::Close}},
        {"garbage", {Server::Action::Garbage}},
        {"closed in the body",
         {Server::Action::CloseMidBody, 200, "application/json",
          R"({"body":{"translatedText":"partial"},"code":8000,"msg":"ok"})"}},
        {"stalled", {Server::Action::Stall}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The network stack sends a request again once when the connection drops
        // before any answer: the stand-in answers the second alike.
        const bool dropped =
            c.reply.action == Server::Action::Close || c.reply.action == Server::Action::Garbage;
        expect(QStringLiteral("word"), 3, 0, c.reply, dropped);
        RQWorldTranslationTextWindow* panel = open(QStringLiteral("word"));
        EXPECT_EQ(answerOf(panel), kFailed);
        spinFor(100);
        EXPECT_EQ(panel->view()->worldTranslationTF()->text(), kFailed);
        EXPECT_EQ(queue.pendingDelays(), QList<qint64>{5000}) << "one close timer, started by the answer";
        queue.advance(5000);
        EXPECT_FALSE(panel->isVisible());
        queue.advance(10000);
        if (!dropped) {
            EXPECT_EQ(server.pendingExchanges(), 0);
        }
        server.clearScript();
        EXPECT_EQ(server.violations(), QStringList());
    }
}

TEST_F(WordPanel, ThePanelHidesFiveSecondsAfterTheAnswerButNotWithThePointerInside)
{
    expect(QStringLiteral("word"), 3, 0, KxTranslationStandIn::reply(8000, QStringLiteral("词")));
    RQWorldTranslationTextWindow* panel = open(QStringLiteral("word"));
    EXPECT_FALSE(panel->view()->hasCloseTimer()) << "no timer before the answer";
    ASSERT_EQ(answerOf(panel), QStringLiteral("词"));
    queue.advance(4999);
    EXPECT_TRUE(panel->isVisible());
    queue.advance(1);
    EXPECT_FALSE(panel->isVisible());

    expect(QStringLiteral("word"), 3, 0, KxTranslationStandIn::reply(8000, QStringLiteral("词")));
    panel = open(QStringLiteral("word"));
    ASSERT_EQ(answerOf(panel), QStringLiteral("词"));
    queue.advance(2000);
    enter(panel->view());
    queue.advance(60000);
    EXPECT_TRUE(panel->isVisible()) << "the pointer inside holds the panel open";
    // Moving onto a button inside the panel is still inside.
    enter(panel->view()->originCopyBtn());
    leave(panel->view()->originCopyBtn());
    queue.advance(60000);
    EXPECT_TRUE(panel->isVisible());
    leave(panel->view());
    queue.advance(4999);
    EXPECT_TRUE(panel->isVisible());
    queue.advance(1);
    EXPECT_FALSE(panel->isVisible());
}

// Nothing to translate: no request and no timer, until the pointer leaves the panel.
TEST_F(WordPanel, AnEmptyTextSendsNothing)
{
    RQWorldTranslationTextWindow* panel = open(QString());
    spinFor(200);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(panel->view()->hasCloseTimer());
    leave(panel->view());
    queue.advance(5000);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(WordPanel, AReplyAfterThePanelIsGoneChangesNothing)
{
    Server::Reply late = KxTranslationStandIn::reply(8000, QStringLiteral("迟到的"));
    late.delayMs = 300;
    expect(QStringLiteral("word"), 3, 0, late);
    RQWorldTranslationTextWindow* panel = open(QStringLiteral("word"));
    ASSERT_TRUE(waitUntil([&] { return !server.requests().isEmpty(); }, 10000));
    panel->view()->closeBtn()->click();
    EXPECT_FALSE(panel->isVisible());
    QPointer<RQWorldTranslationTextWindow> gone(panel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "a closed panel is released";
    spinFor(1500);
    EXPECT_TRUE(queue.pendingDelays().isEmpty());
    EXPECT_FALSE(
        RQVexoLogManager::getLog().value_or(QString()).contains(QStringLiteral("KX取词翻译最终结果")));
}

// The clipboard is the user's: the panel leaves it alone until a copy button is clicked.
TEST_F(WordPanel, OnlyTheCopyButtonsWriteTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("the user's own"));
    expect(QStringLiteral("the selection"), 3, 0, KxTranslationStandIn::reply(8000, QStringLiteral("所选")));
    RQWorldTranslationTextWindow* panel = open(QStringLiteral("the selection"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    ASSERT_EQ(answerOf(panel), QStringLiteral("所选"));
    spinFor(100);
    EXPECT_EQ(clipboard->text(), QStringLiteral("the user's own"));

    auto click = [](QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    };
    click(panel->view()->originCopyBtn());
    EXPECT_TRUE(waitUntil([&] { return clipboard->text() == QLatin1String("the selection"); }));
    click(panel->view()->worldTranslationCopyBtn());
    EXPECT_TRUE(waitUntil([&] { return clipboard->text() == QStringLiteral("所选"); }));
}

} // namespace
