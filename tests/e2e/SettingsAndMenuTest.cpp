// The status item's menu and the main window's settings, end to end: the built
// application in the suite's XEmbed tray on the private X server, clicked through
// XTest as a user would, its help page served by a loopback HTTPS stand-in.
#include "platform/foundation/UserDefaults.h"
#include "settings/RQLanguagePairDefaults.h"
#include "support/AppProcess.h"
#include "support/HelpPageStandIn.h"
#include "support/LaterStartDefaults.h"
#include "support/StoredDefaults.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"
#include "support/VisibleWindows.h"
#include "support/Wait.h"
#include "support/X11InputFocus.h"
#include "support/XEmbedTrayHost.h"
#include "support/XTestKeyboard.h"
#include "support/XTestPointer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QRect rectFrom(const QRegularExpressionMatch& m, int first)
{
    return QRect(m.captured(first).toInt(), m.captured(first + 1).toInt(), m.captured(first + 2).toInt(),
                 m.captured(first + 3).toInt());
}

class SettingsAndMenu : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The help page's engine: its sandbox refuses root (CI) and Xvfb has no GPU.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    void SetUp() override
    {
        ASSERT_TRUE(pointer.isValid());
        ASSERT_TRUE(tray.start());
        ASSERT_TRUE(help.start());
        TestServiceSettings::write({{QStringLiteral("product/product_page_host"), help.hostSetting()}});
        // A later start in English, outside China.
        LaterStartDefaults::write("US");
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(QStringLiteral("en"), QStringLiteral("LocalLanguageKey"));
        d.setBool(false, QStringLiteral("updateSwitchOn"));
        ASSERT_TRUE(d.synchronize());
    }

    void TearDown() override
    {
        EXPECT_TRUE(help.violations().isEmpty()) << help.violations().join(u'\n').toStdString();
        if (HasFailure())
            std::fprintf(stderr, "---- application stderr ----\n%s\n", qPrintable(app.output()));
        app.stop();
    }

    void launch()
    {
        from = int(app.lines().size());
        ASSERT_TRUE(app.start(QStringLiteral("vexo.*.info=true\nvexo.startup.debug=true")));
        ASSERT_TRUE(
            waitUntil([&] { return !VisibleWindows::named(QStringLiteral("Vexo Mouse")).isEmpty(); }, 30000));
        ASSERT_TRUE(waitUntil(
            [&] {
                const QList<XEmbedTrayHost::Icon> icons = tray.icons();
                return !icons.isEmpty() && icons.last().isMapped;
            },
            30000));
        ASSERT_TRUE(app.waitForLine(
            [](const QString& l) {
                return l.startsWith("vexo.main: page shown") || l.startsWith("vexo.main: tabs:");
            },
            20000, from));
    }

    // The last line of a category's messages that matches, from line `from` on.
    QRegularExpressionMatch lastMatch(const QString& pattern)
    {
        const QRegularExpression re(pattern);
        const QStringList lines = app.lines();
        for (qsizetype i = lines.size() - 1; i >= from; --i) {
            QRegularExpressionMatch m = re.match(lines.at(i));
            if (m.hasMatch())
                return m;
        }
        return {};
    }

    // Waits for a new line matching `pattern` after the current end of the output.
    QRegularExpressionMatch expectLine(const QString& pattern, int timeoutMs = 20000)
    {
        const QRegularExpression re(pattern);
        const int start = int(app.lines().size());
        QRegularExpressionMatch found;
        app.waitForLine(
            [&](const QString& line) {
                found = re.match(line);
                return found.hasMatch();
            },
            timeoutMs, start);
        return found;
    }

    QRect mainWindow()
    {
        const QStringList ids = VisibleWindows::named(QStringLiteral("Vexo Mouse"));
        return ids.isEmpty() ? QRect() : pointer.windowRect(ids.first().toUInt());
    }

    // Opens the menu from the tray icon and answers where it is.
    QRect openMenu()
    {
        const QRect icon = pointer.windowRect(tray.icons().last().window);
        const int start = int(app.lines().size());
        pointer.click(icon.center());
        QRegularExpressionMatch m;
        app.waitForLine(
            [&](const QString& line) {
                m = QRegularExpression(
                        QStringLiteral(R"(^vexo\.menu: menu shown at (-?\d+),(-?\d+) (\d+)x(\d+))"))
                        .match(line);
                return m.hasMatch();
            },
            20000, start);
        return shown(m);
    }

    // The rectangle of the window that the matched log line says was shown, once that
    // window is there on the screen (a click before would reach the window below);
    // empty when there is no such line or window.
    QRect shown(const QRegularExpressionMatch& m) const
    {
        if (!m.hasMatch())
            return {};
        const QRect frame = rectFrom(m, 1);
        return pointer.waitForWindowAt(app.pid(), frame, 20000) ? frame : QRect();
    }

    void chooseRow(int row)
    {
        const QRect menu = openMenu();
        ASSERT_FALSE(menu.isEmpty()) << "the menu did not open";
        const int start = int(app.lines().size());
        pointer.click(QPoint(menu.x() + menu.width() / 2, menu.y() + 1 + row * 40 + 20));
        ASSERT_TRUE(app.waitForLine(
            [row](const QString& l) { return l == QStringLiteral("vexo.menu: -------%1").arg(row); }, 20000,
            start));
        ASSERT_TRUE(app.waitForLine(
            [](const QString& l) { return l == QLatin1String("vexo.menu: menu closed"); }, 20000, start));
    }

    // Clicks a point of the main window (its own coordinates).
    void clickInWindow(const QPoint& at)
    {
        QRect window;
        ASSERT_TRUE(waitUntil([&] { return !(window = mainWindow()).isEmpty(); }, 10000))
            << "the main window is not on screen";
        pointer.click(window.topLeft() + at);
    }

    // Clicks the title-bar button at `x` and answers the popover it opened.
    QRect openTitlePopover(int x, const char* name)
    {
        const int start = int(app.lines().size());
        clickInWindow(QPoint(x + 16, 26));
        QRegularExpressionMatch m;
        const QRegularExpression re(
            QStringLiteral(R"(^vexo\.main: popover %1 shown at (-?\d+),(-?\d+) (\d+)x(\d+))")
                .arg(QLatin1String(name)));
        app.waitForLine(
            [&](const QString& line) {
                m = re.match(line);
                return m.hasMatch();
            },
            20000, start);
        return shown(m);
    }

    QVariant stored(const char* key) const { return StoredDefaults::value(home, QString::fromLatin1(key)); }

    // Picks the background of tag 3 in the title-colour popover; the application says so.
    void chooseBackground3()
    {
        const QRect popover = openTitlePopover(728, "RQTitleColorSettingViewController");
        ASSERT_FALSE(popover.isEmpty());
        const int start = int(app.lines().size());
        pointer.click(popover.topLeft() + QPoint(158 + 33, 10 + 23));
        ASSERT_TRUE(app.waitForLine(
            [](const QString& l) { return l == QLatin1String("vexo.main: background bgImage-3"); }, 20000,
            start));
    }

    // Quits through the menu: the application ends with status 0.
    void quit()
    {
        ASSERT_NO_FATAL_FAILURE(chooseRow(4));
        ASSERT_TRUE(waitUntil([&] { return !app.isRunning(); }, 20000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
    }

    // The entries of the in-app log that the notice of a settings file that cannot be
    // written leaves, one for each notice.
    QStringList unwritableNotices() const
    {
        return app.logEntries().filter(QStringLiteral("settings cannot be written to "));
    }

    TestHome home;
    XTestPointer pointer;
    XEmbedTrayHost tray;
    HelpPageStandIn help;
    AppProcess app{home};
    int from = 0;
};

} // namespace

TEST_F(SettingsAndMenu, TheMenuOpensItsWindowsAndPages)
{
    launch();
    // The tray icon opens the menu; a click outside closes it.
    const QRect menu = openMenu();
    ASSERT_FALSE(menu.isEmpty());
    int start = int(app.lines().size());
    pointer.click(QPoint(700, 850));
    ASSERT_TRUE(app.waitForLine([](const QString& l) { return l == QLatin1String("vexo.menu: menu closed"); },
                                20000, start));

    // Row 0 twice: one about window.
    chooseRow(0);
    ASSERT_TRUE(waitUntil(
        [] { return VisibleWindows::named(QStringLiteral("Vexo Voice Mouse")).size() == 1; }, 20000));
    chooseRow(0);
    spinFor(500);
    EXPECT_TRUE(waitUntil(
        [] { return VisibleWindows::named(QStringLiteral("Vexo Voice Mouse")).size() == 1; }, 20000));
    EXPECT_EQ(VisibleWindows::named(QStringLiteral("Vexo Voice Mouse")).size(), 1);

    // Row 1 with the main window closed: it comes back on the language page.
    const QStringList windows = VisibleWindows::named(QStringLiteral("Vexo Mouse"));
    ASSERT_EQ(windows.size(), 1);
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), windows.first()});
    ASSERT_TRUE(
        waitUntil([] { return VisibleWindows::named(QStringLiteral("Vexo Mouse")).isEmpty(); }, 10000));
    start = int(app.lines().size());
    chooseRow(1);
    EXPECT_TRUE(
        waitUntil([] { return VisibleWindows::named(QStringLiteral("Vexo Mouse")).size() == 1; }, 20000));
    EXPECT_TRUE(app.waitForLine(
        [](const QString& l) {
            return l == QLatin1String("vexo.main: page shown: RQVexoLanguageSettingView");
        },
        20000, start));

    // Row 2: the version window.
    chooseRow(2);
    EXPECT_TRUE(waitUntil([] { return VisibleWindows::named(QStringLiteral("Current version")).size() == 1; },
                          20000));

    // Row 3: the help page from the stand-in, one request and one web view, whatever
    // happens to the window afterwards.
    help.expectPage("/product_eng.html");
    start = int(app.lines().size());
    chooseRow(3);
    ASSERT_TRUE(app.waitForLine(
        [](const QString& l) { return l == QLatin1String("vexo.main: page shown: RQVexoHelpView"); }, 20000,
        start));
    ASSERT_TRUE(waitUntil([&] { return help.requestsFor("/product_eng.html") == 1; }, 60000));
    const QStringList ids = VisibleWindows::named(QStringLiteral("Vexo Mouse"));
    for (const char* size : {"500 400", "1000 700", "860 600"}) {
        const QStringList wh = QString::fromLatin1(size).split(u' ');
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowsize"), ids.value(0), wh.at(0), wh.at(1)});
        spinFor(200);
    }
    clickInWindow(QPoint(655, 94)); // the other-settings tab
    chooseRow(3);
    spinFor(1000);
    EXPECT_EQ(help.requests().size(), 1);
    EXPECT_EQ(app.lines().filter(QRegularExpression(QStringLiteral("^vexo\\.web: help page "))).size(), 1);
}

TEST_F(SettingsAndMenu, TabsPopoversAndQuit)
{
    launch();
    const struct
    {
        int x;
        const char* page;
    } tabs[] = {{655, "XFVexoOtherSetting"},
                {505, "RQVexoActionSettingView"},
                {205, "RQAIAdaptView"},
                {355, "RQVexoLanguageSettingView"}};
    for (const auto& tab : tabs) {
        const int start = int(app.lines().size());
        clickInWindow(QPoint(tab.x, 94));
        EXPECT_TRUE(app.waitForLine(
            [&](const QString& l) {
                return l == QStringLiteral("vexo.main: page shown: %1").arg(QLatin1String(tab.page));
            },
            20000, start))
            << tab.page;
    }

    // "ja" in the interface-language popover.
    QRect popover = openTitlePopover(808, "RQLanguageSettingsViewController");
    ASSERT_FALSE(popover.isEmpty());
    int start = int(app.lines().size());
    pointer.click(QPoint(popover.x() + 60, popover.y() + 3 * 30 + 15));
    ASSERT_TRUE(app.waitForLine(
        [](const QString& l) {
            return l.startsWith(QStringLiteral("vexo.main: tabs: アプリ対応 | 言語設定"));
        },
        20000, start));
    EXPECT_TRUE(app.waitForLine(
        [](const QString& l) {
            return l.startsWith(QStringLiteral("vexo.menu: menu rows: Vexo Mouse について"));
        },
        20000, start));
    {
        EXPECT_EQ(stored("LocalLanguageKey").toString(), QStringLiteral("ja"));
        // The pairs are reset once the change has been announced.
        EXPECT_TRUE(waitUntil([&] { return stored("wordTargetTranslationString").isValid(); }, 10000));
        const RQLanguagePairRow ja =
            RQLanguagePairDefaults::interfaceLanguageResetRow(false, QStringLiteral("ja"));
        EXPECT_EQ(stored("dictationValue").toString(), ja.dictation.value);
        EXPECT_EQ(stored("dictationString").toString(), ja.dictation.display);
        EXPECT_EQ(stored("translationTargetValue").toString(), ja.translationTarget.value);
        EXPECT_EQ(stored("wordTargetTranslationString").toString(), ja.wordTarget.display);
    }

    // Tag 3 in the title-colour popover.
    popover = openTitlePopover(728, "RQTitleColorSettingViewController");
    ASSERT_FALSE(popover.isEmpty());
    start = int(app.lines().size());
    pointer.click(popover.topLeft() + QPoint(158 + 33, 10 + 23));
    ASSERT_TRUE(app.waitForLine(
        [](const QString& l) { return l == QLatin1String("vexo.main: background bgImage-3"); }, 20000,
        start));
    EXPECT_TRUE(waitUntil([&] { return stored("ColorSettingBg").isValid(); }, 10000));
    EXPECT_EQ(stored("ColorSettingBg").toString(), QStringLiteral("bgImage-3"));

    // A search engine chosen on the other-settings page, then quit: exit status 0 and the
    // choice in defaults.conf.
    clickInWindow(QPoint(655, 94));
    start = int(app.lines().size());
    clickInWindow(QPoint(40 + 576 + 90, 136 + 62 + 3 * 80 + 23 + 17));
    ASSERT_TRUE(app.waitForLine([](const QString& l) { return l == QLatin1String("vexo.settings: ----3"); },
                                20000, start));
    QRegularExpressionMatch m;
    app.waitForLine(
        [&](const QString& line) {
            m = QRegularExpression(
                    QStringLiteral(
                        R"(^vexo\.main: popover RQSelectedTitleManagerViewController shown at (-?\d+),(-?\d+) (\d+)x(\d+))"))
                    .match(line);
            return m.hasMatch();
        },
        20000, start);
    const QRect picker = shown(m);
    ASSERT_FALSE(picker.isEmpty()) << "the picker is not on the screen";
    pointer.click(QPoint(picker.x() + 40, picker.y() + 32 + 16));
    chooseRow(4);
    ASSERT_TRUE(waitUntil([&] { return !app.isRunning(); }, 20000));
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(stored("K_searchEngineString").toString(), QStringLiteral("Google"));

    // After a restart the background is still the chosen one.
    launch();
    EXPECT_TRUE(lastMatch(QStringLiteral("^vexo\\.main: background bgImage-3$")).hasMatch());
}

// A settings file that the start could not read is taken for absent, as on a first start,
// and a notice says that it cannot be written and what to mend. Mended while the
// application runs, it is still not written, by a change or by the quit: what the start
// did not read stays as the user left it, and the change holds until the quit. Root may
// read any file: the application runs without the capabilities that let it.
TEST_F(SettingsAndMenu, ASettingsFileTheStartCouldNotReadIsLeftAsItWas)
{
    const QString path = home.config() + QStringLiteral("/vexo-mouse/defaults.conf");
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray mine = contentsOf(path);
    ASSERT_TRUE(mine.contains("k_firstUse=")) << mine.toStdString();
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    const struct
    {
        const char* name;
        QString closed;           // what is closed at the start
        std::optional<uint> mode; // its mode then
        bool ofAnotherUser;       // given to "nobody" then (only root can)
        const char* why;          // as the notice's log entry says
    } cases[] = {
        {"a file of mode 0000", path, 0000, false, "this user may not read and write it"},
        {"a file of another user", path, std::nullopt, true, "this user may not read and write it"},
        {"a folder of another user that it may not look into", folder, 0700, true,
         "this user may not make files in its folder"},
    };
    const auto entries = [&] {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    };
    app.setBoundByFileModes(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ofAnotherUser && !root)
            continue;
        const QStringList before = entries();
        const QByteArray closed = QFile::encodeName(c.closed);
        struct stat own;
        ASSERT_EQ(::stat(closed.constData(), &own), 0);
        if (c.ofAnotherUser) {
            ASSERT_EQ(::chown(closed.constData(), kNobody, kNobody), 0);
        }
        if (c.mode) {
            ASSERT_EQ(::chmod(closed.constData(), *c.mode), 0);
        }

        // Each start begins a log of its own.
        launch();
        ASSERT_TRUE(waitUntil([&] { return !unwritableNotices().isEmpty(); }, 20000))
            << app.logEntries().join(u'\n').toStdString();
        EXPECT_TRUE(
            unwritableNotices().constFirst().contains(path + QStringLiteral(": ") + QLatin1String(c.why)))
            << unwritableNotices().constFirst().toStdString();

        // The user mends it as the notice says, while the application runs.
        ASSERT_EQ(::chown(closed.constData(), own.st_uid, own.st_gid), 0);
        ASSERT_EQ(::chmod(closed.constData(), own.st_mode & 07777), 0);
        ASSERT_NO_FATAL_FAILURE(chooseBackground3());
        ASSERT_NO_FATAL_FAILURE(quit());

        EXPECT_EQ(contentsOf(path), mine);
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(unwritableNotices().size(), 1) << unwritableNotices().join(u'\n').toStdString();
    }
}

// A first start whose settings folder cannot be made (its folder above may not be
// written): the first-run values are not written, and one notice says so. Once the
// folder may be written, the next change stores every setting, in a file of mode 0600,
// and no other notice follows.
TEST_F(SettingsAndMenu, AWriteAfterOneThatFailedStoresThePrivateFile)
{
    const QString path = home.config() + QStringLiteral("/vexo-mouse/defaults.conf");
    ASSERT_TRUE(QDir(QFileInfo(path).absolutePath()).removeRecursively());
    const QByteArray above = QFile::encodeName(home.config());
    ASSERT_EQ(::chmod(above.constData(), 0500), 0);
    // The files a user makes are open to others to read unless made private.
    const mode_t mask = ::umask(022);
    app.setBoundByFileModes(true);
    launch();
    ::umask(mask);
    ASSERT_TRUE(waitUntil([&] { return unwritableNotices().size() == 1; }, 20000))
        << app.logEntries().join(u'\n').toStdString();
    EXPECT_TRUE(unwritableNotices().constFirst().contains(
        path + QStringLiteral(": this user may not make files in its folder")))
        << unwritableNotices().constFirst().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));

    ASSERT_EQ(::chmod(above.constData(), 0700), 0);
    ASSERT_NO_FATAL_FAILURE(chooseBackground3());
    ASSERT_TRUE(waitUntil([&] { return contentsOf(path).contains("\nColorSettingBg=bgImage-3\n"); }, 20000))
        << contentsOf(path).toStdString();
    // The first-run values went with it.
    EXPECT_TRUE(contentsOf(path).contains("\nk_firstUse=")) << contentsOf(path).toStdString();
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_NO_FATAL_FAILURE(quit());
    EXPECT_EQ(unwritableNotices().size(), 1) << unwritableNotices().join(u'\n').toStdString();
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// The menu opened from the tray icon and worked with the keys alone: it opens with no
// row current, so the first Down goes to the first row (About), and Down three times and
// Return choose Version at every opening, also after a restart: the application goes on
// running.
TEST_F(SettingsAndMenu, TheMenuOpensWithNoRowCurrentAndTheSameKeysChooseTheSameRow)
{
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.isValid());
    X11InputFocus focus;
    ASSERT_TRUE(focus.isValid());
    // Opens the menu, waits until it has the keyboard, presses Down `downs` times and
    // Return; the row the menu says it ran.
    const auto chooseWithKeys = [&](int downs) -> int {
        const QRect menu = openMenu();
        if (menu.isEmpty())
            return -2;
        // Keys reach the menu's popup whichever window of the application X gives
        // them to; the pointer rests on its bottom edge, off its rows, for an X server
        // whose focus follows the pointer.
        pointer.moveTo(QPoint(menu.center().x(), menu.bottom()));
        const int start = int(app.lines().size());
        for (int i = 0; i < downs; ++i)
            keyboard.tapKeysym(XK_Down);
        keyboard.tapKeysym(XK_Return);
        const QRegularExpressionMatch ran = expectLine(QStringLiteral(R"(^vexo\.menu: -------(\d+)$)"));
        app.waitForLine([](const QString& l) { return l == QLatin1String("vexo.menu: menu closed"); }, 20000,
                        start);
        return ran.hasMatch() ? ran.captured(1).toInt() : -1;
    };
    const auto closeWithEscape = [&](const char* title) {
        ASSERT_TRUE(waitUntil([&] { return VisibleWindows::named(QLatin1String(title)).size() == 1; }, 20000))
            << title;
        ASSERT_TRUE(waitUntil([&] {
            const QStringList ids = VisibleWindows::named(QLatin1String(title));
            return !ids.isEmpty() && focus.client() == ids.first().toUInt();
        })) << title
            << " has no keyboard";
        keyboard.tapKeysym(XK_Escape);
        ASSERT_TRUE(waitUntil([&] { return VisibleWindows::named(QLatin1String(title)).isEmpty(); }, 20000))
            << title;
    };

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start ? "after a restart" : "first start");
        launch();
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(chooseWithKeys(1), 0) << "the first Down is not on the first row";
        closeWithEscape("Vexo Voice Mouse");
        for (int opening = 0; opening < 2; ++opening) {
            EXPECT_EQ(chooseWithKeys(3), 2) << "opening " << opening;
            closeWithEscape("Current version");
            ASSERT_FALSE(HasFailure());
        }
        EXPECT_TRUE(app.isRunning());
        app.stop();
    }
}
