// The word pick on the fakes and a clock of the test's own: which mouse-ups end a
// selection, the read of PRIMARY 0.2 s later, the translate icon at the pointer, its
// 5-second hiding, and the icon's click that opens the word-translation panel.
#include "app/AppDelegate.h"
#include "doubles/FakeGlobalMouseMonitor.h"
#include "doubles/FakeKeyTap.h"
#include "doubles/FakeMainQueue.h"
#include "doubles/FakePrimarySelection.h"
#include "platform/Platform.h"
#include "platform/foundation/UserDefaults.h"
#include "support/TestHome.h"
#include "support/WordPickWindows.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/windows/RQVexoWorldTranslationView.h"
#include "ui/windows/RQWorldTranslationTextWindow.h"
#include "ui/windows/RQWorldTranslationView.h"
#include "ui/windows/RQWorldTranslationWindow.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One delegate on fakes, its monitors installed, word translation switched on.
struct Rig
{
    // The switch is stored before the delegate is built. The fakes are reached by casting what
    // createFake installed. The key tap is installed before addEvent sets up the monitors.
    explicit Rig(bool switchOn = true)
    {
        UserDefaults::standardUserDefaults().setBool(switchOn, QStringLiteral("transformWordSwitchOn"));
        platform = Platform::createFake();
        queue = static_cast<FakeMainQueue*>(platform->mainQueue.get());
        mouse = static_cast<FakeGlobalMouseMonitor*>(platform->mouseMonitor.get());
        primary = static_cast<FakePrimarySelection*>(platform->primarySelection.get());
        tap = static_cast<FakeKeyTap*>(platform->keyTap.get());
        delegate = std::make_unique<AppDelegate>(*platform);
        delegate->isNetwork = true;
        tap->install();
        delegate->addEvent();
    }
    // The delegate goes before the pick windows are closed.
    ~Rig()
    {
        delegate.reset();
        WordPickWindows::closeAll();
    }

    std::unique_ptr<Platform> platform;
    FakeMainQueue* queue = nullptr;
    FakeGlobalMouseMonitor* mouse = nullptr;
    FakePrimarySelection* primary = nullptr;
    FakeKeyTap* tap = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

struct Step
{
    // OwnDown presses inside the program's own window; FeatureKey presses and releases a key on
    // the tap; Reinstall calls addEvent again; HeldAtInstall marks a button held before the
    // monitors existed.
    enum Kind { Down, OwnDown, Drag, Up, FeatureKey, Reinstall, HeldAtInstall } kind;
    QPointF point;
};

struct PickCase
{
    const char* name;
    bool switchOn;
    std::vector<Step> steps;
    bool selected;              // the program set PRIMARY after the mouse-down
    QList<quint32> expectReads; // the `since` of each read of PRIMARY
    bool iconShown;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const PickCase& c, std::ostream* os)
{
    *os << c.name;
}

// The time of the first mouse-down. A selection stamped kDownTime + 40 counts as made after it;
// one stamped 4000 earlier does not.
constexpr quint32 kDownTime = 5000;

const QPointF kStart(300, 200);

// Press at kStart, drag to the midpoint and then to `to`, and release at `up`.
std::vector<Step> drag(const QPointF& to, const QPointF& up)
{
    return {{Step::Down, kStart}, {Step::Drag, kStart + (to - kStart) / 2}, {Step::Drag, to}, {Step::Up, up}};
}

std::vector<Step> drag(const QPointF& to)
{
    return drag(to, to);
}

class WordPick : public ::testing::TestWithParam<PickCase>
{
protected:
    TestHome home;
};

TEST_P(WordPick, MouseUpsThatEndASelection)
{
    const PickCase& c = GetParam();
    Rig rig(c.switchOn);
    if (c.selected)
        rig.primary->select(QStringLiteral("selected words"), kDownTime + 40);
    else
        rig.primary->select(QStringLiteral("an older selection"), kDownTime - 4000);

    // Each press and drag advances the event time by 16 ms; the release keeps the time of the last
    // drag.
    quint32 time = kDownTime;
    QPointF last;
    for (const Step& step : c.steps) {
        switch (step.kind) {
        case Step::Down:
            rig.mouse->press(step.point, time);
            break;
        case Step::OwnDown:
            rig.mouse->press(step.point, time, true);
            break;
        case Step::Drag:
            rig.mouse->drag(step.point, time);
            break;
        case Step::Up:
            // Moves the real cursor too, so the icon has a pointer position to appear at.
            QCursor::setPos(step.point.toPoint());
            rig.mouse->release(step.point, time);
            break;
        case Step::FeatureKey:
            EXPECT_TRUE(rig.tap->press(80));
            EXPECT_TRUE(rig.tap->release(80));
            break;
        case Step::Reinstall:
            rig.delegate->addEvent();
            break;
        case Step::HeldAtInstall:
            rig.mouse->heldBeforeInstall();
            break;
        }
        // Keeps the last step's point, which is where the icon must appear.
        last = step.point;
        if (step.kind == Step::Down || step.kind == Step::OwnDown || step.kind == Step::Drag)
            time += 16;
    }
    // Nothing at 199 ms and the reads at 200 ms, so the read happens exactly 0.2 s after the
    // mouse-up.
    rig.queue->advance(199);
    EXPECT_TRUE(rig.primary->reads.isEmpty()) << "PRIMARY is read 0.2 s after the mouse-up, not before";
    rig.queue->advance(1);
    // Each read carries the mouse-down time as its `since`, or 0 when no mouse-down was seen.
    EXPECT_EQ(rig.primary->reads, c.expectReads);
    const QList<RQWorldTranslationWindow*> icons = WordPickWindows::visibleIcons();
    ASSERT_EQ(icons.size(), c.iconShown ? 1 : 0);
    if (c.iconShown) {
        // The icon is 40 by 40 with its top-left at the release point.
        EXPECT_EQ(icons.first()->geometry(), QRect(last.toPoint(), QSize(40, 40)));
        EXPECT_EQ(icons.first()->view()->selectedText(), QStringLiteral("selected words"));
        EXPECT_FALSE(rig.delegate->downEvent) << "a pick forgets its mouse-down";
    }
    if (c.switchOn)
        EXPECT_FALSE(rig.delegate->dragEvent) << "every mouse-up forgets the drag";
    else
        EXPECT_TRUE(rig.delegate->dragEvent) << "with the switch off the drag stays remembered";
}

// 9.5 each way is about 13.4 in distance, yet no pick follows, so each axis is compared with 10 on
// its own.
const QPointF kNine5 = kStart + QPointF(9.5, 9.5);

// A pick needs 10 or more along at least one axis, a release on the last drag point and one away
// from the start, the switch on, and a press outside the program's own windows. A feature key
// cancels the pick unless dragging goes on afterwards. Repeated addEvent calls still give one
// read. A drag that selected nothing still reads PRIMARY but shows no icon. A missing mouse-down
// counts as (0, 0): (12, 3) picks, (9, 9) does not.
INSTANTIATE_TEST_SUITE_P(
    Table, WordPick,
    ::testing::Values(
        PickCase{"AClick", true, {{Step::Down, kStart}, {Step::Up, kStart}}, true, {}, false},
        PickCase{"NineAndAHalfEachWay", true, drag(kNine5), true, {}, false},
        PickCase{"TenInXAlone", true, drag(kStart + QPointF(10, 0)), true, {kDownTime}, true},
        PickCase{"TenInYAlone", true, drag(kStart + QPointF(0, -10)), true, {kDownTime}, true},
        // Single precision: 9.9999999 counts as 10.
        PickCase{"JustUnderTenInDoubleIsTenInSingle",
                 true,
                 drag(kStart + QPointF(9.9999999, 0)),
                 true,
                 {kDownTime},
                 true},
        PickCase{"BackToTheStart",
                 true,
                 {{Step::Down, kStart},
                  {Step::Drag, kStart + QPointF(40, 0)},
                  {Step::Drag, kStart},
                  {Step::Up, kStart}},
                 true,
                 {},
                 false},
        PickCase{"AReleaseOffTheLastDragPoint",
                 true,
                 drag(kStart + QPointF(40, 0), kStart + QPointF(40.5, 0)),
                 true,
                 {},
                 false},
        PickCase{"TheSwitchOff", false, drag(kStart + QPointF(40, 0)), true, {}, false},
        PickCase{"AFeatureKeyDuringTheDrag",
                 true,
                 {{Step::Down, kStart},
                  {Step::Drag, kStart + QPointF(40, 0)},
                  {Step::FeatureKey, {}},
                  {Step::Up, kStart + QPointF(40, 0)}},
                 true,
                 {},
                 false},
        PickCase{"AFeatureKeyThenMoreDrag",
                 true,
                 {{Step::Down, kStart},
                  {Step::Drag, kStart + QPointF(40, 0)},
                  {Step::FeatureKey, {}},
                  {Step::Drag, kStart + QPointF(60, 0)},
                  {Step::Up, kStart + QPointF(60, 0)}},
                 true,
                 {kDownTime},
                 true},
        PickCase{"TenReinstallationsThenOneRelease",
                 true,
                 {{Step::Reinstall, {}},
                  {Step::Reinstall, {}},
                  {Step::Reinstall, {}},
                  {Step::Reinstall, {}},
                  {Step::Reinstall, {}},
                  {Step::Down, kStart},
                  {Step::Reinstall, {}},
                  {Step::Reinstall, {}},
                  {Step::Drag, kStart + QPointF(40, 0)},
                  {Step::Reinstall, {}},
                  {Step::Reinstall, {}},
                  {Step::Reinstall, {}},
                  {Step::Up, kStart + QPointF(40, 0)}},
                 true,
                 {kDownTime},
                 true},
        PickCase{"ADragFromOurOwnWindow",
                 true,
                 {{Step::OwnDown, kStart},
                  {Step::Drag, kStart + QPointF(40, 0)},
                  {Step::Up, kStart + QPointF(40, 0)}},
                 true,
                 {},
                 false},
        PickCase{"ADragThatSelectedNothing", true, drag(kStart + QPointF(40, 0)), false, {kDownTime}, false},
        // The press came before the monitors: the missing mouse-down counts as (0, 0),
        // and any setting of PRIMARY counts.
        PickCase{"NoMouseDownIsTheOrigin",
                 true,
                 {{Step::HeldAtInstall, {}}, {Step::Drag, QPointF(12, 3)}, {Step::Up, QPointF(12, 3)}},
                 true,
                 {0},
                 true},
        PickCase{"NoMouseDownNearTheOrigin",
                 true,
                 {{Step::HeldAtInstall, {}}, {Step::Drag, QPointF(9, 9)}, {Step::Up, QPointF(9, 9)}},
                 true,
                 {},
                 false}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

class WordPickTimes : public ::testing::Test
{
protected:
    // The selection is stamped between the press (time) and the release (time + 40), so it counts
    // as made by this drag.
    void pick(Rig& rig, const QPointF& from, const QPointF& to, quint32 time)
    {
        rig.primary->select(QStringLiteral("word %1").arg(time), time + 30);
        rig.mouse->press(from, time);
        rig.mouse->drag(to, time + 20);
        QCursor::setPos(to.toPoint());
        rig.mouse->release(to, time + 40);
    }

    TestHome home;
};

// The first pick's 5-second task also hides the icon of a pick 2 seconds later, which
// closed the first icon when it showed its own.
TEST_F(WordPickTimes, TwoPicksTwoSecondsApart)
{
    Rig rig;
    pick(rig, QPointF(100, 100), QPointF(160, 100), 1000);
    // The first icon shows 200 ms after the first release.
    rig.queue->advance(200);
    ASSERT_EQ(WordPickWindows::visibleIcons().size(), 1);
    QPointer<RQWorldTranslationWindow> first = WordPickWindows::visibleIcons().first();

    rig.queue->advance(1800);
    pick(rig, QPointF(400, 300), QPointF(400, 340), 3000);
    // advance(0) runs the work due now, which hides the first icon.
    rig.queue->advance(0);
    EXPECT_TRUE(!first || !first->isVisible()) << "the second pick closes the first icon";
    rig.queue->advance(200);
    ASSERT_EQ(WordPickWindows::visibleIcons().size(), 1);
    EXPECT_EQ(WordPickWindows::visibleIcons().first()->geometry().topLeft(), QPoint(400, 340));
    EXPECT_EQ(WordPickWindows::visibleIcons().first()->view()->selectedText(), QStringLiteral("word 3000"));

    // Elapsed since the first release: 200 + 1800 + 200 + 2999 = 5199 ms. The first pick's hiding
    // task was set at 200 ms and falls due at 5200 ms.
    rig.queue->advance(2999); // 5.2 s after the first pick
    EXPECT_EQ(WordPickWindows::visibleIcons().size(), 1);
    rig.queue->advance(1);
    EXPECT_TRUE(WordPickWindows::visibleIcons().isEmpty()) << "hidden 3 s after it appeared";
    // The second pick's task was set at 2200 ms and falls due at 7200 ms, after the icon has
    // already gone.
    rig.queue->advance(2000); // the second pick's own task finds nothing left
    EXPECT_TRUE(WordPickWindows::visibleIcons().isEmpty());
    // One read per pick, each with its own mouse-down time.
    EXPECT_EQ(rig.primary->reads, (QList<quint32>{1000, 3000}));
}

// The icon waits for PRIMARY as long as its owner takes (within the platform's
// second): a late answer still shows it, at the pointer of that moment.
TEST_F(WordPickTimes, TheIconShowsWhenTheTextArrives)
{
    Rig rig;
    // Holds PRIMARY's answers until answerAll.
    rig.primary->holdAnswers = true;
    pick(rig, QPointF(100, 100), QPointF(160, 100), 1000);
    // 400 ms pass and the read has still not answered, so there is no icon yet.
    rig.queue->advance(400);
    EXPECT_TRUE(WordPickWindows::visibleIcons().isEmpty());
    // The pointer moves before the answer comes, and the icon follows it there.
    QCursor::setPos(170, 105);
    rig.primary->answerAll();
    ASSERT_EQ(WordPickWindows::visibleIcons().size(), 1);
    EXPECT_EQ(WordPickWindows::visibleIcons().first()->geometry(), QRect(170, 105, 40, 40));
    // Only the hiding task is pending, 5000 ms after the icon showed.
    EXPECT_EQ(rig.queue->pendingDelays(), QList<qint64>{5000});
}

// A long selection (a page, a terminal's scrollback) is kept by its first 5,000 UTF-16
// units; a character that would not fit whole is left out, never cut in two.
TEST_F(WordPickTimes, ALongSelectionKeepsItsBeginningInWholeCharacters)
{
    const QString emoji = QStringLiteral("😀");                // 2 units
    const QString accented = QStringLiteral("e\u0301");       // a letter and its mark
    const QString family = QStringLiteral("👨\u200D👩\u200D👧"); // 8 units, one character
    QString scrollback;
    // Builds a scrollback of at least 3,000,000 units, far beyond the bound.
    for (int i = 0; scrollback.size() < 3'000'000; ++i)
        scrollback += QStringLiteral("line %1: make -j2 all 词语\n").arg(i, 6, 10, QLatin1Char('0'));
    const struct
    {
        const char* what;
        QString selected;
        QString kept;
    } cases[] = {
        {"a word", QStringLiteral("selected words"), QStringLiteral("selected words")},
        {"exactly the bound", QString(5000, u'a'), QString(5000, u'a')},
        {"one unit more", QString(5001, u'a'), QString(5000, u'a')},
        {"a long scrollback", scrollback, scrollback.left(5000)},
        {"a surrogate pair across the bound", QString(4999, u'a') + emoji + u'b', QString(4999, u'a')},
        {"a pair that ends at the bound", QString(4998, u'a') + emoji + u'b', QString(4998, u'a') + emoji},
        {"a letter and its mark across the bound", QString(4999, u'a') + accented + u'b',
         QString(4999, u'a')},
        {"an emoji sequence across the bound", QString(4995, u'a') + family + u'b', QString(4995, u'a')},
    };
    // Unit 4999 of the scrollback is not the first half of a pair, so left(5000) is a
    // whole-character expectation.
    ASSERT_FALSE(scrollback.at(4999).isHighSurrogate());
    Rig rig;
    // Each case is one second after the last, and its selection is stamped after its own press.
    quint32 time = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.primary->select(c.selected, time + 30);
        rig.mouse->press(QPointF(100, 100), time);
        rig.mouse->drag(QPointF(160, 100), time + 20);
        rig.mouse->release(QPointF(160, 100), time + 40);
        rig.queue->advance(200);
        ASSERT_EQ(WordPickWindows::visibleIcons().size(), 1);
        const QString kept = WordPickWindows::visibleIcons().first()->view()->selectedText();
        // The sizes are compared first and the texts with EXPECT_TRUE, so a failure does not print
        // texts thousands of units long.
        EXPECT_EQ(kept.size(), c.kept.size());
        EXPECT_TRUE(kept == c.kept);
        time += 1000;
    }
}

class WordIcon : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("transformWordSwitchOn"));
    }
    void TearDown() override { WordPickWindows::closeAll(); }

    // Sends an enter event at the widget's centre, in local and global coordinates.
    static void enter(QWidget* widget)
    {
        const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
        QEnterEvent event(local, local, widget->mapToGlobal(local));
        QApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget* widget)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }
    // A QPointer is kept because the press may close the window. The release is sent only if the
    // window is still there, and queued events then run.
    static void leftPress(QWidget* window)
    {
        // The press may close the window it lands on.
        QPointer<QWindow> handle = window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        if (handle)
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCoreApplication::processEvents();
    }

    TestHome home;
    // The fake main queue handed to each icon built in these tests.
    FakeMainQueue queue;
};

TEST_F(WordIcon, APressWithThePointerInsideOpensOnePanelAndClosesTheIcon)
{
    auto* icon = new RQWorldTranslationWindow(QPoint(200, 150), queue, QStringLiteral("hello"));
    icon->orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(icon));
    EXPECT_EQ(icon->geometry(), QRect(200, 150, 40, 40));
    // The icon stays on top and takes no focus, so showing it leaves the selecting application
    // active.
    EXPECT_TRUE(icon->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(icon->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(icon->testAttribute(Qt::WA_ShowWithoutActivating));
    RQWorldTranslationView* view = icon->view();
    // flag() is 0 while the pointer is outside the view and 1 while it is inside.
    EXPECT_EQ(view->flag(), 0);

    // The pointer outside: a press anywhere does nothing.
    QWidget other;
    other.setGeometry(500, 400, 100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // A press elsewhere while the pointer is outside the icon opens nothing and leaves the icon
    // showing.
    leftPress(&other);
    EXPECT_TRUE(WordPickWindows::visiblePanels().isEmpty());
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(view->flag(), 0);

    enter(view);
    EXPECT_EQ(view->flag(), 1);
    leave(view);
    EXPECT_EQ(view->flag(), 0);
    enter(view);
    QPointer<RQWorldTranslationWindow> guard(icon);
    // A press with the pointer inside the view opens one panel and hides the icon.
    leftPress(icon);
    ASSERT_EQ(WordPickWindows::visiblePanels().size(), 1);
    EXPECT_TRUE(!guard || !guard->isVisible());
    RQWorldTranslationTextWindow* panel = WordPickWindows::visiblePanels().first();
    EXPECT_EQ(panel->view()->originTF()->text(), QStringLiteral("hello"));
    // Lower-left 520 points from the right edge and 100 from the bottom.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The panel is 320 by 430. On a 1920 by 1080 screen it would sit at (1400, 550): x is 1920 -
    // 520, and y is 1080 - 100 - 430.
    EXPECT_EQ(panel->geometry(), QRect(screen.width() - 520, screen.height() - 100 - 430, 320, 430));
    // With no screen, only the offsets remain: -520 from the right and 100 from the bottom.
    EXPECT_EQ(RQWorldTranslationTextWindow::panelOrigin(nullptr), QPoint(-520, 100));

    // A press on the panel itself opens nothing more.
    leftPress(panel);
    EXPECT_EQ(WordPickWindows::visiblePanels().size(), 1);
}

TEST_F(WordIcon, AHiddenIconHearsNoPress)
{
    auto* icon = new RQWorldTranslationWindow(QPoint(200, 150), queue, QStringLiteral("hello"));
    icon->orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(icon));
    enter(icon->view());
    EXPECT_TRUE(icon->view()->hasPressFilter());
    icon->orderOut();
    // Hiding the icon removes its press filter, so a later press is not heard.
    EXPECT_FALSE(icon->view()->hasPressFilter());
    QWidget other;
    other.setGeometry(500, 400, 100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    leftPress(&other);
    EXPECT_TRUE(WordPickWindows::visiblePanels().isEmpty());
}

// A second word translation while a panel shows: the new icon's click hides the old
// panel and opens a new one.
TEST_F(WordIcon, ANewPanelReplacesTheOneShowing)
{
    // Each pass opens an icon, moves the pointer into it and presses, so the second panel replaces
    // the first.
    for (const QString& text : {QStringLiteral("first"), QStringLiteral("second")}) {
        auto* icon = new RQWorldTranslationWindow(QPoint(200, 150), queue, text);
        icon->orderFront();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(icon));
        enter(icon->view());
        leftPress(icon);
    }
    ASSERT_EQ(WordPickWindows::visiblePanels().size(), 1);
    EXPECT_EQ(WordPickWindows::visiblePanels().first()->view()->originTF()->text(), QStringLiteral("second"));
    // allWindows holds only the second panel, so the replaced panel is released rather than kept
    // hidden.
    EXPECT_EQ(RQWorldTranslationTextWindow::allWindows().size(), 1) << "a hidden panel is released";
}

} // namespace
