// Texts inserted one after another reach another X client in order, through the
// CLIPBOARD selection and the paste keystroke posted with XTest, even when the target is
// slow; terminal emulators get theirs, and any keyboard layout and lock state will do.
#include "platform/TextInserter.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/XTestKeySynthesizer.h"

#include "support/KeyboardLayout.h"
#include "support/Wait.h"
#include "support/X11PasteTarget.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

TEST(TextInsertion, ConsecutiveInsertionsArriveInOrderAtASlowTarget)
{
    struct Case
    {
        int fetchDelayMs;
        QStringList texts;
    };
    const Case cases[] = {
        {0, {QStringLiteral("今天天气很好"), QStringLiteral(" Hello world ")}},
        // Slower than no waiting could survive: each text is held until its fetch.
        {250, {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third; $(x) & \"q\"")}},
    };
    for (const Case& c : cases) {
        X11PasteTarget target(c.fetchDelayMs);
        ASSERT_TRUE(target.isValid());
        X11Clipboard clipboard;
        XTestKeySynthesizer keys;
        TextInserter inserter(clipboard, keys);
        // Far beyond the test's wait: only the fetch itself can release the next text.
        inserter.setFetchTimeout(60000);
        QSignalSpy fetched(&clipboard, &Clipboard::textFetched);
        for (const QString& t : c.texts)
            inserter.insertText(t);
        ASSERT_TRUE(waitUntil([&] { return target.received().size() >= c.texts.size(); }, 20000))
            << "received " << target.received().join(u'|').toStdString();
        EXPECT_EQ(target.received(), c.texts);
        EXPECT_EQ(target.pastes(), c.texts.size());
        EXPECT_GE(fetched.count(), c.texts.size());
        EXPECT_EQ(clipboard.text(), c.texts.last());
        ASSERT_TRUE(waitUntil([&] { return inserter.isIdle(); }));
    }
}

namespace {

// Inserts `text` into the focused window through the X11 clipboard and XTest, as the
// application does.
struct Insertion
{
    X11Clipboard clipboard;
    XTestKeySynthesizer keys;
    TextInserter inserter{clipboard, keys};
};

// The mapped top-level window whose WM_CLASS instance is `instance`; 0 when none is.
xcb_window_t topLevelOf(const QByteArray& instance)
{
    X11Connection x;
    xcb_connection_t* c = x.get();
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        const bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attrs);
        auto* cls = xcb_get_property_reply(
            c, xcb_get_property(c, 0, kids[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
        if (viewable && cls &&
            QByteArray(static_cast<const char*>(xcb_get_property_value(cls)),
                       xcb_get_property_value_length(cls))
                .startsWith(instance + '\0'))
            found = kids[i];
        std::free(cls);
    }
    std::free(tree);
    return found;
}

bool anyKeyCarries(xcb_keysym_t keysym)
{
    X11Connection x;
    for (xcb_keysym_t s : x.keyboardMapping().syms) {
        if (s == keysym)
            return true;
    }
    return false;
}

} // namespace

TEST(TextInsertion, TerminalEmulatorsGetControlShiftVOtherWindowsControlV)
{
    using Paste = X11PasteTarget::Paste;
    using Focus = X11PasteTarget::Focus;
    struct Case
    {
        QByteArray instance;
        QByteArray className;
        Paste paste;
        Focus focus;
    };
    const Case cases[] = {
        {"gnome-terminal-server", "Gnome-terminal", Paste::ControlShiftV, Focus::Client},
        {"lxterminal", "Lxterminal", Paste::ControlShiftV, Focus::Client},
        // The focus on a child of the client, or on a frame around it.
        {"kitty", "kitty", Paste::ControlShiftV, Focus::Child},
        {"Alacritty", "Alacritty", Paste::ControlShiftV, Focus::Frame},
        {"konsole", "konsole", Paste::ControlShiftV, Focus::Frame},
        // Matched on either part, whatever its case.
        {"xfce4-terminal", "Xfce4-terminal", Paste::ControlShiftV, Focus::Client},
        {"main", "ORG.WEZFURLONG.WEZTERM", Paste::ControlShiftV, Focus::Client},
        // Everything else keeps Control-V, terminals that paste by no key among them.
        {"xterm", "XTerm", Paste::ControlV, Focus::Client},
        {"urxvt", "URxvt", Paste::ControlV, Focus::Child},
        {"gedit", "Gedit", Paste::ControlV, Focus::Child},
        {"Navigator", "firefox", Paste::ControlV, Focus::Frame},
        {"", "", Paste::ControlV, Focus::Client},
        {"terminal-notes", "Notes", Paste::ControlV, Focus::Client},
    };
    for (const Case& c : cases) {
        const std::string name = (c.instance + '/' + c.className).toStdString();
        X11PasteTarget target(c.instance, c.className, c.paste, c.focus);
        ASSERT_TRUE(target.isValid()) << name;
        Insertion insertion;
        const QString text = QStringLiteral("ls -l | grep 文字");
        insertion.inserter.insertText(text);
        EXPECT_TRUE(waitUntil([&] { return !target.received().isEmpty(); })) << name;
        EXPECT_EQ(target.received(), QStringList{text}) << name;
        EXPECT_EQ(target.pastes(), 1) << name;
        EXPECT_EQ(target.strayKeys(), QStringList()) << name;
        EXPECT_EQ(insertion.clipboard.text(), text) << name;
        ASSERT_TRUE(waitUntil([&] { return insertion.inserter.isIdle(); })) << name;
    }
}

TEST(TextInsertion, TheProgramInATerminalEmulatorReceivesTheTextAndNoControlByte)
{
    const QString lxterminal = QStandardPaths::findExecutable(QStringLiteral("lxterminal"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    ASSERT_FALSE(lxterminal.isEmpty()) << "lxterminal is not installed (scripts/deps --test)";
    ASSERT_FALSE(python.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString received = dir.filePath(QStringLiteral("received"));
    const QString ready = dir.filePath(QStringLiteral("ready"));
    const QString script = dir.filePath(QStringLiteral("record.py"));
    {
        // Writes every byte the terminal hands it, unprocessed (raw mode), to a file.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("import os, sys, tty\n"
                "tty.setraw(0)\n"
                "out = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_APPEND)\n"
                "open(sys.argv[2], 'w').close()\n"
                "while True:\n"
                "    data = os.read(0, 4096)\n"
                "    if not data:\n"
                "        break\n"
                "    os.write(out, data)\n");
    }
    QProcess terminal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    terminal.start(lxterminal, {QStringLiteral("--no-remote"), QStringLiteral("-e"),
                                QStringLiteral("%1 %2 %3 %4").arg(python, script, received, ready)});
    ASSERT_TRUE(terminal.waitForStarted());
    xcb_window_t window = 0;
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(ready) && (window = topLevelOf("lxterminal")) != 0; }, 60000))
        << "lxterminal did not come up";
    {
        X11Connection x;
        xcb_set_input_focus(x.get(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    }

    Insertion insertion;
    const QString text = QStringLiteral("echo 'héllo' 世界");
    insertion.inserter.insertText(text);
    const QByteArray expected = text.toUtf8();
    auto got = [&] {
        QFile f(received);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_TRUE(waitUntil([&] { return got().size() >= expected.size(); }, 30000)) << got().toStdString();
    EXPECT_EQ(got(), expected);
    EXPECT_FALSE(got().contains('\x16'));

    terminal.terminate();
    if (!terminal.waitForFinished(5000)) {
        terminal.kill();
        terminal.waitForFinished(5000);
    }
}

TEST(TextInsertion, ArrivesOnceWhateverTheLayoutsAndLocks)
{
    struct Case
    {
        QString layouts;
        QString variant;
        int group;
        quint8 locks;
    };
    const Case cases[] = {
        {QStringLiteral("ru,us"), {}, 0, 0},
        {QStringLiteral("ru,us"), {}, 1, 0},
        {QStringLiteral("us,ru"), {}, 1, 0},
        {QStringLiteral("de"), {}, 0, 0},
        {QStringLiteral("fr"), {}, 0, 0},
        {QStringLiteral("us"), QStringLiteral("dvorak"), 0, 0},
        {QStringLiteral("us"), {}, 0, XCB_MOD_MASK_LOCK},
        {QStringLiteral("us"), {}, 0, XCB_MOD_MASK_2}, // Num Lock
        {QStringLiteral("ru,us"), {}, 0, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2},
        // No key carries "v": a spare key code does for the chord.
        {QStringLiteral("ru"), {}, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string name = QStringLiteral("%1(%2) group %3 locks %4")
                                     .arg(c.layouts, c.variant)
                                     .arg(c.group)
                                     .arg(c.locks)
                                     .toStdString();
        ASSERT_TRUE(KeyboardLayout::set(c.layouts, c.variant)) << name;
        ASSERT_TRUE(KeyboardLayout::lockGroup(c.group)) << name;
        ASSERT_TRUE(KeyboardLayout::lockMods(c.locks)) << name;
        const KeyboardLayout::State before = KeyboardLayout::state();
        ASSERT_EQ(before.group, c.group) << name;
        const bool carried = anyKeyCarries('v');
        {
            X11PasteTarget target;
            ASSERT_TRUE(target.isValid()) << name;
            Insertion insertion;
            const QString text = QStringLiteral("Привет, world");
            insertion.inserter.insertText(text);
            EXPECT_TRUE(waitUntil([&] { return !target.received().isEmpty(); })) << name;
            EXPECT_EQ(target.received(), QStringList{text}) << name;
            EXPECT_EQ(target.pastes(), 1) << name;
            EXPECT_EQ(target.strayKeys(), QStringList()) << name;
            EXPECT_TRUE(KeyboardLayout::state() == before) << name;
            // A spare key code goes back to carrying nothing after the chord.
            if (!carried) {
                EXPECT_TRUE(waitUntil([] { return !anyKeyCarries('v'); })) << name;
            }
        }
    }
    ASSERT_TRUE(KeyboardLayout::lockMods(0));
    ASSERT_TRUE(KeyboardLayout::set(QStringLiteral("us")));
}
