// The word pick on a real X server (1440x900): real XInput raw events from XTest drags
// in the window of another client that takes PRIMARY as a terminal does, the read of
// PRIMARY with its fallbacks and time limits, the translate icon at the pointer, the
// panel its click opens, and the focus that stays with the client in front. The icon
// and the panel are also saved as screenshots in English and Chinese.
#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/linux/EventLoopMainQueue.h"
#include "platform/x11/X11GlobalMouseMonitor.h"
#include "platform/x11/X11PrimarySelection.h"
#include "services/net/RQHttpManager.h"
#include "services/support/RQChangeLanguage.h"
#include "support/KxTranslationStandIn.h"
#include "support/Screenshots.h"
#include "support/StandInHttpsServer.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"
#include "support/WordPickWindows.h"
#include "support/X11KeyRecorder.h"
#include "support/X11SelectionOwner.h"
#include "support/XTestDriver.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/windows/RQVexoWorldTranslationView.h"
#include "ui/windows/RQWorldTranslationTextWindow.h"
#include "ui/windows/RQWorldTranslationView.h"
#include "ui/windows/RQWorldTranslationWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Lets gtest print a QString in a failure message as quoted text, through toStdString, instead of
// as raw bytes.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class WordPickOnX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected geometries below, such as the panel at (920, 370) and the icon at the
        // release point, hold only on a 1440x900 screen.
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1440, 900));
        ASSERT_TRUE(driver.isValid());
        ASSERT_TRUE(owner.isValid());
        ASSERT_TRUE(recorder.isValid());
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{"kx/translate_host", server.hostSetting()}});
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setBool(true, QStringLiteral("transformWordSwitchOn"));
        d.setObject(QStringLiteral("en_us"), QStringLiteral("k_wordOriginalTranslationValue"));
        d.setObject(QStringLiteral("0"), QStringLiteral("k_wordTargetTranslationValue"));
        server.allowHeaders({"User-Agent", "Accept-Language"});

        // A fake platform with three real X11 parts swapped in: the main queue on the Qt event
        // loop, the global mouse monitor and the PRIMARY reader. The delegate keeps a reference to
        // this platform, so the platform must outlive it.
        platform = Platform::createFake();
        platform->mainQueue = std::make_unique<EventLoopMainQueue>();
        platform->mouseMonitor = std::make_unique<X11GlobalMouseMonitor>();
        platform->primarySelection = std::make_unique<X11PrimarySelection>();
        delegate = std::make_unique<AppDelegate>(*platform);
        delegate->isNetwork = true;
        delegate->addEvent();
        // The monitor must be installed by the time addEvent returns, or no drag below would be
        // seen.
        ASSERT_TRUE(platform->mouseMonitor->isInstalled());
        // Gives the owner its text before any drag, so a drag long enough to select can take
        // PRIMARY at once.
        owner.setText(QStringLiteral("selected words"));
        // Parks the pointer away from every drag area. Focusing the recorder makes it the client
        // in front whose focus expectFocusUntouched checks.
        driver.movePointer(1300, 60);
        recorder.focus();
    }

    void TearDown() override
    {
        WordPickWindows::closeAll();
        delegate.reset();
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join("\n").toStdString();
    }

    // A drag of the left button from `from` to `to`, each step handled by the monitors
    // before the next (their point is where the pointer is when they handle an event).
    void dragLeft(const QPoint& from, const QPoint& to)
    {
        // Clears both events so the waits below match only events from this drag, not from an
        // earlier one.
        delegate->downEvent.reset();
        delegate->dragEvent.reset();
        driver.movePointer(from.x(), from.y());
        driver.pressButton(1);
        ASSERT_TRUE(waitUntil(
            [&] { return delegate->downEvent && delegate->downEvent->location == QPointF(from); }, 10000))
            << "the press was not seen";
        // The pointer moves to the midpoint and then to the end, and each move must be handled
        // before the next. For (400, 600) to (470, 610) the difference is (70, 10), so the
        // midpoint is (435, 605).
        for (const QPoint& p : {from + (to - from) / 2, to}) {
            driver.movePointer(p.x(), p.y());
            ASSERT_TRUE(waitUntil(
                [&] { return delegate->dragEvent && delegate->dragEvent->location == QPointF(p); }, 10000))
                << "the drag to " << p.x() << "," << p.y() << " was not seen";
        }
        driver.releaseButton(1);
        // An empty dragEvent is taken as the sign that the release was handled.
        ASSERT_TRUE(waitUntil([&] { return !delegate->dragEvent; }, 10000)) << "the release was not seen";
    }

    // The client in front must keep the focus and get no keys, and no window of this process may
    // hold Qt's focus.
    void expectFocusUntouched()
    {
        EXPECT_TRUE(recorder.hasFocus()) << "the client in front lost the focus";
        EXPECT_TRUE(recorder.keys().empty()) << "the client in front got keys";
        EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);
    }

    void expectTranslation(const QString& content, const QString& translated, qint64 code = 8000)
    {
        server.expect(KxTranslationStandIn::expectation(QString::fromLatin1(TestServiceSettings::kxAppKey),
                                                        QString::fromLatin1(TestServiceSettings::kxSecret),
                                                        content, 3, 0, QStringLiteral("osx")),
                      KxTranslationStandIn::reply(code, translated));
    }

    // Declared first, so it is built before the other members and torn down after all of them.
    TestHome home;
    StandInHttpsServer server;
    XTestDriver driver;
    X11KeyRecorder recorder;
    X11SelectionOwner owner;
    std::unique_ptr<Platform> platform;
    // Declared after platform so that it is destroyed first. TearDown also resets it explicitly
    // before the server's violations are checked.
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(WordPickOnX, ADragOfTenPixelsShowsTheIconAtThePointerNineDoNot)
{
    // A 9-pixel drag: the owner still takes PRIMARY, but the reader must neither read it nor show
    // an icon.
    ASSERT_NO_FATAL_FAILURE(dragLeft(QPoint(200, 500), QPoint(209, 500)));
    ASSERT_TRUE(waitUntil([&] { return owner.selections() == 1; }));
    spinFor(1500); // the read comes 0.2 s after the release and takes at most a second
    EXPECT_TRUE(WordPickWindows::visibleIcons().isEmpty()) << "9 pixels are no selection";
    EXPECT_EQ(owner.primaryRequests(), 0);

    // A vertical drag of exactly 10 pixels is enough to select.
    ASSERT_NO_FATAL_FAILURE(dragLeft(QPoint(200, 540), QPoint(200, 550)));
    ASSERT_TRUE(waitUntil([&] { return WordPickWindows::visibleIcons().size() == 1; }, 10000));
    RQWorldTranslationWindow* icon = WordPickWindows::visibleIcons().first();
    // The icon's top-left corner is the release point (200, 550), and the icon is 40x40.
    EXPECT_EQ(icon->frameGeometry(), QRect(200, 550, 40, 40));
    EXPECT_EQ(icon->view()->selectedText(), QStringLiteral("selected words"));
    EXPECT_TRUE(icon->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    expectFocusUntouched();
}

TEST_F(WordPickOnX, ADragThatSelectsNothingShowsNoIcon)
{
    ASSERT_NO_FATAL_FAILURE(dragLeft(QPoint(300, 500), QPoint(340, 500)));
    ASSERT_TRUE(waitUntil([&] { return WordPickWindows::visibleIcons().size() == 1; }, 10000));
    // PRIMARY reads counted so far, so that the next drag can prove one more read happened.
    const int requests = owner.primaryRequests();

    // Over the bare desktop: nobody selects, PRIMARY keeps the older selection.
    ASSERT_NO_FATAL_FAILURE(dragLeft(QPoint(900, 200), QPoint(960, 200)));
    EXPECT_TRUE(waitUntil([&] { return owner.primaryRequests() > requests; }, 10000))
        << "PRIMARY was not read";
    spinFor(500);
    EXPECT_TRUE(WordPickWindows::visibleIcons().isEmpty()) << "the older selection showed an icon";
    // The owner selected only once, so the second read found the first drag's selection. That
    // selection is older than the second mouse-down and must be ignored.
    EXPECT_EQ(owner.selections(), 1);
    expectFocusUntouched();
}

TEST_F(WordPickOnX, TheIconsClickOpensThePanelInPlace)
{
    // Ten more installs on top of SetUp's one. The single read asserted below shows they add no
    // extra handling of the release.
    for (int i = 0; i < 10; ++i)
        delegate->addEvent();
    expectTranslation(QStringLiteral("selected words"), QStringLiteral("所选的词"));
    ASSERT_NO_FATAL_FAILURE(dragLeft(QPoint(400, 600), QPoint(470, 610)));
    ASSERT_TRUE(waitUntil([&] { return WordPickWindows::visibleIcons().size() == 1; }, 10000));
    EXPECT_EQ(owner.primaryRequests(), 1) << "one release, one read, after ten installations";
    // Held in a QPointer because the icon may be deleted once the panel opens, and the waits below
    // check it for null.
    QPointer<RQWorldTranslationWindow> icon = WordPickWindows::visibleIcons().first();

    // (490, 630) is the middle of the 40x40 icon placed at the release point (470, 610). The test
    // waits for the view's flag to read 1 before pressing.
    driver.movePointer(490, 630);
    ASSERT_TRUE(waitUntil([&] { return icon && icon->view()->flag() == 1; }, 10000));
    driver.pressButton(1);
    driver.releaseButton(1);
    ASSERT_TRUE(waitUntil([&] { return WordPickWindows::visiblePanels().size() == 1; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return !icon || !icon->isVisible(); }));
    RQWorldTranslationTextWindow* panel = WordPickWindows::visiblePanels().first();
    // The two positions agree when counted from the bottom: 900 − 370 − 430 = 100.
    EXPECT_EQ(panel->frameGeometry(), QRect(920, 370, 320, 430));
    EXPECT_EQ(panel->frameOrigin(), QPoint(920, 100));
    EXPECT_EQ(panel->view()->originTF()->text(), QStringLiteral("selected words"));
    EXPECT_TRUE(waitUntil(
        [&] { return panel->view()->worldTranslationTF()->text() == QStringLiteral("所选的词"); }, 15000));
    // The click on our own window is no mouse-down of the word pick.
    spinFor(300);
    // downEvent was reset by dragLeft, and the click on the icon must not set it again.
    EXPECT_FALSE(delegate->downEvent);
    EXPECT_EQ(owner.primaryRequests(), 1);
    expectFocusUntouched();
}

// PRIMARY read by the platform: both text types, pieces, and every way of getting
// nothing, each answered once. A text of 3 MB is read up to the bound of 1 MB, in whole
// characters, and a transfer in pieces given up there still reaches its end.
TEST_F(WordPickOnX, PrimaryAnswersWithTheTextOrNothing)
{
    // A reader of its own, separate from the platform's, so each case calls readText directly.
    X11PrimarySelection primary;
    QString incremental;
    // Six thousand numbered phrases make a text large enough for the owner to send in pieces.
    for (int i = 0; i < 6000; ++i)
        incremental += QStringLiteral("词语 %1 ").arg(i);
    // 3 bytes each in UTF-8: the bound falls after the first byte of the 349,526th.
    static_assert(PrimarySelection::kMaximumBytes == 3 * 349525 + 1);
    // 1,000,000 characters of 3 bytes each make 3,000,000 bytes. 349,525 whole characters take
    // 1,048,575 bytes, and the partial 349,526th character is dropped.
    const QString large(1'000'000, u'词');
    const QString largeKept(349525, u'词');
    // One byte per character as STRING, so exactly the first kMaximumBytes characters are kept.
    const QString latin1(3'000'000, QChar(0xe9));
    struct Case
    {
        const char* what;
        X11SelectionOwner::Answer answer;
        QString text;
        // SetBefore puts since one tick after the selection time, so the selection is too old.
        // SetAtSince uses the selection's own time, Cleared leaves PRIMARY without an owner, and
        // Unbounded keeps since at 0.
        enum { SetBefore, SetAtSince, Cleared, Unbounded } when;
        QString expected;
        int pieceBytes = 4096;
    };
    const Case cases[] = {
        {"UTF-8", X11SelectionOwner::Answer::Utf8, QStringLiteral("Grüße, 世界 😀"), Case::SetAtSince,
         QStringLiteral("Grüße, 世界 😀")},
        {"STRING only", X11SelectionOwner::Answer::StringOnly, QStringLiteral("café crème"), Case::SetAtSince,
         QStringLiteral("café crème")},
        {"in pieces", X11SelectionOwner::Answer::Incremental, incremental, Case::SetAtSince, incremental},
        {"3 MB at once", X11SelectionOwner::Answer::Utf8, large, Case::SetAtSince, largeKept},
        {"3 MB in pieces", X11SelectionOwner::Answer::Incremental, large, Case::SetAtSince, largeKept,
         100000},
        {"3 MB of STRING", X11SelectionOwner::Answer::StringOnly, latin1, Case::SetAtSince,
         latin1.left(PrimarySelection::kMaximumBytes)},
        {"any time", X11SelectionOwner::Answer::Utf8, QStringLiteral("older"), Case::Unbounded,
         QStringLiteral("older")},
        {"set before the mouse-down", X11SelectionOwner::Answer::Utf8, QStringLiteral("older"),
         Case::SetBefore, QString()},
        {"no owner", X11SelectionOwner::Answer::Utf8, QStringLiteral("gone"), Case::Cleared, QString()},
        {"no answer", X11SelectionOwner::Answer::Never, QStringLiteral("silent"), Case::SetAtSince,
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.setAnswer(c.answer);
        owner.setPieceBytes(c.pieceBytes);
        owner.setText(c.text);
        quint32 since = 0;
        // selectNow returns the server time at which the owner took PRIMARY, which the SetAtSince
        // cases pass as since.
        const quint32 set = owner.selectNow();
        if (c.when == Case::SetAtSince)
            since = set;
        else if (c.when == Case::SetBefore)
            since = owner.serverTime() + 1;
        else if (c.when == Case::Cleared)
            owner.clearPrimary();
        // For the Cleared case the owner must be window 0; otherwise it must be the owner's own
        // window.
        ASSERT_TRUE(waitUntil(
            [&] { return owner.ownerOf("PRIMARY") == (c.when == Case::Cleared ? 0u : owner.window()); }));
        spinFor(50); // the owner change reaches the reader's connection
        int calls = 0;
        int ticks = 0;
        // Ticks every 20 ms while the read runs. In the no-answer case, at least 20 ticks over the
        // wait of about a second show the read did not block the event loop.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        std::optional<QString> answer;
        QElapsedTimer clock;
        clock.start();
        primary.readText(since, [&](const QString& text) {
            ++calls;
            answer = text;
        });
        EXPECT_EQ(calls, 0) << "answered from the event loop, not at once";
        ASSERT_TRUE(waitUntil([&] { return calls > 0; }, 10000));
        const qint64 took = clock.elapsed();
        // Longer than the one-second limit, so a late second callback would still be counted.
        spinFor(1200);
        EXPECT_EQ(calls, 1);
        // The sizes are compared first because the full texts run to megabytes, and the message
        // shows only 80 characters.
        EXPECT_EQ(answer.value_or(QStringLiteral("?")).size(), c.expected.size());
        EXPECT_TRUE(answer.value_or(QStringLiteral("?")) == c.expected)
            << answer.value_or(QStringLiteral("?")).left(80).toStdString();
        EXPECT_TRUE(waitUntil([&] { return !owner.isTransferring(); }, 10000))
            << "the transfer was left half-done";
        // Getting nothing must come back as a null QString, not an empty one, matching the null
        // QString() in the expected column.
        EXPECT_EQ(answer->isNull(), c.expected.isNull());
        if (c.answer == X11SelectionOwner::Answer::Never) {
            // With no answer at all, the reader waits close to its one-second limit before
            // answering with nothing.
            EXPECT_GE(took, 900) << "gave up before its second";
            EXPECT_GE(ticks, 20) << "the event loop was held up";
        }
    }
    owner.setAnswer(X11SelectionOwner::Answer::Utf8);
}

TEST_F(WordPickOnX, ScreenshotsOfTheIconAndThePanel)
{
    // A queue of its own for the windows built directly below, without the delegate.
    EventLoopMainQueue queue;
    const struct
    {
        const char* language;
        QString selected;
        QString translated;
    } samples[] = {
        {"en", QStringLiteral("Where is the nearest subway station?"),
         QStringLiteral("最近的地铁站在哪里？")},
        {"zh-Hans", QStringLiteral("最近的地铁站在哪里？"),
         QStringLiteral("Where is the nearest subway station?")},
    };
    for (const auto& s : samples) {
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(s.language));
        const QString language = QString::fromLatin1(s.language);
        auto* icon = new RQWorldTranslationWindow(QPoint(600, 300), queue, s.selected);
        icon->orderFront();
        Screenshots::saveWindow(icon, QStringLiteral("RQWorldTranslationWindow-%1").arg(language));
        icon->close();

        // Each language is shot twice: once with the translated text and once with reply code
        // 8001, whose panel must show the failure text.
        for (const bool fails : {false, true}) {
            expectTranslation(s.selected, s.translated, fails ? 8001 : 8000);
            auto* panel = new RQWorldTranslationTextWindow(queue);
            panel->orderFrontAtPanelOrigin();
            panel->view()->takeSelectedText(s.selected);
            // Any non-empty text ends the wait. The check that follows tells a translation apart
            // from the failure text.
            ASSERT_TRUE(
                waitUntil([&] { return !panel->view()->worldTranslationTF()->text().isEmpty(); }, 15000));
            EXPECT_EQ(panel->view()->worldTranslationTF()->text(),
                      fails ? QStringLiteral("翻译未成功") : s.translated);
            Screenshots::saveWindow(
                panel, QStringLiteral("RQWorldTranslationTextWindow-%1-%2")
                           .arg(fails ? QStringLiteral("failed") : QStringLiteral("translated"), language));
            panel->close();
        }
    }
    // Leaves the user language at English after the loop has switched it to each sample's
    // language.
    RQChangeLanguage::setUserLanguage(QStringLiteral("en"));
}
