// Word translation end to end: the built application on the private X server with the
// switch on, a drag that selects a word in the window of another client (which takes
// PRIMARY as a terminal does), the translate icon at the pointer, its click and the
// panel with the translation of the KX stand-in; the clipboard, which yet another
// client owns, keeps its owner and its bytes throughout. A selection of megabytes is
// translated by its beginning and leaves the application free for the feature keys.
#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/x11/X11Connection.h"
#include "support/CloudAppTest.h"
#include "support/FeatureKeyPress.h"
#include "support/FeatureRunTest.h"
#include "support/LaterStartDefaults.h"
#include "support/MappedWindows.h"
#include "support/TwoMonitorDisplay.h"
#include "support/Wait.h"
#include "support/X11KeyRecorder.h"
#include "support/X11SelectionOwner.h"
#include "support/XTestDriver.h"

#include <QFile>
#include <QRect>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <ostream>

// Texts in failure messages as they read.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QList<QRect> mappedWindows()
{
    return MappedWindows::geometries();
}

// The top-level window under the pointer.
xcb_window_t windowUnderPointer()
{
    X11Connection x;
    auto* reply = xcb_query_pointer_reply(x.get(), xcb_query_pointer(x.get(), x.root()), nullptr);
    const xcb_window_t child = reply ? reply->child : XCB_NONE;
    std::free(reply);
    return child;
}

QString at(const QPoint& p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// A drag in `terminal` as a user makes it: the application sees each step before the
// next.
void dragLeft(AppProcess& app, XTestDriver& driver, const X11SelectionOwner& terminal, const QPoint& from,
              const QPoint& to)
{
    driver.movePointer(from.x(), from.y());
    ASSERT_EQ(windowUnderPointer(), terminal.window()) << "the drag would not land in the other client";
    driver.pressButton(1);
    ASSERT_TRUE(app.waitForLine(
        [&](const QString& l) {
            return l.startsWith(QStringLiteral("vexo.mouse: left down ") + at(from) + u' ');
        },
        10000))
        << "the press was not seen";
    for (const QPoint& p : {from + (to - from) / 2, to}) {
        driver.movePointer(p.x(), p.y());
        ASSERT_TRUE(app.waitForLine(
            [&](const QString& l) {
                return l.startsWith(QStringLiteral("vexo.mouse: left dragged ") + at(p) + u' ');
            },
            10000));
    }
    driver.releaseButton(1);
    ASSERT_TRUE(app.waitForLine(
        [&](const QString& l) {
            return l.startsWith(QStringLiteral("vexo.mouse: left up ") + at(to) + u' ');
        },
        10000));
}

class WordTranslation : public CloudAppTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CloudAppTest::SetUp());
        ASSERT_TRUE(driver.isValid());
        ASSERT_TRUE(terminal.isValid());
        ASSERT_TRUE(editor.isValid());
        ASSERT_TRUE(recorder.isValid());
    }

    static inline const QString kTrace = QStringLiteral(
        "vexo.run.debug=true\nvexo.app.info=true\nvexo.word.debug=true\nvexo.mouse.debug=true");

    void launch(const QString& rules = kTrace)
    {
        LaterStartDefaults::write("US");
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setBool(true, QStringLiteral("transformWordSwitchOn"));
        d.setObject(QStringLiteral("en_us"), QStringLiteral("k_wordOriginalTranslationValue"));
        d.setObject(QStringLiteral("0"), QStringLiteral("k_wordTargetTranslationValue"));
        ASSERT_NO_FATAL_FAILURE(startApp("US", rules));
    }

    bool traced(const QString& line, int timeoutMs = 10000)
    {
        return app.waitForLine([&](const QString& l) { return l == line; }, timeoutMs);
    }

    void dragLeft(const QPoint& from, const QPoint& to)
    {
        ASSERT_NO_FATAL_FAILURE(::dragLeft(app, driver, terminal, from, to));
    }

    // Clicks the translate icon shown at `at` once it is on the screen.
    void clickIconAt(const QPoint& at)
    {
        ASSERT_TRUE(waitUntil([&] { return mappedWindows().contains(QRect(at, QSize(40, 40))); }, 10000))
            << "the icon is not on the screen at the pointer";
        // The pointer enters the icon before the press, in the order the server tells.
        driver.movePointer(at.x() + 20, at.y() + 20);
        driver.pressButton(1);
        driver.releaseButton(1);
    }

    XTestDriver driver;
    X11KeyRecorder recorder;
    // Away from where the application's main window may stand.
    X11SelectionOwner terminal{QRect(1160, 600, 270, 280)};
    X11SelectionOwner editor{QRect(1160, 20, 270, 120)};
};

TEST_F(WordTranslation, ADragInAnotherApplicationShowsTheIconAndItsClickTheTranslation)
{
    const QByteArray copied = QStringLiteral("what the user copied ✂").toUtf8();
    editor.ownClipboard(copied);
    terminal.setText(QStringLiteral("selected words"));
    cloud.expectTranslation(QStringLiteral("selected words"), 3, 0, QStringLiteral("所选的 &quot;词&quot;"),
                            QStringLiteral("osx"));
    ASSERT_NO_FATAL_FAILURE(launch());
    recorder.focus();

    const QPoint from(1180, 650), to(1250, 660);
    ASSERT_NO_FATAL_FAILURE(dragLeft(from, to));
    ASSERT_TRUE(traced(QStringLiteral("vexo.word: icon at ") + at(to))) << "no icon";
    EXPECT_EQ(terminal.selections(), 1);
    ASSERT_NO_FATAL_FAILURE(clickIconAt(to));
    EXPECT_TRUE(traced(QStringLiteral("vexo.word: panel: selected words | 所选的 \"词\""), 20000))
        << "the panel did not show the translation";
    EXPECT_TRUE(waitUntil([&] { return mappedWindows().contains(QRect(920, 370, 320, 430)); }, 10000))
        << "the panel is not at the lower right";
    EXPECT_TRUE(waitUntil([&] { return !mappedWindows().contains(QRect(to, QSize(40, 40))); }, 10000))
        << "the icon stayed";
    EXPECT_TRUE(app.logEntries().contains(QStringLiteral("KX取词翻译最终结果--所选的 &quot;词&quot;")));

    // The clipboard is the user's: same owner, same bytes.
    EXPECT_EQ(editor.ownerOf("CLIPBOARD"), editor.window());
    EXPECT_TRUE(editor.ownsClipboard());
    EXPECT_EQ(editor.fetch("CLIPBOARD").value_or(QByteArray("(nothing)")), copied);
    EXPECT_EQ(terminal.ownerOf("PRIMARY"), terminal.window());
    // The window in front keeps the keyboard, and no key was typed into it.
    EXPECT_TRUE(recorder.hasFocus());
    EXPECT_TRUE(recorder.keys().empty());
}

// A desktop of two monitors side by side (RandR monitors, which Qt's screens come from),
// with a terminal on the right one.
class WordTranslationOnTwoMonitors : public WordTranslation
{
protected:
    static void SetUpTestSuite()
    {
        s_display = std::make_unique<TwoMonitorDisplay>();
        s_displayError = s_display->start();
    }
    static void TearDownTestSuite() { s_display.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_displayError.isEmpty()) << s_displayError.toStdString();
        ASSERT_NO_FATAL_FAILURE(WordTranslation::SetUp());
        ASSERT_TRUE(rightTerminal.isValid());
    }

    static inline std::unique_ptr<TwoMonitorDisplay> s_display;
    static inline QString s_displayError;
    X11SelectionOwner rightTerminal{QRect(TwoMonitorDisplay::kRight.x() + 1160, 600, 270, 280)};
};

// A word picked on the right monitor: the icon shows at the pointer there, and the panel
// its click opens stands at the lower right of that monitor, beside the icon.
TEST_F(WordTranslationOnTwoMonitors, ThePanelOpensOnTheMonitorOfTheIconClicked)
{
    rightTerminal.setText(QStringLiteral("selected words"));
    cloud.expectTranslation(QStringLiteral("selected words"), 3, 0, QStringLiteral("所选的词"),
                            QStringLiteral("osx"));
    ASSERT_NO_FATAL_FAILURE(launch());
    recorder.focus();

    const QRect monitor = TwoMonitorDisplay::kRight;
    const QPoint from(monitor.x() + 1180, 650), to(monitor.x() + 1250, 660);
    ASSERT_NO_FATAL_FAILURE(::dragLeft(app, driver, rightTerminal, from, to));
    ASSERT_TRUE(traced(QStringLiteral("vexo.word: icon at ") + at(to))) << "no icon";
    ASSERT_NO_FATAL_FAILURE(clickIconAt(to));
    EXPECT_TRUE(traced(QStringLiteral("vexo.word: panel: selected words | 所选的词"), 20000))
        << "the panel did not show the translation";
    // Its lower-left corner 520 left of the monitor's right edge and 100 above its bottom.
    const QRect panel(monitor.right() + 1 - 520, monitor.bottom() + 1 - 100 - 430, 320, 430);
    EXPECT_TRUE(waitUntil([&] { return mappedWindows().contains(panel); }, 10000))
        << "the panel is not at the lower right of the right monitor";
    EXPECT_FALSE(mappedWindows().contains(panel.translated(-monitor.width(), 0)))
        << "the panel stands on the left monitor";
}

// The selected text is the user's: without the debug trace no log line carries it.
TEST_F(WordTranslation, TheSelectionReachesNoLogLineByDefault)
{
    terminal.setText(QStringLiteral("a private selection"));
    cloud.expectTranslation(QStringLiteral("a private selection"), 3, 0, QStringLiteral("译文"),
                            QStringLiteral("osx"));
    // Only the pointer's trace, which paces the drag.
    ASSERT_NO_FATAL_FAILURE(launch(QStringLiteral("vexo.app.info=true\nvexo.mouse.debug=true")));
    const QPoint from(1180, 700), to(1260, 700);
    ASSERT_NO_FATAL_FAILURE(dragLeft(from, to));
    ASSERT_NO_FATAL_FAILURE(clickIconAt(to));
    ASSERT_TRUE(waitUntil([&] { return mappedWindows().contains(QRect(920, 370, 320, 430)); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return cloud.translation.requests().size() == 1; }, 10000));
    ASSERT_TRUE(waitUntil(
        [&] { return app.logEntries().contains(QStringLiteral("KX取词翻译最终结果--译文")); }, 10000));
    EXPECT_FALSE(app.output().contains(QStringLiteral("a private selection")));
}

// A user without a services file: the panel says, in the interface language, which
// settings of which file the translation needs, and nothing is sent.
struct SetUpCase
{
    const char* language;
    QString says; // "%1": the services file
};

void PrintTo(const SetUpCase& c, std::ostream* os)
{
    *os << c.language;
}

class WordTranslationNotSetUp : public WordTranslation, public ::testing::WithParamInterface<SetUpCase>
{
};

TEST_P(WordTranslationNotSetUp, ThePanelSaysWhichSettingsToAdd)
{
    const SetUpCase& c = GetParam();
    LaterStartDefaults::write("US");
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setBool(true, QStringLiteral("transformWordSwitchOn"));
    d.setObject(QStringLiteral("en_us"), QStringLiteral("k_wordOriginalTranslationValue"));
    d.setObject(QStringLiteral("0"), QStringLiteral("k_wordTargetTranslationValue"));
    d.setObject(QString::fromLatin1(c.language), QStringLiteral("LocalLanguageKey"));
    ASSERT_TRUE(d.synchronize());
    const QString path = ContainerPaths::servicesFile();
    ASSERT_FALSE(QFile::exists(path));
    ASSERT_TRUE(app.start(kTrace));
    // The country check fails at once, as for every host that is not set.
    ASSERT_TRUE(app.waitForLine(
        [&](const QString& l) {
            return l.contains(QStringLiteral("[product] country_host of %1 is empty").arg(path));
        },
        30000));
    // The word pick's mouse monitor is installed in the step that asks for the microphone.
    ASSERT_TRUE(app.waitForLine(
        [](const QString& l) { return l.startsWith(QStringLiteral("vexo.app: getAudioAuthentication")); },
        30000));
    terminal.setText(QStringLiteral("selected words"));
    recorder.focus();

    const QPoint from(1180, 650), to(1250, 660);
    ASSERT_NO_FATAL_FAILURE(dragLeft(from, to));
    ASSERT_NO_FATAL_FAILURE(clickIconAt(to));
    EXPECT_TRUE(traced(QStringLiteral("vexo.word: panel: selected words | ") + c.says.arg(path), 20000))
        << "the panel does not say what to set up";
    EXPECT_TRUE(waitUntil([&] { return mappedWindows().contains(QRect(920, 370, 320, 430)); }, 10000))
        << "the panel is not at the lower right";
    EXPECT_EQ(cloud.translation.connections(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, WordTranslationNotSetUp,
    ::testing::Values(
        SetUpCase{"en",
                  QStringLiteral("The service is not set up. Add [kx] translate_host, app_key, secret to "
                                 "%1, then try again.")},
        SetUpCase{"zh-HK",
                  QStringLiteral(
                      "服務尚未設定。請在 %1 中加入 [kx] translate_host, app_key, secret，然後再試一次。")}),
    [](const ::testing::TestParamInfo<SetUpCase>& info) {
        return QString::fromLatin1(info.param.language).remove(u'-').toStdString();
    });

// A word pick beside a dictation, with the sound server of the feature runs.
class LongSelection : public FeatureRunTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FeatureRunTest::SetUp());
        ASSERT_TRUE(terminal.isValid());
    }

    X11SelectionOwner terminal{QRect(1160, 600, 270, 280)};
};

// A terminal's scrollback of 3 MB selected: the panel and the translation request get its
// first 5,000 characters and nothing more of it reaches a log; the dictation key held
// right after the icon's click records for the whole hold and its text is typed.
TEST_F(LongSelection, TheDictationKeyHeldRightAfterTheIconsClickRecordsAndInserts)
{
    QString scrollback;
    qsizetype bytes = 0;
    for (int i = 0; bytes < 3 * 1024 * 1024; ++i) {
        const QString line =
            QStringLiteral("line %1: make -j2 all — 词语 ok\n").arg(i, 6, 10, QLatin1Char('0'));
        scrollback += line;
        bytes += line.toUtf8().size();
    }
    const QString kept = scrollback.left(5000);
    const QString beyond = QStringLiteral("line 000300:");
    ASSERT_FALSE(kept.contains(beyond));
    ASSERT_TRUE(scrollback.contains(beyond));
    terminal.setText(scrollback);
    cloud.expectTranslation(kept, 3, 0, QStringLiteral("译文"), QStringLiteral("osx"));
    cloud.expectKxSpeech(QStringLiteral("3"), {QStringLiteral("what a"), QStringLiteral("what a fine day")});

    LaterStartDefaults::write("US");
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setBool(true, QStringLiteral("transformWordSwitchOn"));
    d.setObject(QStringLiteral("en_us"), QStringLiteral("k_wordOriginalTranslationValue"));
    d.setObject(QStringLiteral("0"), QStringLiteral("k_wordTargetTranslationValue"));
    d.setObject(QStringLiteral("en_us"), QStringLiteral("dictationValue"));
    d.setObject(QStringLiteral("English(US)"), QStringLiteral("dictationString"));
    d.setObject(QStringLiteral("0"), QStringLiteral("translationTargetValue"));
    d.setObject(QString::fromLatin1(CloudStandIns::serialNumber), QStringLiteral("MouseSerialNumber"));
    ASSERT_NO_FATAL_FAILURE(startApp(
        "US", QStringLiteral(
                  "vexo.run.debug=true\nvexo.app.info=true\nvexo.word.debug=true\nvexo.mouse.debug=true")));
    target.focus();

    const QPoint from(1180, 650), to(1250, 660);
    ASSERT_NO_FATAL_FAILURE(dragLeft(app, keys, terminal, from, to));
    ASSERT_TRUE(waitUntil([&] { return mappedWindows().contains(QRect(to, QSize(40, 40))); }, 10000))
        << "no icon";

    // The pointer enters the icon before the press, in the order the server tells; the
    // key goes down once the panel has taken the text.
    const int before = int(app.lines().size());
    keys.movePointer(to.x() + 20, to.y() + 20);
    keys.pressButton(1);
    keys.releaseButton(1);
    ASSERT_TRUE(app.waitForLine(
        [](const QString& l) { return l.startsWith(QStringLiteral("vexo.word: 粘贴的文字：")); }, 20000,
        before))
        << "the panel did not take the selection";
    ASSERT_EQ(holdWhileSpeaking(FeatureKeyPress::kDictationKey), QString());
    EXPECT_TRUE(waitUntil([&] { return !target.received().isEmpty(); }, 20000)) << "nothing was typed";
    EXPECT_EQ(target.received(), QStringList{QStringLiteral("what a fine day")});
    EXPECT_EQ(cloud.recordingsReceived(), 1);

    // The panel's trace line runs over the lines of the text it shows.
    const QString panel = QStringLiteral("vexo.word: panel: ") + kept + QStringLiteral(" | 译文\n");
    EXPECT_TRUE(waitUntil([&] { return app.output().contains(panel); }, 20000))
        << "the panel did not show the beginning and its translation";
    EXPECT_EQ(cloud.translation.requests().size(), 1);
    for (const QString& entry : app.logEntries())
        EXPECT_FALSE(entry.contains(beyond)) << "the in-app log holds more of the selection";
    EXPECT_FALSE(app.output().contains(beyond));
}

} // namespace
