// The update prompt (window, view, click areas) and the log window: what they show, how the
// click areas take presses, and screenshots of both in English and Simplified Chinese.
#include "services/net/RQCommonExecutor.h"
#include "services/support/RQAppVersion.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQVexoLogManager.h"
#include "support/Screenshots.h"
#include "support/StandInHttpsServer.h"
#include "support/TestServiceSettings.h"
#include "support/VersionLookupStandIn.h"
#include "support/Wait.h"
#include "ui/controls/RQUploadVersionClickView.h"
#include "ui/windows/RQLogWindowController.h"
#include "ui/windows/RQUpdateVersionView.h"
#include "ui/windows/RQUpdateVersionWindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// The version record as the landed lookup hands it over: the "data" of the reply.
QVariantMap lookUpVersion(StandInHttpsServer& server, const QByteArray& reply)
{
    server.expect(
        VersionLookupStandIn::expectation(),
        StandInHttpsServer::Reply(StandInHttpsServer::Action::Answer, 200, "application/json", reply));
    // A counter rather than a flag lets the callback assert code 0 on every call, while waitUntil
    // stops at the first call.
    int calls = 0;
    QVariant answer;
    RQCommonExecutor::getVersionDataWithEndpoint(RQAppVersion::versionEndpoint(),
                                                 [&](int code, const QVariant& o) {
                                                     ++calls;
                                                     EXPECT_EQ(code, 0);
                                                     answer = o;
                                                 });
    // If the wait times out, the test fails but still returns whatever `answer` holds, which is
    // then an empty map.
    EXPECT_TRUE(waitUntil([&] { return calls > 0; }, 15000));
    // Unwraps the reply's "data" object; a reply without one gives an empty QVariantMap.
    return answer.toMap().value(QStringLiteral("data")).toMap();
}

// Sends a press at `at` (in `widget`'s coordinates) and its release, as the pointer would.
void click(QWidget* widget, const QPoint& at)
{
    // The press carries LeftButton in its buttons and the release carries none, as in a real
    // click. mapToGlobal gives both events a matching screen position.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers synchronously, so the counters are already updated when click returns. An
    // event the widget ignores is passed on to its parent.
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// A parent that counts the presses that reach it.
class PressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting stops the event here, so `presses` counts exactly the presses that reached
        // this widget.
        ++presses;
        event->accept();
    }
};

class UpdatePromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp and TearDown both set English, so a test that switches language cannot leak it
        // into the next test.
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{QStringLiteral("product/version_host"), server.hostSetting()}});
    }
    void TearDown() override
    {
        RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
        // Runs pending deleteLater deletions now, inside the test, so no widget is left for a
        // later event loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join(u'\n').toStdString();
    }

    StandInHttpsServer server;
};

} // namespace

TEST_F(UpdatePromptTest, ViewShowsTheLookedUpVersionAsPlainText)
{
    // Covers a normal version, markup and an entity that must be shown literally, and a missing,
    // numeric, null or array "ver", all of which are expected to show an empty text.
    const struct
    {
        QByteArray reply;
        QString shown;
    } cases[] = {
        {R"({"data":{"ver":"2.1.0","url":"https://dl.example.test/a"}})", QStringLiteral("2.1.0")},
        {R"({"data":{"ver":"<b>3.0</b> &amp; <img src=x>","url":"u"}})",
         QStringLiteral("<b>3.0</b> &amp; <img src=x>")},
        {R"({"data":{"url":"https://dl.example.test/a"}})", QString()},
        {R"({"data":{"ver":3.5}})", QString()},
        {R"({"data":{"ver":null}})", QString()},
        {R"({"data":{"ver":["1.0"]}})", QString()},
    };
    // Each case gets a fresh view preset with "left over", so an empty result proves
    // updateWindowWithDic replaced the label rather than leaving it untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        RQUpdateVersionView view;
        view.versionText()->setText(QStringLiteral("left over"));
        const QVariantMap data = lookUpVersion(server, c.reply);
        view.updateWindowWithDic(data);
        EXPECT_EQ(view.versionText()->text(), c.shown);
        // Plain-text format is why the markup case shows its tags and "&amp;" literally.
        EXPECT_EQ(view.versionText()->textFormat(), Qt::PlainText);
        EXPECT_EQ(view.titleText()->textFormat(), Qt::PlainText);
        EXPECT_EQ(view.titleText()->text(),
                  RQChangeLanguage::localizedString(QStringLiteral("other_app_versionUpdate")));
        // versionDic must hold the whole record that was passed in, not just the version.
        ASSERT_TRUE(view.versionDic);
        EXPECT_EQ(*view.versionDic, data);
    }
}

TEST_F(UpdatePromptTest, ClickAreaCallsBackForPressesInsideOnly)
{
    // The parent is large enough to contain the area, placed at (50,50) with size 140x38.
    PressCounter parent;
    parent.resize(300, 200);
    auto* area = new RQUploadVersionClickView(&parent);
    area->setGeometry(50, 50, 140, 38);
    parent.show();

    // Without a callback the press goes on to the parent, as on a plain view.
    click(area, QPoint(10, 10));
    // (10,10) lies inside the area, yet with no mouseDownInsideBlock set the press reaches the
    // parent once.
    EXPECT_EQ(parent.presses, 1);

    int called = 0;
    QPoint where;
    area->mouseDownInsideBlock = [&](QMouseEvent* event) {
        ++called;
        where = event->position().toPoint();
    };
    // (70,19) lies inside the 140x38 area; `where` must equal this point, in the area's own
    // coordinates.
    click(area, QPoint(70, 19));
    EXPECT_EQ(called, 1);
    EXPECT_EQ(where, QPoint(70, 19));
    EXPECT_EQ(parent.presses, 1) << "a handled press stays with the area";
    // Presses outside the area (as a grab would bring them) do nothing.
    for (const QPoint outside : {QPoint(-1, 10), QPoint(140, 10), QPoint(10, 38), QPoint(-30, -30)})
        click(area, outside);
    // The outside points are x=-1, x=140 (the last column inside is 139), y=38 (the last row
    // inside is 37) and one far away. None of them triggers the callback or reaches the parent.
    EXPECT_EQ(called, 1);
    EXPECT_EQ(parent.presses, 1);
    // The area is painted in its blue.
    const QImage image = area->grab().toImage();
    // Sampled at (5,5), near the area's corner.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(84, 151, 243));
}

TEST_F(UpdatePromptTest, WindowHoldsTheViewAndScreenshotsInBothLanguages)
{
    // Each language builds its own window after setUserLanguage, so the window's texts are created
    // in that language.
    for (const char* language : {"en", "zh-Hans"}) {
        SCOPED_TRACE(language);
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(language));
        auto* window = new RQUpdateVersionWindow(QRect(200, 200, 360, 200));
        // The QPointer becomes null once the window is deleted; the assertion after close relies
        // on this.
        QPointer<RQUpdateVersionWindow> guard(window);
        ASSERT_TRUE(window->versionView());
        EXPECT_EQ(window->versionView()->parentWidget(), window);
        // The view must fill the window exactly: window coordinates 0,0 and the 360x200 size from
        // the constructor.
        EXPECT_EQ(window->versionView()->geometry(), QRect(0, 0, 360, 200));
        EXPECT_TRUE(window->canBecomeKeyWindow());
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        window->versionView()->updateWindowWithDic(
            lookUpVersion(server, R"({"data":{"ver":"2.1.0","url":"https://dl.example.test/a"}})"));
        int sure = 0;
        int cancel = 0;
        window->versionView()->sureView()->mouseDownInsideBlock = [&](QMouseEvent*) { ++sure; };
        window->versionView()->cancelView()->mouseDownInsideBlock = [&](QMouseEvent*) { ++cancel; };
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
        // A press on an area's label reaches the area.
        QWidget* sureLabel = window->versionView()->sureView()->childAt(70, 19);
        // click() sends events straight to the area, so this check is what ties the test to a real
        // pointer press. A label that took mouse events would receive the press instead of the
        // area.
        ASSERT_TRUE(sureLabel == nullptr || sureLabel->testAttribute(Qt::WA_TransparentForMouseEvents));
        click(window->versionView()->sureView(), QPoint(70, 19));
        click(window->versionView()->cancelView(), QPoint(5, 5));
        EXPECT_EQ(sure, 1);
        EXPECT_EQ(cancel, 1);
        // Lets the event loop run for 100 ms so the window is painted before it is grabbed.
        spinFor(100);
        EXPECT_TRUE(window->grab().save(
            QStringLiteral("%1/update-version-%2.png").arg(Screenshots::folder(), QLatin1String(language))));
        window->close();
        // Flushes deferred deletions so that a window deleted on close is already gone when the
        // guard is checked in this iteration.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << "a closed prompt goes away";
    }
}

TEST(LogWindowTest, ReloadShowsTheLogAndKeepsTheTextWithoutOne)
{
    // Starts with no log at all, so the first reload sees a missing log.
    RQVexoLogManager::remove();
    RQLogWindowController window;
    window.logtextView()->setPlainText(QStringLiteral("shown before"));
    // With no log, the view keeps the text it already had. The argument is never shown, here or at
    // the later reload.
    window.reloadWithText(QStringLiteral("ignored"));
    EXPECT_EQ(window.logtextView()->toPlainText(), QStringLiteral("shown before")) << "a missing log";

    // An empty log is treated like a missing one.
    RQVexoLogManager::setLogWithLog(QString());
    window.reloadWithText();
    EXPECT_EQ(window.logtextView()->toPlainText(), QStringLiteral("shown before")) << "an empty log";

    // After clearing, two entries are expected as their texts joined by a newline. Markup stays
    // literal and an entry's own line break is kept.
    RQVexoLogManager::remove();
    RQVexoLogManager::setLogWithLog(QStringLiteral("POST---https://example.test---error-<b>refused</b>----"));
    RQVexoLogManager::setLogWithLog(QStringLiteral("KX文本翻译最终结果--你好\nsecond line"));
    window.reloadWithText(QStringLiteral("ignored"));
    EXPECT_EQ(
        window.logtextView()->toPlainText(),
        QStringLiteral(
            "POST---https://example.test---error-<b>refused</b>----\nKX文本翻译最终结果--你好\nsecond line"));
    EXPECT_TRUE(window.logtextView()->isReadOnly());

    for (const char* language : {"en", "zh-Hans"}) {
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(language));
        // A fresh controller per language, so its own texts follow setUserLanguage. It shows
        // whatever log remains from above.
        RQLogWindowController shown;
        shown.reloadWithText();
        shown.show();
        ASSERT_TRUE(waitUntil([&] { return shown.isVisible(); }));
        spinFor(100);
        EXPECT_TRUE(shown.grab().save(
            QStringLiteral("%1/log-window-%2.png").arg(Screenshots::folder(), QLatin1String(language))));
    }
    // Restores English and removes the log, so later tests in this process start from neither.
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
    RQVexoLogManager::remove();
}
