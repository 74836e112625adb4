// Dictation and voice translation typed into real desktop applications, end to end: the
// built executable records real speech from the private sound server, talks to the
// stand-ins of the speech and translation services and inserts into gnome-terminal,
// xfce4-terminal, mousepad, emacs, gedit, Firefox or a Tk program from the distribution's
// packages, each started on a fresh desktop of its own (RealApplication), also under real
// window managers (ratpoison, openbox, i3, awesome) and on the XWayland display of a
// headless sway. Each must receive exactly the texts of the run, once and in order, and no
// other byte: a terminal passes a stray Control-V on to its program as 0x16.
#include "platform/foundation/UserDefaults.h"
#include "support/FeatureKeyPress.h"
#include "support/FeatureRunTest.h"
#include "support/KeyboardLayout.h"
#include "support/LaterStartDefaults.h"
#include "support/MappedWindows.h"
#include "support/RealApplication.h"
#include "support/SwayRig.h"
#include "support/TwoMonitorDisplay.h"
#include "support/Wait.h"
#include "support/WindowManagerRig.h"
#include "support/X11InputFocus.h"
#include "support/XTestKeyboard.h"

#include <QRegularExpression>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

// What an application received, as text; control bytes (a stray Control-V is 0x16) as \xNN.
void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"';
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            *os << escaped;
        } else {
            *os << c;
        }
    }
    *os << '"';
}

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(RealApplication::Kind kind, std::ostream* os)
{
    *os << RealApplication::nameOf(kind);
}

namespace {

using Kind = RealApplication::Kind;

// How long the texts of one run may take to arrive once the key is released: the
// recognition, a translation, two insertions, on a loaded machine.
constexpr int kArrivalTimeoutMs = 30000;

class RealApplicationInsertion : public FeatureRunTest
{
protected:
    // Starts `kind` and then the application, abroad (the KX speech road, dictation in
    // Chinese, translations into English), and gives `kind` the input focus.
    // With `applicationLast`, `kind` starts once the application runs, as a user opens an
    // editor after logging in.
    void launchInto(Kind kind, bool applicationLast = false)
    {
        application = std::make_unique<RealApplication>(kind);
        if (!applicationLast) {
            ASSERT_EQ(application->start(), QString());
        }
        writeRunDefaults();
        ASSERT_NO_FATAL_FAILURE(startApp("US", QStringLiteral("vexo.run.debug=true\nvexo.app.info=true")));
        if (applicationLast) {
            ASSERT_EQ(application->start(), QString());
        }
        ASSERT_TRUE(application->focus());
    }

    // One run of the feature key `keycode` that inserts `texts`: waits until the
    // application holds everything expected so far (each text once, in order), and checks
    // that the application decided on that many insertions. With `busyMs`, the application
    // is busy that long from the key's release on; `whileHeld` looks at the run while the
    // key is held (FeatureKeyPress::holdWhileSpeaking()).
    void runInserting(quint8 keycode, const QStringList& texts, int busyMs = 0,
                      const std::function<QString()>& whileHeld = {})
    {
        const qsizetype insertionsBefore = insertions();
        for (const QString& t : texts)
            expected += t.toUtf8();
        ASSERT_EQ(holdWhileSpeaking(keycode, whileHeld), QString());
        if (busyMs > 0)
            application->makeBusyFor(busyMs);
        waitUntil([&] { return application->received().size() >= expected.size(); },
                  kArrivalTimeoutMs + busyMs);
        EXPECT_TRUE(waitUntil([&] { return insertions() - insertionsBefore >= texts.size(); }))
            << app.trace().join(u'\n').toStdString();
        EXPECT_EQ(insertions() - insertionsBefore, texts.size());
        const QByteArray got = application->received();
        if (application->isTerminal()) {
            EXPECT_FALSE(got.contains('\x16')) << "a Control-V reached the terminal's program";
        }
        ASSERT_EQ(got, expected) << RealApplication::nameOf(application->kind());
    }

    // A voice translation, then a dictation into gedit, opened once the application runs:
    // the recording window shows while the key is held, the result windows when the texts
    // come. No window manager or compositor focuses them, however it treats windows that ask
    // for no input (ratpoison focuses every window it maps, awesome a window of its own, sway
    // the window that maps): each key's release reaches the application, the texts go to
    // gedit and gedit keeps the focus.
    void translateThenDictateIntoGedit()
    {
        cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("你好世界")});
        cloud.expectTranslation(QStringLiteral("你好世界 "), 0, 3, QStringLiteral("Hello world"));
        cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("héllo"), QStringLiteral("héllo 世界")});
        ASSERT_NO_FATAL_FAILURE(launchInto(Kind::Gedit, true));
        X11InputFocus focus;
        ASSERT_TRUE(focus.isValid());
        ASSERT_NO_FATAL_FAILURE(runInserting(FeatureKeyPress::kTranslationKey,
                                             {QStringLiteral("你好世界 "), QStringLiteral("Hello world")}));
        EXPECT_EQ(focus.client(), application->window())
            << "the focus is on 0x" << std::hex << focus.window();
        ASSERT_NO_FATAL_FAILURE(dismissWithKey(FeatureKeyPress::kTranslationKey));
        ASSERT_NO_FATAL_FAILURE(runInserting(FeatureKeyPress::kDictationKey, {QStringLiteral("héllo 世界")}));
        EXPECT_EQ(focus.client(), application->window())
            << "the focus is on 0x" << std::hex << focus.window();
    }

    // The application's run trace says "insert" before each text goes out.
    qsizetype insertions()
    {
        return app.trace().filter(QRegularExpression(QStringLiteral("^insert "))).size();
    }

    void TearDown() override
    {
        // Once the application has ended, nothing more can arrive: what is there now must
        // still be exactly what the runs inserted.
        FeatureRunTest::TearDown();
        if (application && application->window() && !HasFailure()) {
            EXPECT_EQ(application->settled(), expected)
                << "once the application had ended, " << RealApplication::nameOf(application->kind());
        }
        if (application) {
            EXPECT_TRUE(application->stop()) << application->output().toStdString();
        }
    }

    std::unique_ptr<RealApplication> application;
    // Everything inserted so far, in order.
    QByteArray expected;
};

enum class Road { Dictation, Translation };

// With `busyMs`, the window in front is busy that long from the key's release on, as
// windows are on a loaded machine: a short while, about a second, longer than an
// insertion waits for a window that has read its keystroke, or longer than the keystroke
// waits for it to catch up. It still takes each text once, in order: the keystroke waits
// until its program has caught up with the clipboard (or a long bound), and the next text
// until it has got to the keystroke.
struct Target
{
    Kind kind;
    Road road;
    int busyMs = 0;
};

void PrintTo(const Target& t, std::ostream* os)
{
    *os << RealApplication::nameOf(t.kind) << (t.road == Road::Dictation ? " dictation" : " translation");
    if (t.busyMs > 0)
        *os << " busy " << t.busyMs << " ms";
}

class IntoRealApplications : public RealApplicationInsertion, public ::testing::WithParamInterface<Target>
{
};

TEST_P(IntoRealApplications, TheRunsTextsArriveOnceAndInOrder)
{
    const Target& t = GetParam();
    if (t.road == Road::Dictation) {
        // Two words: no blank is added.
        cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("héllo"), QStringLiteral("héllo 世界")});
    } else {
        // The recognised text with the blank it gets, then its translation: two texts back
        // to back.
        cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("你好世界")});
        cloud.expectTranslation(QStringLiteral("你好世界 "), 0, 3, QStringLiteral("Hello world"));
    }
    ASSERT_NO_FATAL_FAILURE(launchInto(t.kind));
    if (t.road == Road::Dictation) {
        ASSERT_NO_FATAL_FAILURE(
            runInserting(FeatureKeyPress::kDictationKey, {QStringLiteral("héllo 世界")}, t.busyMs));
    } else {
        ASSERT_NO_FATAL_FAILURE(runInserting(FeatureKeyPress::kTranslationKey,
                                             {QStringLiteral("你好世界 "), QStringLiteral("Hello world")},
                                             t.busyMs));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, IntoRealApplications,
    ::testing::Values(
        Target{Kind::GnomeTerminal, Road::Dictation}, Target{Kind::GnomeTerminal, Road::Translation},
        Target{Kind::Xfce4Terminal, Road::Dictation}, Target{Kind::Xfce4Terminal, Road::Translation},
        Target{Kind::Mousepad, Road::Dictation}, Target{Kind::Mousepad, Road::Translation},
        // Emacs yanks the clipboard with Control-Y.
        Target{Kind::Emacs, Road::Dictation},
        // Firefox asks first for "text/plain;charset=utf-8"; so does the Tk program, which
        // takes an answer only once the property it names is there.
        Target{Kind::Firefox, Road::Translation}, Target{Kind::TkEditor, Road::Translation},
        // Busy windows.
        Target{Kind::GnomeTerminal, Road::Dictation, 300}, Target{Kind::GnomeTerminal, Road::Dictation, 1000},
        Target{Kind::Xfce4Terminal, Road::Translation, 1200}, Target{Kind::Mousepad, Road::Translation, 1200},
        Target{Kind::Xfce4Terminal, Road::Translation, 3000}, Target{Kind::Gedit, Road::Translation, 3000},
        Target{Kind::Mousepad, Road::Translation, 24000}),
    [](const ::testing::TestParamInfo<Target>& info) {
        std::string name = RealApplication::nameOf(info.param.kind);
        std::erase(name, '-');
        name += info.param.road == Road::Dictation ? "Dictation" : "Translation";
        if (info.param.busyMs > 0)
            name += "Busy" + std::to_string(info.param.busyMs) + "ms";
        return name;
    });

using WindowManagerKind = WindowManagerRig::Kind;

class UnderWindowManagers : public RealApplicationInsertion,
                            public ::testing::WithParamInterface<WindowManagerKind>
{
};

TEST_P(UnderWindowManagers, TheTextsGoToTheWindowTheUserWasIn)
{
    WindowManagerRig manager(GetParam());
    const QString problem = manager.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_NO_FATAL_FAILURE(translateThenDictateIntoGedit());
}

INSTANTIATE_TEST_SUITE_P(Desktop, UnderWindowManagers,
                         ::testing::Values(WindowManagerKind::Ratpoison, WindowManagerKind::Openbox,
                                           WindowManagerKind::I3, WindowManagerKind::Awesome),
                         [](const ::testing::TestParamInfo<WindowManagerKind>& info) {
                             return std::string(WindowManagerRig::nameOf(info.param));
                         });

// Everything of these tests on the X display of a headless sway (XWayland).
class UnderSway : public RealApplicationInsertion
{
protected:
    static void SetUpTestSuite()
    {
        RealApplicationInsertion::SetUpTestSuite();
        s_sway = std::make_unique<SwayRig>();
        s_swayError = s_sway->start();
        if (s_swayError.isEmpty()) {
            s_savedDisplay = qgetenv("DISPLAY");
            qputenv("DISPLAY", s_sway->display());
        }
    }
    static void TearDownTestSuite()
    {
        if (!s_savedDisplay.isEmpty())
            qputenv("DISPLAY", s_savedDisplay);
        s_sway.reset();
        RealApplicationInsertion::TearDownTestSuite();
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_swayError.isEmpty()) << s_swayError.toStdString();
        ASSERT_NO_FATAL_FAILURE(RealApplicationInsertion::SetUp());
    }

    static inline std::unique_ptr<SwayRig> s_sway;
    static inline QString s_swayError;
    static inline QByteArray s_savedDisplay;
};

TEST_F(UnderSway, TheTextsGoToTheXWaylandWindowTheUserWasIn)
{
    ASSERT_NO_FATAL_FAILURE(translateThenDictateIntoGedit());
    EXPECT_TRUE(s_sway->isRunning()) << s_sway->output().toStdString();
}

// Everything of these tests on a desktop of two monitors side by side (RandR monitors, which
// Qt's screens come from), without a window manager.
class OnTwoMonitors : public RealApplicationInsertion
{
protected:
    static void SetUpTestSuite()
    {
        RealApplicationInsertion::SetUpTestSuite();
        s_display = std::make_unique<TwoMonitorDisplay>();
        s_displayError = s_display->start();
    }
    static void TearDownTestSuite()
    {
        s_display.reset();
        RealApplicationInsertion::TearDownTestSuite();
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_displayError.isEmpty()) << s_displayError.toStdString();
        ASSERT_NO_FATAL_FAILURE(RealApplicationInsertion::SetUp());
    }

    // The windows on the screen whose lower-left corner is 390 left of the right edge of
    // `monitor` and 100 above its bottom edge, where the windows of a run stand.
    static QList<QRect> atTheLowerRightOf(const QRect& monitor)
    {
        QList<QRect> there;
        for (const QRect& w : MappedWindows::geometries()) {
            if (w.left() == monitor.right() + 1 - 390 && w.bottom() + 1 == monitor.bottom() + 1 - 100)
                there << w;
        }
        return there;
    }

    static inline std::unique_ptr<TwoMonitorDisplay> s_display;
    static inline QString s_displayError;
};

// gedit on the right monitor, then on the left one: the recording window of each
// dictation and its result window stand at the lower right of the monitor gedit is on,
// and the text goes to gedit.
TEST_F(OnTwoMonitors, TheWindowsOfARunStandOnTheMonitorOfTheWindowTheUserIsIn)
{
    const QString text = QStringLiteral("héllo 世界");
    for (int run = 0; run < 2; ++run)
        cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("héllo"), text});
    ASSERT_NO_FATAL_FAILURE(launchInto(Kind::Gedit));
    X11InputFocus focus;
    ASSERT_TRUE(focus.isValid());
    for (const QRect& monitor : {TwoMonitorDisplay::kRight, TwoMonitorDisplay::kLeft}) {
        const bool right = monitor == TwoMonitorDisplay::kRight;
        SCOPED_TRACE(right ? "gedit on the right monitor" : "gedit on the left monitor");
        if (!right) {
            ASSERT_NO_FATAL_FAILURE(dismissWithKey(FeatureKeyPress::kDictationKey));
        }
        ASSERT_TRUE(application->moveTo(monitor.topLeft() + QPoint(100, 80)));
        ASSERT_TRUE(application->focus());
        const QRect other = right ? TwoMonitorDisplay::kLeft : TwoMonitorDisplay::kRight;
        QRect recording;
        ASSERT_NO_FATAL_FAILURE(runInserting(FeatureKeyPress::kDictationKey, {text}, 0, [&] {
            if (!waitUntil([&] { return atTheLowerRightOf(monitor).size() == 1; }, 10000))
                return QStringLiteral("no recording window at the lower right of gedit's monitor; there: %1")
                    .arg(atTheLowerRightOf(other).size());
            recording = atTheLowerRightOf(monitor).first();
            return QString();
        }));
        EXPECT_TRUE(waitUntil([&] {
            const QList<QRect> there = atTheLowerRightOf(monitor);
            return there.size() == 1 && there.first() != recording;
        })) << "the result window is not at the lower right of gedit's monitor";
        EXPECT_TRUE(atTheLowerRightOf(other).isEmpty());
        EXPECT_EQ(focus.client(), application->window())
            << "the focus is on 0x" << std::hex << focus.window();
    }
}

// StickyKeys on as a desktop turns it on, with and without its option that two keys pressed
// together turn it off, and Shift tapped just before the dictation key: neither the key
// nor the paste keystroke uses up the latch or turns StickyKeys off, and the key the user
// types after the text comes out shifted.
TEST_F(RealApplicationInsertion, UnderStickyKeysAShiftTappedBeforeTheKeyShiftsTheKeyTypedAfterTheText)
{
    const QString text = QStringLiteral("héllo 世界");
    for (int run = 0; run < 2; ++run)
        cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("héllo"), text});
    ASSERT_NO_FATAL_FAILURE(launchInto(Kind::Mousepad));
    KeyboardLayout::Reset reset;
    const QList<quint8> shiftKeys = KeyboardLayout::keycodesCarrying(0xffe1); // Shift_L
    ASSERT_FALSE(shiftKeys.isEmpty());
    XTestKeyboard typist;
    ASSERT_TRUE(typist.isValid());
    for (const bool twoKeys : {false, true}) {
        SCOPED_TRACE(twoKeys ? "two keys pressed together turn StickyKeys off" : "StickyKeys");
        if (twoKeys) {
            ASSERT_NO_FATAL_FAILURE(dismissWithKey(FeatureKeyPress::kDictationKey));
        }
        ASSERT_TRUE(KeyboardLayout::setStickyKeys(true, twoKeys));
        keys.tap(shiftKeys.first());
        keys.sync();
        const KeyboardLayout::State before = KeyboardLayout::state();
        ASSERT_EQ(before.latchedMods, quint8(XCB_MOD_MASK_SHIFT));
        ASSERT_TRUE(before.stickyKeys);

        ASSERT_NO_FATAL_FAILURE(runInserting(FeatureKeyPress::kDictationKey, {text}));
        const KeyboardLayout::State after = KeyboardLayout::state();
        EXPECT_EQ(after.latchedMods, before.latchedMods);
        EXPECT_TRUE(after.stickyKeys);
        EXPECT_EQ(after.stickyKeysOptions, before.stickyKeysOptions);

        ASSERT_TRUE(typist.type(QStringLiteral("a")));
        expected += 'A';
        waitUntil([&] { return application->received().size() >= expected.size(); });
        ASSERT_EQ(application->received(), expected);
        const KeyboardLayout::State typed = KeyboardLayout::state();
        EXPECT_EQ(typed.latchedMods, 0);
        EXPECT_TRUE(typed.stickyKeys);
        EXPECT_EQ(typed.stickyKeysOptions, before.stickyKeysOptions);
    }
}

TEST_F(RealApplicationInsertion, TenTranslationsInARowIntoMousepad)
{
    constexpr int kRounds = 10;
    for (int i = 1; i <= kRounds; ++i) {
        const QString heard = QStringLiteral("第%1句").arg(i);
        cloud.expectKxSpeech(QStringLiteral("0"), {heard});
        cloud.expectTranslation(heard + u' ', 0, 3, QStringLiteral("Sentence %1").arg(i));
    }
    ASSERT_NO_FATAL_FAILURE(launchInto(Kind::Mousepad));
    for (int i = 1; i <= kRounds; ++i) {
        SCOPED_TRACE(testing::Message() << "round " << i);
        if (i > 1) {
            ASSERT_NO_FATAL_FAILURE(dismissWithKey(FeatureKeyPress::kTranslationKey));
        }
        ASSERT_NO_FATAL_FAILURE(
            runInserting(FeatureKeyPress::kTranslationKey,
                         {QStringLiteral("第%1句 ").arg(i), QStringLiteral("Sentence %1").arg(i)}));
    }
}

} // namespace
