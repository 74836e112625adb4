// Texts inserted one after another reach another X client in order, through the
// CLIPBOARD selection and the paste keystroke posted with XTest, even when the target is
// slow; terminal emulators get theirs, and any keyboard layout and lock state will do.
#include "platform/TextInserter.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/XTestKeySynthesizer.h"

#include "support/KeyboardLayout.h"
#include "support/RealApplication.h"
#include "support/Wait.h"
#include "support/X11PasteTarget.h"

#include <QSignalSpy>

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
    // In a UTF-8 locale of its own, whatever the locale of this process is: outside one the
    // terminal pastes nothing.
    RealApplication terminal(RealApplication::Kind::Lxterminal);
    const QString problem = terminal.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();

    Insertion insertion;
    const QString text = QStringLiteral("echo 'héllo' 世界");
    insertion.inserter.insertText(text);
    const QByteArray expected = text.toUtf8();
    EXPECT_TRUE(waitUntil([&] { return terminal.received().size() >= expected.size(); }, 30000))
        << terminal.received().toStdString();
    EXPECT_EQ(terminal.received(), expected);
    EXPECT_FALSE(terminal.received().contains('\x16'));
    EXPECT_TRUE(terminal.stop()) << terminal.output().toStdString();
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
