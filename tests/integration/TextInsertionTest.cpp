// Texts inserted one after another reach another X client in order, through the
// CLIPBOARD selection and the paste keystroke posted with XTest, whichever way and however
// late the target asks for them (Firefox, a Tk program, Wine's notepad on a machine with
// every core busy among them) and in whichever of its windows; terminal emulators, their
// dialogs and Emacs get their keystrokes, any keyboard layout, layout option, lock and
// latch state (StickyKeys among them) and any keymap will do and is left as it was, and
// keys the user holds are waited for. A paste holds up no other client, even while stderr
// blocks, and the floating windows of a run leave the focus where it was under a window
// manager that focuses what it manages.
#include "platform/TextInserter.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/XTestKeySynthesizer.h"
#include "ui/windows/WindowLevel.h"

#include "doubles/TimedKeySynthesizer.h"

#include "support/CrowdedKeymap.h"
#include "support/KeyboardLayout.h"
#include "support/LogCapture.h"
#include "support/RealApplication.h"
#include "support/Wait.h"
#include "support/WindowManagerRig.h"
#include "support/X11ClipboardManager.h"
#include "support/X11PasteTarget.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QRect>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

// Texts in failure messages as they read.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.width() << 'x' << r.height() << '+' << r.x() << '+' << r.y();
}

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
        EXPECT_EQ(clipboard.text(), c.texts.last());
        ASSERT_TRUE(waitUntil([&] { return inserter.isIdle(); }));
        EXPECT_EQ(fetched.count(), c.texts.size());
    }
}

namespace {

// Inserts `text` into the focused window through the X11 clipboard and XTest, as the
// application does; keys.afterPaste runs once each paste keystroke is out.
struct Insertion
{
    X11Clipboard clipboard;
    TimedKeySynthesizer keys{std::make_unique<XTestKeySynthesizer>()};
    TextInserter inserter{clipboard, keys};
};

bool anyKeyCarries(xcb_keysym_t keysym)
{
    return !KeyboardLayout::keycodesCarrying(keysym).isEmpty();
}

// Waits until the target has every text and nothing more is under way: each text once, in
// order, with one paste each, none of them dead, and no stray key.
void expectEachTextOnce(X11PasteTarget& target, const Insertion& insertion, const QStringList& texts,
                        const std::string& name)
{
    ASSERT_TRUE(waitUntil([&] {
        return target.received().size() >= texts.size() && insertion.inserter.isIdle();
    })) << name
        << ": received " << target.received().join(u'|').toStdString();
    EXPECT_EQ(target.received(), texts) << name;
    EXPECT_EQ(target.pastes(), texts.size()) << name;
    EXPECT_EQ(target.deadPastes(), 0) << name;
    EXPECT_EQ(target.strayKeys(), QStringList()) << name;
}

} // namespace

TEST(TextInsertion, TerminalWindowsGetControlShiftVTheirDialogsControlVEmacsControlY)
{
    using Paste = X11PasteTarget::Paste;
    using Focus = X11PasteTarget::Focus;
    using Dialog = X11PasteTarget::Dialog;
    struct Case
    {
        QByteArray instance;
        QByteArray className;
        Paste paste;
        Focus focus = Focus::Client;
        Dialog dialog = Dialog::None;
        bool utf8Class = false;
    };
    const Case cases[] = {
        {"gnome-terminal-server", "Gnome-terminal", Paste::ControlShiftV},
        {"lxterminal", "Lxterminal", Paste::ControlShiftV},
        // The focus on a child of the client, or on a frame around it.
        {"kitty", "kitty", Paste::ControlShiftV, Focus::Child},
        {"Alacritty", "Alacritty", Paste::ControlShiftV, Focus::Frame},
        {"konsole", "konsole", Paste::ControlShiftV, Focus::Frame},
        // Matched on either part, whatever its case, and whatever type the class has.
        {"xfce4-terminal", "Xfce4-terminal", Paste::ControlShiftV},
        {"main", "ORG.WEZFURLONG.WEZTERM", Paste::ControlShiftV},
        {"mate-terminal", "Mate-terminal", Paste::ControlShiftV, Focus::Client, Dialog::None, true},
        {"zutty", "Zutty", Paste::ControlShiftV},
        // A terminal's dialogs (preferences, find, a tab's name) hold ordinary text fields.
        {"lxterminal", "Lxterminal", Paste::ControlV, Focus::Client, Dialog::TransientFor},
        {"gnome-terminal-server", "Gnome-terminal", Paste::ControlV, Focus::Child, Dialog::WindowType},
        {"xfce4-terminal", "Xfce4-terminal", Paste::ControlV, Focus::Frame, Dialog::TransientFor, true},
        // Emacs yanks the clipboard with Control-Y (Control-V scrolls there).
        {"emacs", "Emacs", Paste::ControlY},
        {"emacs", "Emacs", Paste::ControlY, Focus::Child, Dialog::None, true},
        // Everything else keeps Control-V, terminals that paste by no key among them.
        {"xterm", "XTerm", Paste::ControlV},
        {"xterm", "mlterm", Paste::ControlV},
        {"urxvt", "URxvt", Paste::ControlV, Focus::Child},
        {"gedit", "Gedit", Paste::ControlV, Focus::Child},
        {"gedit", "Gedit", Paste::ControlV, Focus::Client, Dialog::None, true},
        {"Navigator", "firefox", Paste::ControlV, Focus::Frame},
        {"", "", Paste::ControlV},
        {"terminal-notes", "Notes", Paste::ControlV},
    };
    for (const Case& c : cases) {
        const std::string name = QStringLiteral("%1/%2 focus %3 dialog %4%5")
                                     .arg(QString::fromLatin1(c.instance), QString::fromLatin1(c.className))
                                     .arg(int(c.focus))
                                     .arg(int(c.dialog))
                                     .arg(c.utf8Class ? QStringLiteral(" UTF8_STRING class") : QString())
                                     .toStdString();
        X11PasteTarget target(c.instance, c.className, c.paste, c.focus, c.dialog, c.utf8Class);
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

TEST(TextInsertion, EachTextIsTakenBeforeTheNextWhicheverWayAndHoweverLateTheTargetAsks)
{
    // The recognised text and its translation, back to back, as a voice translation gives them.
    const QStringList texts{QStringLiteral("今天天气很好 "), QStringLiteral("The weather is nice today")};
    struct Case
    {
        const char* name;
        X11PasteTarget::Manners manners;
        int busyMs;
        bool clipboardManager;
    };
    const Case cases[] = {
        // GNOME Terminal and MATE Terminal: the paste is enabled only once the new owner has
        // answered which types it offers.
        {"pastes only after the owner's TARGETS answer", {true, true, false, false}, 0, false},
        {"first asks for a type nobody offers, 150 ms later for the text",
         {false, false, true, false},
         0,
         false},
        // As Firefox does: it takes the text as the first.
        {"first asks for text/plain;charset=utf-8, after a refusal for UTF8_STRING",
         {false, false, true, false, false, true},
         0,
         false},
        {"busy 600 ms at the paste", {}, 600, false},
        // The manager's copies are not the target's paste.
        {"a clipboard manager copies at every owner change, target busy 200 ms",
         {true, false, false, false},
         200,
         true},
    };
    for (const Case& c : cases) {
        std::optional<X11ClipboardManager> manager;
        if (c.clipboardManager) {
            manager.emplace();
            ASSERT_TRUE(manager->isValid()) << c.name;
        }
        X11PasteTarget target;
        ASSERT_TRUE(target.isValid()) << c.name;
        target.setManners(c.manners);
        Insertion insertion;
        for (const QString& t : texts)
            insertion.inserter.insertText(t);
        target.stall(c.busyMs);
        ASSERT_NO_FATAL_FAILURE(expectEachTextOnce(target, insertion, texts, c.name));
        if (manager) {
            EXPECT_TRUE(waitUntil([&] { return manager->copies().size() >= texts.size(); })) << c.name;
            EXPECT_EQ(manager->copies(), texts) << c.name;
        }
    }
}

// A requestor that takes an answer naming a property only once that property is there, as
// X11 allows (Tk does so, and gives up after 5 s): asked for a type the clipboard does not
// hold it is refused at once, and asked for "text/plain;charset=utf-8", in either order
// with the type it knows, it gets the text. Each text arrives once; no answer is waited out.
TEST(TextInsertion, ARequestorThatWaitsForTheNamedPropertyIsRefusedAnUnheldTypeAndGetsTheCharsetText)
{
    const QStringList texts{QStringLiteral("今天天气很好 "), QStringLiteral("The weather is nice today")};
    struct Case
    {
        const char* name;
        bool charsetFirst;
    };
    const Case cases[] = {
        {"asks for a type nobody offers, then for text/plain;charset=utf-8", false},
        {"asks for text/plain;charset=utf-8, after a refusal for UTF8_STRING", true},
    };
    for (const Case& c : cases) {
        X11PasteTarget target;
        ASSERT_TRUE(target.isValid()) << c.name;
        X11PasteTarget::Manners manners;
        manners.answersPings = true;
        manners.asksUnofferedFirst = true;
        manners.waitsForTheProperty = true;
        manners.unofferedIsCharsetText = c.charsetFirst;
        manners.takesCharsetText = !c.charsetFirst;
        target.setManners(manners);
        LogCapture log;
        Insertion insertion;
        QSignalSpy fetched(&insertion.clipboard, &Clipboard::textFetched);
        for (const QString& t : texts)
            insertion.inserter.insertText(t);
        EXPECT_TRUE(waitUntil([&] {
            return target.received().size() >= texts.size() && insertion.inserter.isIdle();
        })) << c.name;
        EXPECT_EQ(target.received(), texts) << c.name;
        EXPECT_EQ(target.waitsOut(), 0) << c.name;
        EXPECT_EQ(fetched.count(), texts.size()) << c.name;
        EXPECT_EQ(log.linesWith(QStringLiteral("did not take the text")).size(), 0)
            << c.name << log.text().toStdString();
    }
}

TEST(TextInsertion, AWindowThatNeverAsksHoldsTheNextTextForTheTakeBound)
{
    // Whether or not its program tells that it has read the keystroke: once it has, the
    // take bound is all it gets.
    for (const bool answersPings : {false, true}) {
        X11PasteTarget target;
        ASSERT_TRUE(target.isValid());
        X11PasteTarget::Manners manners;
        manners.neverAsks = true;
        manners.answersPings = answersPings;
        target.setManners(manners);
        LogCapture log;
        Insertion insertion;
        QElapsedTimer firstPosted;
        qint64 between = -1;
        insertion.keys.afterPaste = [&] {
            if (!firstPosted.isValid())
                firstPosted.start();
            else
                between = firstPosted.elapsed();
        };
        QList<bool> pasted;
        QObject::connect(&insertion.inserter, &TextInserter::inserted,
                         [&](const QString&, bool p) { pasted << p; });
        insertion.inserter.insertText(QStringLiteral("first"));
        insertion.inserter.insertText(QStringLiteral("second"));
        ASSERT_TRUE(waitUntil([&] {
            return target.strayKeys().isEmpty() && target.pastes() == 2 && insertion.inserter.isIdle();
        })) << answersPings;
        // Coarse timers may fire up to 5 % early.
        EXPECT_GE(between, insertion.inserter.fetchTimeout() * 95 / 100) << answersPings;
        EXPECT_EQ(insertion.clipboard.text(), QStringLiteral("second"));
        // It took nothing: neither is told as pasted.
        EXPECT_EQ(pasted, (QList<bool>{false, false})) << answersPings;
        EXPECT_EQ(log.linesWith(QStringLiteral("did not take the text")).size(), 2)
            << log.text().toStdString();
        EXPECT_EQ(log.linesWith(QStringLiteral("has not got to the paste keystroke")).size(), 0)
            << log.text().toStdString();
    }
}

namespace {

// A key held down through XTest by a client of its own, as the user holds Shift.
class HeldKey
{
public:
    explicit HeldKey(xcb_keysym_t keysym)
    {
        const std::vector<xcb_keycode_t> codes = m_conn.keycodesForKeysym(keysym);
        m_code = codes.empty() ? 0 : codes.front();
    }
    ~HeldKey() { release(); }
    bool press()
    {
        if (!m_code)
            return false;
        fake(XCB_KEY_PRESS);
        m_down = true;
        return true;
    }
    void release()
    {
        if (m_down)
            fake(XCB_KEY_RELEASE);
        m_down = false;
    }
    // Whether the server has the key down.
    bool isDown()
    {
        auto* reply = xcb_query_keymap_reply(m_conn.get(), xcb_query_keymap(m_conn.get()), nullptr);
        const bool down = reply && (reply->keys[m_code / 8] & (1 << (m_code % 8)));
        std::free(reply);
        return down;
    }

private:
    void fake(uint8_t type)
    {
        xcb_test_fake_input(m_conn.get(), type, m_code, XCB_CURRENT_TIME, m_conn.root(), 0, 0, 0);
        std::free(xcb_get_input_focus_reply(m_conn.get(), xcb_get_input_focus(m_conn.get()), nullptr));
    }

    X11Connection m_conn;
    xcb_keycode_t m_code = 0;
    bool m_down = false;
};

} // namespace

TEST(TextInsertion, AModifierTheUserHoldsIsWaitedForThenLetGoForTheKeystroke)
{
    struct Case
    {
        int holdMs;
        bool letGo; // past the wait the chord goes with the key let go, and it is held again after
    };
    // Control+Shift+V is Paste Special in office programs: the target must get Control-V.
    const Case cases[] = {{300, false}, {3000, true}};
    for (const Case& c : cases) {
        X11PasteTarget target;
        ASSERT_TRUE(target.isValid()) << c.holdMs;
        HeldKey shift(0xffe1); // Shift_L
        ASSERT_TRUE(shift.press()) << c.holdMs;
        bool heldAfterPaste = false;
        QTimer::singleShot(c.holdMs, [&] { shift.release(); });
        LogCapture log;
        Insertion insertion;
        QObject::connect(&insertion.inserter, &TextInserter::inserted,
                         [&](const QString&, bool) { heldAfterPaste = shift.isDown(); });
        const QString text = QStringLiteral("held keys");
        insertion.inserter.insertText(text);
        EXPECT_TRUE(waitUntil([&] { return !target.received().isEmpty() && insertion.inserter.isIdle(); }))
            << c.holdMs;
        EXPECT_EQ(target.received(), QStringList{text}) << c.holdMs;
        EXPECT_EQ(target.pastes(), 1) << c.holdMs;
        EXPECT_EQ(target.strayKeys(), QStringList()) << c.holdMs;
        EXPECT_EQ(log.linesWith(QStringLiteral("still held")).size(), c.letGo ? 1 : 0)
            << log.text().toStdString();
        // The keyboard is as the user has it: a key let go for the chord is down again.
        EXPECT_EQ(heldAfterPaste, c.letGo) << c.holdMs;
        ASSERT_TRUE(waitUntil([&] { return !shift.isDown(); })) << c.holdMs;
    }
}

TEST(TextInsertion, ArrivesOnceUnderEveryLayoutOptionAndLeavesTheLayoutAsItWas)
{
    struct Case
    {
        QString layouts;
        QString variants;
        QString options;
        int group;
    };
    QList<Case> cases;
    const QString options[] = {
        QStringLiteral("grp:ctrl_shift_toggle"),   QStringLiteral("grp:ctrl_shift_toggle_bidir"),
        QStringLiteral("grp:lctrl_lshift_toggle"), QStringLiteral("grp:lctrl_toggle"),
        QStringLiteral("grp:lshift_toggle"),       QStringLiteral("ctrl:swapcaps"),
    };
    for (const QString& option : options) {
        cases << Case{QStringLiteral("us,ru"), {}, option, 0} << Case{QStringLiteral("ru,us"), {}, option, 0};
    }
    // Three and four layouts with the last active.
    cases << Case{QStringLiteral("us,ru,us"), QStringLiteral(",,dvorak"), {}, 2}
          << Case{QStringLiteral("us,ru,us"), QStringLiteral(",,dvorak"),
                  QStringLiteral("grp:ctrl_shift_toggle"), 2}
          << Case{QStringLiteral("us,ru,de,us"), QStringLiteral(",,,dvorak"), {}, 3}
          << Case{QStringLiteral("ru,us,de,us"), QStringLiteral(",,,dvorak"),
                  QStringLiteral("grp:lctrl_toggle"), 3};
    // A real terminal as well: its program must read the text and no stray byte.
    RealApplication terminal(RealApplication::Kind::Lxterminal);
    const QString problem = terminal.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    const QString text = QStringLiteral("Привет, world");
    QByteArray expected;
    using Paste = X11PasteTarget::Paste;
    for (const Case& c : cases) {
        const QString layout =
            QStringLiteral("%1(%2) %3 group %4").arg(c.layouts, c.variants, c.options).arg(c.group);
        ASSERT_TRUE(KeyboardLayout::set(c.layouts, c.variants, c.options)) << layout.toStdString();
        ASSERT_TRUE(KeyboardLayout::lockGroup(c.group)) << layout.toStdString();
        const KeyboardLayout::State before = KeyboardLayout::state();
        ASSERT_EQ(before.group, c.group) << layout.toStdString();
        auto leftAsItWas = [&](const std::string& name) {
            const KeyboardLayout::State after = KeyboardLayout::state();
            EXPECT_EQ(after.group, before.group) << name;
            EXPECT_EQ(after.lockedMods, before.lockedMods) << name;
            EXPECT_EQ(after.latchedMods, before.latchedMods) << name;
        };
        for (const Paste paste : {Paste::ControlV, Paste::ControlShiftV}) {
            const std::string name =
                (layout + (paste == Paste::ControlV ? ", Control-V" : ", Control+Shift+V")).toStdString();
            X11PasteTarget target(paste == Paste::ControlV ? QByteArray("tk") : QByteArray("lxterminal"),
                                  paste == Paste::ControlV ? QByteArray("Tk") : QByteArray("Lxterminal"),
                                  paste);
            ASSERT_TRUE(target.isValid()) << name;
            Insertion insertion;
            insertion.inserter.insertText(text);
            EXPECT_TRUE(waitUntil([&] {
                return !target.received().isEmpty() && insertion.inserter.isIdle();
            })) << name;
            EXPECT_EQ(target.received(), QStringList{text}) << name;
            EXPECT_EQ(target.pastes(), 1) << name;
            EXPECT_EQ(target.strayKeys(), QStringList()) << name;
            leftAsItWas(name);
        }
        const std::string name = (layout + QStringLiteral(", lxterminal")).toStdString();
        ASSERT_TRUE(terminal.focus()) << name;
        Insertion insertion;
        insertion.inserter.insertText(text);
        expected += text.toUtf8();
        EXPECT_TRUE(waitUntil([&] {
            return terminal.received().size() >= expected.size() && insertion.inserter.isIdle();
        })) << name;
        EXPECT_EQ(terminal.received(), expected) << name;
        // Whatever went wrong, the next case starts from what the terminal has.
        expected = terminal.received();
        leftAsItWas(name);
    }
    EXPECT_TRUE(terminal.stop()) << terminal.output().toStdString();
    ASSERT_TRUE(KeyboardLayout::set(QStringLiteral("us")));
}

TEST(TextInsertion, ASpareKeyCodeStaysBoundUntilABusyTargetHasTakenTheText)
{
    // No key carries "v": the chord needs a spare key code, and the target reads the
    // keyboard map only when it gets to its events, 1.5 s later.
    ASSERT_TRUE(KeyboardLayout::set(QStringLiteral("ru")));
    ASSERT_FALSE(anyKeyCarries('v'));
    {
        X11PasteTarget target;
        ASSERT_TRUE(target.isValid());
        Insertion insertion;
        const QString text = QStringLiteral("Привет");
        insertion.inserter.insertText(text);
        target.stall(1500);
        EXPECT_TRUE(waitUntil([&] { return !target.received().isEmpty() && insertion.inserter.isIdle(); }));
        EXPECT_EQ(target.received(), QStringList{text});
        EXPECT_EQ(target.pastes(), 1);
        EXPECT_EQ(target.strayKeys(), QStringList());
        // Once the text is taken the key code carries nothing again.
        EXPECT_TRUE(waitUntil([] { return !anyKeyCarries('v'); }));
    }
    ASSERT_TRUE(KeyboardLayout::set(QStringLiteral("us")));
}

namespace {

enum class BusyAt { OwnerChange, Keystroke };

struct BusyCase
{
    std::string name;
    X11PasteTarget::Manners manners;
    int busyMs;
    BusyAt at;
    int fetchDelayMs;
};

// A program that answers pings (GTK, Qt), and that watches the owner or pastes only once
// it knows the types, busy at either moment for a short while, a second, or longer than
// the take bound; one that answers no ping, for as long as the take bound covers; one that
// answers the ping after the keystroke a moment before it asks for the text.
QList<BusyCase> busyCases()
{
    struct Kind
    {
        const char* name;
        X11PasteTarget::Manners manners;
        QList<int> busyMs;
        int fetchDelayMs = 0;
    };
    X11PasteTarget::Manners asks;
    X11PasteTarget::Manners watches;
    watches.watchesOwner = true;
    X11PasteTarget::Manners onlyAfterTargets = watches;
    onlyAfterTargets.pastesOnlyAfterTargets = true;
    auto pinged = [](X11PasteTarget::Manners m) {
        m.answersPings = true;
        return m;
    };
    const Kind kinds[] = {
        {"answers pings", pinged(asks), {150, 1000, 3000}},
        {"watches the owner, answers pings", pinged(watches), {150, 1000, 3000}},
        // As GNOME Terminal: the chord does nothing before the owner's TARGETS answer.
        {"pastes only after the owner's TARGETS answer, answers pings",
         pinged(onlyAfterTargets),
         {150, 1000, 3000}},
        {"answers no ping", asks, {150, 1000}},
        {"watches the owner, answers no ping", watches, {150, 1000}},
        {"watches the owner, answers pings, asks 20 ms after the keys", pinged(watches), {3000}, 20},
    };
    QList<BusyCase> cases;
    for (const Kind& k : kinds) {
        for (const int ms : k.busyMs) {
            for (const BusyAt at : {BusyAt::OwnerChange, BusyAt::Keystroke}) {
                cases << BusyCase{QStringLiteral("%1, busy %2 ms at the %3")
                                      .arg(QLatin1String(k.name))
                                      .arg(ms)
                                      .arg(at == BusyAt::OwnerChange ? QStringLiteral("owner change")
                                                                     : QStringLiteral("keystroke"))
                                      .toStdString(),
                                  k.manners, ms, at, k.fetchDelayMs};
            }
        }
    }
    return cases;
}

} // namespace

TEST(TextInsertion, AProgramBusyAtTheOwnerChangeOrTheKeystrokeGetsEachTextOnceInOrder)
{
    // The recognised text and its translation, back to back, as a voice translation gives them.
    const QStringList texts{QStringLiteral("今天天气很好 "), QStringLiteral("The weather is nice today")};
    for (const BusyCase& c : busyCases()) {
        X11PasteTarget target(c.fetchDelayMs);
        ASSERT_TRUE(target.isValid()) << c.name;
        target.setManners(c.manners);
        LogCapture log;
        Insertion insertion;
        bool stalled = false;
        insertion.keys.afterPaste = [&] {
            // Before it has read the keys: they wait in its queue.
            if (c.at == BusyAt::Keystroke && !stalled) {
                stalled = true;
                target.stall(c.busyMs);
            }
        };
        for (const QString& t : texts)
            insertion.inserter.insertText(t);
        // Busy before the first text is set.
        if (c.at == BusyAt::OwnerChange)
            target.stall(c.busyMs);
        ASSERT_NO_FATAL_FAILURE(expectEachTextOnce(target, insertion, texts, c.name));
        // Nothing went on without the window.
        EXPECT_EQ(log.linesWith(QStringLiteral("did not take the text")).size(), 0)
            << c.name << log.text().toStdString();
        if (c.manners.answersPings) {
            EXPECT_GE(target.pingsAnswered(), 2) << c.name;
        }
    }
}

TEST(TextInsertion, ASpareKeyCodeWaitsForAProgramBusyLongerThanTheTakeBound)
{
    // No key carries "v": the first chord needs a spare key code, which must still carry
    // it when the busy program reads the keys, and the second text must not replace the
    // first before then.
    ASSERT_TRUE(KeyboardLayout::set(QStringLiteral("ru")));
    ASSERT_FALSE(anyKeyCarries('v'));
    {
        X11PasteTarget target;
        ASSERT_TRUE(target.isValid());
        X11PasteTarget::Manners manners;
        manners.watchesOwner = true;
        manners.answersPings = true;
        target.setManners(manners);
        LogCapture log;
        Insertion insertion;
        bool stalled = false;
        insertion.keys.afterPaste = [&] {
            if (!stalled) {
                stalled = true;
                target.stall(3000);
            }
        };
        const QStringList texts{QStringLiteral("Привет "), QStringLiteral("Hello")};
        for (const QString& t : texts)
            insertion.inserter.insertText(t);
        EXPECT_TRUE(waitUntil(
            [&] { return target.received().size() >= texts.size() && insertion.inserter.isIdle(); }));
        EXPECT_EQ(target.received(), texts);
        EXPECT_EQ(target.pastes(), texts.size());
        EXPECT_EQ(target.strayKeys(), QStringList());
        EXPECT_EQ(log.linesWith(QStringLiteral("has not got to the paste keystroke")).size(), 1)
            << log.text().toStdString();
        EXPECT_TRUE(waitUntil([] { return !anyKeyCarries('v'); }));
    }
    ASSERT_TRUE(KeyboardLayout::set(QStringLiteral("us")));
}

TEST(TextInsertion, AProgramStoppedPastTheLongBoundGetsEachTextOnceAndAWindowLeftMeanwhileNoNewerOne)
{
    // A program as GTK and Qt ones are (it watches the owner and answers pings), stopped
    // at its first key press or at the first ping for longer than any bound of the
    // inserter; in one case the user goes to another window while it is stopped.
    enum class StopAt { KeyPress, FirstPing };
    struct Case
    {
        const char* name;
        StopAt at;
        int stopMs;
        bool userMoves;
    };
    const Case cases[] = {
        {"stopped 12 s at its first key press", StopAt::KeyPress, 12000, false},
        {"stopped 24 s at the first ping", StopAt::FirstPing, 24000, false},
        {"stopped 12 s at its first key press, the user goes to another window", StopAt::KeyPress, 12000,
         true},
    };
    const QStringList texts{QStringLiteral("今天天气很好 "), QStringLiteral("The weather is nice today")};
    X11PasteTarget::Manners manners;
    manners.watchesOwner = true;
    manners.answersPings = true;
    for (const Case& c : cases) {
        // The other window first: a window takes the focus as it is made.
        std::optional<X11PasteTarget> other;
        if (c.userMoves) {
            other.emplace();
            ASSERT_TRUE(other->isValid()) << c.name;
            other->setManners(manners);
        }
        X11PasteTarget target;
        ASSERT_TRUE(target.isValid()) << c.name;
        target.setManners(manners);
        LogCapture log;
        Insertion insertion;
        QList<std::pair<QString, bool>> told;
        QObject::connect(&insertion.inserter, &TextInserter::inserted, [&](const QString& text, bool pasted) {
            told.append({text, pasted});
        });
        QElapsedTimer sinceStop;
        insertion.keys.afterPaste = [&] {
            // Before it has read the keys: they wait in its queue.
            if (c.at == StopAt::KeyPress && !sinceStop.isValid()) {
                target.stall(c.stopMs);
                sinceStop.start();
            }
        };
        for (const QString& t : texts)
            insertion.inserter.insertText(t);
        if (c.at == StopAt::FirstPing) {
            target.stall(c.stopMs);
            sinceStop.start();
        }
        const int bound = c.stopMs + kOutcomeTimeoutMs;
        if (!c.userMoves) {
            ASSERT_TRUE(waitUntil(
                [&] { return target.received().size() >= texts.size() && insertion.inserter.isIdle(); },
                bound))
                << c.name << ": received " << target.received().join(u'|').toStdString() << "\n"
                << log.text().toStdString();
            EXPECT_EQ(target.received(), texts) << c.name;
            EXPECT_EQ(target.pastes(), texts.size()) << c.name;
            EXPECT_EQ(told, (QList<std::pair<QString, bool>>{{texts[0], true}, {texts[1], true}})) << c.name;
            EXPECT_EQ(log.linesWith(QStringLiteral("did not take the text")).size(), 0)
                << c.name << log.text().toStdString();
        } else {
            // The user goes to the other window while the first still has not got to the keys.
            ASSERT_TRUE(waitUntil([&] { return !log.linesWith(QStringLiteral("has not got to")).isEmpty(); }))
                << c.name;
            other->focus();
            EXPECT_TRUE(waitUntil([&] {
                return !other->received().isEmpty() && insertion.inserter.isIdle();
            })) << c.name
                << log.text().toStdString();
            EXPECT_EQ(other->received(), QStringList{texts[1]}) << c.name;
            EXPECT_EQ(other->pastes(), 1) << c.name;
            EXPECT_EQ(told, (QList<std::pair<QString, bool>>{{texts[0], false}, {texts[1], true}})) << c.name;
            // Once it goes on, the old keystroke gets nothing: not the newer text.
            ASSERT_TRUE(waitUntil(
                [&] { return sinceStop.elapsed() > c.stopMs && !target.received().isEmpty(); }, bound))
                << c.name;
            EXPECT_EQ(target.received(), QStringList{QStringLiteral("<refused>")}) << c.name;
            EXPECT_EQ(target.pastes(), 1) << c.name;
            EXPECT_EQ(other->received(), QStringList{texts[1]}) << c.name;
        }
        EXPECT_EQ(target.strayKeys(), QStringList()) << c.name;
        EXPECT_EQ(log.linesWith(QStringLiteral("has not got to the paste keystroke")).size(), 1)
            << c.name << log.text().toStdString();
    }
}

namespace {

// Presses the user's own Control-V, into the window that has the focus.
bool pressControlV()
{
    HeldKey control(0xffe3); // Control_L
    HeldKey v('v');
    if (!control.press() || !v.press())
        return false;
    v.release();
    control.release();
    return true;
}

} // namespace

// One program, one X client with two windows as editors and terminals run theirs, that
// answers pings as GTK does, is stopped at its first paste keystroke, and pastes where its
// focus is when it gets to a key: the user goes to its other window meanwhile. The old
// keystroke, read there too late, asks for nothing; the newer text goes to the other window
// once, and so does the user's own Control-V there right after. The program asks from the
// window of the key, or from a hidden window of its own as GTK, Qt and Tk do.
TEST(TextInsertion, TheOtherWindowOfABusyProgramTheUserWentToGetsTheNewerTextAndTheUsersOwnPaste)
{
    const QStringList texts{QStringLiteral("今天天气很好 "), QStringLiteral("The weather is nice today")};
    for (const bool hidden : {false, true}) {
        const std::string name = hidden ? "asks from a hidden window" : "asks from the window of the key";
        X11PasteTarget target;
        ASSERT_TRUE(target.isValid()) << name;
        X11PasteTarget::Manners manners;
        manners.watchesOwner = true;
        manners.answersPings = true;
        manners.pastesOnlyWhereTheFocusIs = true;
        manners.asksFromAHiddenWindow = hidden;
        target.setManners(manners);
        const quint32 first = target.window();
        const quint32 second = target.openAnotherWindow();
        ASSERT_NE(second, 0u) << name;
        target.focusOn(first);
        LogCapture log;
        Insertion insertion;
        QList<std::pair<QString, bool>> told;
        QObject::connect(&insertion.inserter, &TextInserter::inserted, [&](const QString& text, bool pasted) {
            told.append({text, pasted});
        });
        bool stopped = false;
        insertion.keys.afterPaste = [&] {
            // Before it has read the keys; it goes on once the user is in the other window.
            if (!stopped) {
                stopped = true;
                target.stall(120000);
            }
        };
        for (const QString& t : texts)
            insertion.inserter.insertText(t);
        ASSERT_TRUE(waitUntil([&] { return !log.linesWith(QStringLiteral("has not got to")).isEmpty(); }))
            << name;
        target.focusOn(second);
        // The inserter leaves the first window and sets the newer text for the second.
        ASSERT_TRUE(waitUntil([&] { return insertion.clipboard.text() == texts[1]; })) << name;
        target.resume();
        ASSERT_TRUE(waitUntil([&] {
            return !target.receivedIn(second).isEmpty() && insertion.inserter.isIdle();
        })) << name
            << ": received " << target.received().join(u'|').toStdString() << "\n"
            << log.text().toStdString();
        EXPECT_EQ(target.receivedIn(second), QStringList{texts[1]}) << name;
        EXPECT_EQ(told, (QList<std::pair<QString, bool>>{{texts[0], false}, {texts[1], true}})) << name;
        ASSERT_TRUE(pressControlV()) << name;
        EXPECT_TRUE(waitUntil([&] { return target.receivedIn(second).size() >= 2; })) << name;
        EXPECT_EQ(target.receivedIn(second), (QStringList{texts[1], texts[1]})) << name;
        EXPECT_EQ(target.receivedIn(first), QStringList()) << name;
        EXPECT_EQ(log.linesWith(QStringLiteral("an old paste keystroke")).size(), 0)
            << name << log.text().toStdString();
    }
}

// The same program while the newer text goes into another program: the user comes back to
// the busy program's other window and presses Control-V there before it has caught up. That
// paste gets the text; the old keystroke, read in the first window too late, gets nothing.
TEST(TextInsertion, TheUsersOwnPasteIntoTheOtherWindowOfABusyProgramIsNotTakenForItsOldKeystroke)
{
    const QStringList texts{QStringLiteral("今天天气很好 "), QStringLiteral("The weather is nice today")};
    X11PasteTarget::Manners manners;
    manners.watchesOwner = true;
    manners.answersPings = true;
    manners.pastesOnlyWhereTheFocusIs = true;
    X11PasteTarget elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    elsewhere.setManners(manners);
    X11PasteTarget target;
    ASSERT_TRUE(target.isValid());
    target.setManners(manners);
    const quint32 first = target.window();
    const quint32 second = target.openAnotherWindow();
    ASSERT_NE(second, 0u);
    target.focusOn(first);
    LogCapture log;
    Insertion insertion;
    bool stopped = false;
    insertion.keys.afterPaste = [&] {
        if (!stopped) {
            stopped = true;
            target.stall(120000);
        }
    };
    for (const QString& t : texts)
        insertion.inserter.insertText(t);
    ASSERT_TRUE(waitUntil([&] { return !log.linesWith(QStringLiteral("has not got to")).isEmpty(); }));
    elsewhere.focus();
    ASSERT_TRUE(waitUntil([&] { return !elsewhere.received().isEmpty() && insertion.inserter.isIdle(); }))
        << log.text().toStdString();
    EXPECT_EQ(elsewhere.received(), QStringList{texts[1]});
    // Back in the busy program, in its other window; the keys wait in its queue.
    target.focusOn(second);
    ASSERT_TRUE(pressControlV());
    target.resume();
    ASSERT_TRUE(waitUntil([&] { return !target.received().isEmpty(); })) << log.text().toStdString();
    EXPECT_EQ(target.receivedIn(second), QStringList{texts[1]});
    EXPECT_EQ(target.receivedIn(first), QStringList());
    EXPECT_EQ(log.linesWith(QStringLiteral("an old paste keystroke")).size(), 0) << log.text().toStdString();
}

namespace {

xcb_window_t focusOf(const X11Connection& c)
{
    auto* reply = xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr);
    const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
    std::free(reply);
    return focus;
}

bool isViewable(const X11Connection& c, xcb_window_t w)
{
    auto* reply = xcb_get_window_attributes_reply(c.get(), xcb_get_window_attributes(c.get(), w), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// A floating window of ours, as the recording and the result windows are, shown.
void showFloating(QWidget& window, const QRect& geometry)
{
    WindowLevel::makeFloating(&window);
    window.setGeometry(geometry);
    window.show();
}

// Where `w` is on the screen, as the server has it.
QRect screenGeometryOf(const X11Connection& c, xcb_window_t w)
{
    auto* geometry = xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), w), nullptr);
    auto* at = xcb_translate_coordinates_reply(c.get(), xcb_translate_coordinates(c.get(), w, c.root(), 0, 0),
                                               nullptr);
    const QRect r = geometry && at ? QRect(at->dst_x, at->dst_y, geometry->width, geometry->height) : QRect();
    std::free(geometry);
    std::free(at);
    return r;
}

} // namespace

namespace {

// Another X client on the display that asks the server for the input focus, over and over,
// on a thread of its own, and notes how long the longest answer took.
class RoundTripTimer
{
public:
    RoundTripTimer() : m_thread([this] { run(); }) {}
    ~RoundTripTimer() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool connected() const { return m_connected; }
    int trips() const { return m_trips; }
    qint64 longestMs() const { return m_longestMs; }

private:
    void run()
    {
        X11Connection other;
        m_connected = other.isValid();
        while (m_connected && !m_stop) {
            QElapsedTimer clock;
            clock.start();
            focusOf(other);
            m_longestMs = std::max<qint64>(m_longestMs, clock.elapsed());
            ++m_trips;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_trips{0};
    std::atomic<qint64> m_longestMs{0};
    std::thread m_thread;
};

// This process's stderr a pipe that is full and that nobody reads, as `vexo-mouse 2>&1 | less`
// leaves it, until `stallMs` from now: then a reader takes in everything written to it.
class BlockedStderr
{
public:
    explicit BlockedStderr(int stallMs)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_read = fds[0];
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        const char block[4096] = {};
        while (::write(fds[1], block, sizeof block) > 0) {
        }
        ::fcntl(fds[1], F_SETFL, 0);
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[1]);
        m_reader = std::thread([this, stallMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(m_read, buffer, sizeof buffer)) > 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_text.append(buffer, n);
            }
        });
    }
    ~BlockedStderr()
    {
        // The pipe's writing end goes with stderr put back: the reader sees its end.
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_read >= 0)
            ::close(m_read);
    }
    bool isValid() const { return m_saved >= 0; }
    // What was written to stderr meanwhile.
    QByteArray text() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return QByteArray::fromStdString(m_text);
    }

private:
    int m_read = -1;
    int m_saved = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::string m_text;
};

} // namespace

TEST(TextInsertion, AStderrNobodyReadsHoldsUpNoOtherClientDuringAPaste)
{
    X11PasteTarget target(QByteArrayLiteral("mousepad"), QByteArrayLiteral("Mousepad"),
                          X11PasteTarget::Paste::ControlV);
    ASSERT_TRUE(target.isValid());
    QLoggingCategory::setFilterRules(QStringLiteral("vexo.*.debug=true"));
    Insertion insertion;
    const QString text = QStringLiteral("while stderr is full");
    // The paste writes what it does to stderr: that write waits as long as stderr is full,
    // far longer than any round trip takes.
    constexpr int kStallMs = 3000;
    constexpr qint64 kRoundTripBoundMs = 500;
    RoundTripTimer other;
    ASSERT_TRUE(waitUntil([&] { return other.trips() > 0; }));
    {
        BlockedStderr blocked(kStallMs);
        ASSERT_TRUE(blocked.isValid());
        insertion.inserter.insertText(text);
        const bool arrived =
            waitUntil([&] { return !target.received().isEmpty() && insertion.inserter.isIdle(); }, 60000);
        other.stop();
        EXPECT_TRUE(arrived);
        EXPECT_TRUE(blocked.text().contains("paste into window")) << blocked.text().toStdString();
    }
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(target.received(), QStringList{text});
    EXPECT_EQ(target.pastes(), 1);
    EXPECT_GT(other.trips(), 1);
    EXPECT_LT(other.longestMs(), kRoundTripBoundMs) << "another client waited while stderr was full";
}

TEST(TextInsertion, AWindowOfOursTheUserWasInKeepsTheFocusAndGetsTheText)
{
    // The user types in one of this application's own windows (one that takes the focus)
    // and dictates there: that is where the text goes.
    X11PasteTarget other;
    ASSERT_TRUE(other.isValid());
    QLineEdit field;
    field.resize(300, 40);
    field.show();
    X11Connection manager;
    const xcb_window_t fieldWindow = xcb_window_t(field.winId());
    ASSERT_TRUE(waitUntil([&] { return isViewable(manager, fieldWindow); }));
    field.activateWindow();
    field.setFocus();
    ASSERT_TRUE(waitUntil([&] { return field.hasFocus() && focusOf(manager) == fieldWindow; }));
    Insertion insertion;
    const QString text = QStringLiteral("in our own field");
    insertion.inserter.insertText(text);
    EXPECT_TRUE(waitUntil([&] { return field.text() == text; })) << field.text().toStdString();
    EXPECT_TRUE(other.received().isEmpty());
    EXPECT_EQ(focusOf(manager), fieldWindow);
    EXPECT_TRUE(waitUntil([&] { return insertion.inserter.isIdle(); }));
}

TEST(TextInsertion, UnderAWindowManagerThatFocusesEveryWindowOurPopUpsLeaveTheFocusWhereTheUserWas)
{
    WindowManagerRig manager;
    const QString problem = manager.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    // The focus on the program's window, or on an inner window of it that reads the keys.
    for (const X11PasteTarget::Focus where : {X11PasteTarget::Focus::Client, X11PasteTarget::Focus::Child}) {
        SCOPED_TRACE(where == X11PasteTarget::Focus::Client ? "on the window" : "on an inner window");
        X11PasteTarget target(QByteArrayLiteral("mousepad"), QByteArrayLiteral("Mousepad"),
                              X11PasteTarget::Paste::ControlV, where);
        ASSERT_TRUE(target.isValid());
        X11Connection display;
        // ratpoison focuses the window as it maps it; the program then puts the focus inside.
        ASSERT_TRUE(waitUntil([&] { return focusOf(display) == xcb_window_t(target.window()); }));
        target.focus();
        ASSERT_TRUE(waitUntil([&] {
            const xcb_window_t f = focusOf(display);
            return where == X11PasteTarget::Focus::Client ? f == xcb_window_t(target.window())
                                                          : f != xcb_window_t(target.window());
        }));
        const xcb_window_t userFocus = focusOf(display);
        Insertion insertion;
        // The recording window, then the result window, as a run shows them: ratpoison
        // focuses every window it manages the moment it maps it, so the texts would follow
        // a pop-up it managed. Each shows where it was put, as it was made (ratpoison
        // centres or stretches the windows it manages).
        QWidget recording;
        const QRect recordingAt(1050, 700, 240, 80);
        showFloating(recording, recordingAt);
        ASSERT_TRUE(waitUntil([&] { return isViewable(display, xcb_window_t(recording.winId())); }));
        EXPECT_EQ(screenGeometryOf(display, xcb_window_t(recording.winId())), recordingAt);
        recording.hide();
        QWidget result;
        const QRect resultAt(1050, 660, 300, 120);
        showFloating(result, resultAt);
        ASSERT_TRUE(waitUntil([&] { return isViewable(display, xcb_window_t(result.winId())); }));
        EXPECT_EQ(screenGeometryOf(display, xcb_window_t(result.winId())), resultAt);

        const QStringList texts{QStringLiteral("你好世界 "), QStringLiteral("Hello world")};
        for (const QString& t : texts)
            insertion.inserter.insertText(t);
        EXPECT_TRUE(waitUntil([&] {
            return target.received().size() >= texts.size() && insertion.inserter.isIdle();
        })) << target.received().join(u'|').toStdString();
        EXPECT_EQ(target.received(), texts);
        EXPECT_EQ(target.pastes(), texts.size());
        EXPECT_EQ(target.strayKeys(), QStringList());
        EXPECT_EQ(focusOf(display), userFocus);
        EXPECT_TRUE(isViewable(display, xcb_window_t(result.winId())));
    }
    EXPECT_TRUE(manager.stop()) << manager.output().toStdString();
}

namespace {

// The window of a program that pastes on `paste`: Tk's Control-V, a terminal's
// Control+Shift+V, Emacs's Control-Y.
std::unique_ptr<X11PasteTarget> pasteTarget(X11PasteTarget::Paste paste)
{
    using Paste = X11PasteTarget::Paste;
    switch (paste) {
    case Paste::ControlShiftV:
        return std::make_unique<X11PasteTarget>("lxterminal", "Lxterminal", paste);
    case Paste::ControlY:
        return std::make_unique<X11PasteTarget>("emacs", "Emacs", paste);
    case Paste::ControlV:
        break;
    }
    return std::make_unique<X11PasteTarget>("tk", "Tk", paste);
}

} // namespace

TEST(TextInsertion, TheUsersLatchesAndLocksNeitherJoinTheChordNorAreUsedUpByIt)
{
    using Paste = X11PasteTarget::Paste;
    struct Case
    {
        const char* name;
        QString layouts;
        Paste paste;
        // StickyKeys with its option that two keys pressed together turn it off.
        bool twoKeys;
        // Taps of a modifier key under StickyKeys: one latches the modifier, two lock it.
        xcb_keysym_t tapped;
        int taps;
        // Or latches made through XKB's request, as a program of the user's may.
        quint8 latchMods;
        int latchGroup;
        // What is latched and locked then.
        quint8 latched;
        quint8 locked;
        qint16 latchedGroup;
    };
    constexpr xcb_keysym_t shiftL = 0xffe1;
    constexpr xcb_keysym_t controlL = 0xffe3;
    constexpr quint8 shift = XCB_MOD_MASK_SHIFT;
    constexpr quint8 control = XCB_MOD_MASK_CONTROL;
    constexpr quint8 alt = XCB_MOD_MASK_1;
    const QString us = QStringLiteral("us");
    const Case cases[] = {
        {"Shift latched by a StickyKeys tap", us, Paste::ControlV, false, shiftL, 1, 0, 0, shift, 0, 0},
        {"Shift latched by a StickyKeys tap, a terminal", us, Paste::ControlShiftV, false, shiftL, 1, 0, 0,
         shift, 0, 0},
        {"Control latched by a StickyKeys tap", us, Paste::ControlV, false, controlL, 1, 0, 0, control, 0, 0},
        {"Control latched by a StickyKeys tap, Emacs", us, Paste::ControlY, false, controlL, 1, 0, 0, control,
         0, 0},
        {"Shift locked by two StickyKeys taps", us, Paste::ControlV, false, shiftL, 2, 0, 0, 0, shift, 0},
        {"Shift locked by two StickyKeys taps, a terminal", us, Paste::ControlShiftV, false, shiftL, 2, 0, 0,
         0, shift, 0},
        {"Shift latched by a StickyKeys tap, two keys turn it off", us, Paste::ControlV, true, shiftL, 1, 0,
         0, shift, 0, 0},
        {"Shift latched by a StickyKeys tap, two keys turn it off, a terminal", us, Paste::ControlShiftV,
         true, shiftL, 1, 0, 0, shift, 0, 0},
        {"Control latched by a StickyKeys tap, two keys turn it off, Emacs", us, Paste::ControlY, true,
         controlL, 1, 0, 0, control, 0, 0},
        {"Shift locked by two StickyKeys taps, two keys turn it off", us, Paste::ControlV, true, shiftL, 2, 0,
         0, 0, shift, 0},
        {"Shift latched by the XKB request", us, Paste::ControlV, false, 0, 0, shift, 0, shift, 0, 0},
        {"Alt latched by the XKB request, Emacs", us, Paste::ControlY, false, 0, 0, alt, 0, alt, 0, 0},
        {"the second layout latched by the XKB request", QStringLiteral("us,ru"), Paste::ControlV, false, 0,
         0, 0, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        KeyboardLayout::Reset reset;
        ASSERT_TRUE(KeyboardLayout::set(c.layouts)) << c.name;
        if (c.taps) {
            ASSERT_TRUE(KeyboardLayout::setStickyKeys(true, c.twoKeys)) << c.name;
            HeldKey key(c.tapped);
            for (int i = 0; i < c.taps; ++i) {
                ASSERT_TRUE(key.press()) << c.name;
                key.release();
            }
        }
        if (c.latchMods) {
            ASSERT_TRUE(KeyboardLayout::latchMods(c.latchMods)) << c.name;
        }
        if (c.latchGroup) {
            ASSERT_TRUE(KeyboardLayout::latchGroup(c.latchGroup)) << c.name;
        }
        const KeyboardLayout::State before = KeyboardLayout::state();
        ASSERT_EQ(before.latchedMods, c.latched) << c.name;
        ASSERT_EQ(before.lockedMods, c.locked) << c.name;
        ASSERT_EQ(before.latchedGroup, c.latchedGroup) << c.name;

        const std::unique_ptr<X11PasteTarget> target = pasteTarget(c.paste);
        ASSERT_TRUE(target->isValid()) << c.name;
        Insertion insertion;
        const QString text = QStringLiteral("sticky keys");
        insertion.inserter.insertText(text);
        EXPECT_TRUE(waitUntil([&] { return !target->received().isEmpty() && insertion.inserter.isIdle(); }))
            << c.name;
        EXPECT_EQ(target->received(), QStringList{text}) << c.name;
        EXPECT_EQ(target->pastes(), 1) << c.name;
        EXPECT_EQ(target->strayKeys(), QStringList()) << c.name;
        const KeyboardLayout::State after = KeyboardLayout::state();
        EXPECT_EQ(after.latchedMods, before.latchedMods) << c.name;
        EXPECT_EQ(after.lockedMods, before.lockedMods) << c.name;
        EXPECT_EQ(after.latchedGroup, before.latchedGroup) << c.name;
        EXPECT_EQ(after.group, before.group) << c.name;
        EXPECT_EQ(after.stickyKeys, before.stickyKeys) << c.name;
        EXPECT_EQ(after.stickyKeysOptions, before.stickyKeysOptions) << c.name;
    }
}

TEST(TextInsertion, ACrowdedKeymapGetsItsChordFromKeysThatTypeNothing)
{
    KeyboardLayout::Reset reset;
    ASSERT_TRUE(KeyboardLayout::load(CrowdedKeymap::source()));
    ASSERT_EQ(KeyboardLayout::keycodesCarrying('v').size(), CrowdedKeymap::kLevelThreeKeys + 1);
    using Paste = X11PasteTarget::Paste;
    for (const Paste paste : {Paste::ControlV, Paste::ControlShiftV}) {
        const char* name = paste == Paste::ControlV ? "Control-V" : "Control+Shift+V";
        const KeyboardLayout::State before = KeyboardLayout::state();
        const std::unique_ptr<X11PasteTarget> target = pasteTarget(paste);
        ASSERT_TRUE(target->isValid()) << name;
        Insertion insertion;
        const QString text = QStringLiteral("crowded keys");
        insertion.inserter.insertText(text);
        EXPECT_TRUE(waitUntil([&] { return !target->received().isEmpty() && insertion.inserter.isIdle(); }))
            << name;
        EXPECT_EQ(target->received(), QStringList{text}) << name;
        EXPECT_EQ(target->pastes(), 1) << name;
        // A key that sets Control or Shift and types "c" or "s" is a key the window sees.
        EXPECT_EQ(target->strayKeys(), QStringList()) << name;
        EXPECT_TRUE(KeyboardLayout::state() == before) << name;
    }
}

namespace {

// Makes a real application busy for `ms` whenever its window's client (or, with
// `anyClient`, any client) asks this process for the clipboard as `target`: the moment a
// loaded machine stops it at.
class BusyAtRequest : public QAbstractNativeEventFilter
{
public:
    BusyAtRequest(RealApplication& application, const char* target, int ms, bool anyClient = false)
        : m_application(application), m_ms(ms), m_anyClient(anyClient)
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c)
            return;
        m_target = X11Connection::internAtom(c, target);
        m_idMask = xcb_get_setup(c)->resource_id_mask;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~BusyAtRequest() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            return false;
        const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
        if (request->target == m_target &&
            (m_anyClient || (request->requestor & ~m_idMask) == (m_application.window() & ~m_idMask))) {
            ++m_times;
            m_application.makeBusyFor(m_ms);
        }
        return false;
    }
    int times() const { return m_times; }

private:
    RealApplication& m_application;
    int m_ms;
    bool m_anyClient;
    xcb_atom_t m_target = XCB_NONE;
    quint32 m_idMask = 0;
    int m_times = 0;
};

// Every core of the machine busy (stress-ng) while it lives, for two minutes at most.
class EveryCoreBusy
{
public:
    EveryCoreBusy()
    {
        m_stress.start(QStringLiteral("stress-ng"),
                       {QStringLiteral("--cpu"), QStringLiteral("0"), QStringLiteral("--timeout"),
                        QStringLiteral("120s"), QStringLiteral("--quiet")});
    }
    ~EveryCoreBusy() { stop(); }
    // Whether its workers run.
    bool started()
    {
        if (!m_stress.waitForStarted(10000))
            return false;
        const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(m_stress.processId());
        return waitUntil([&] {
            QFile f(children);
            return f.open(QIODevice::ReadOnly) && !f.readAll().trimmed().isEmpty();
        });
    }
    void stop()
    {
        if (m_stress.state() == QProcess::NotRunning)
            return;
        // It ends its workers with it.
        m_stress.terminate();
        if (!m_stress.waitForFinished(15000)) {
            m_stress.kill();
            m_stress.waitForFinished(5000);
        }
    }

private:
    QProcess m_stress;
};

// The voice translation's two texts back to back, then a dictation's.
const QStringList kRunTexts{QStringLiteral("你好世界 "), QStringLiteral("Hello world"),
                            QStringLiteral("héllo 世界")};

} // namespace

// Firefox asks for "text/plain;charset=utf-8" first, and is stopped a while each time it
// does: it takes the text as that type, and the next text waits until it has.
TEST(TextInsertion, FirefoxGetsEachTextOnceAsTheCharsetTypeItAsksForFirst)
{
    RealApplication firefox(RealApplication::Kind::Firefox);
    const QString problem = firefox.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    Insertion insertion;
    // Made after the clipboard: Qt asks the filter installed last first, and the clipboard
    // answers that request itself.
    BusyAtRequest busy(firefox, "text/plain;charset=utf-8", 300);
    QSignalSpy fetched(&insertion.clipboard, &Clipboard::textFetched);
    for (const QString& t : kRunTexts)
        insertion.inserter.insertText(t);
    const QByteArray expected = kRunTexts.join(QString()).toUtf8();
    ASSERT_TRUE(waitUntil([&] { return insertion.inserter.isIdle(); }, 60000));
    EXPECT_TRUE(waitUntil([&] { return firefox.received() == expected; }))
        << "received " << firefox.received().toStdString();
    EXPECT_GE(busy.times(), kRunTexts.size()) << "Firefox no longer asks for that type first";
    EXPECT_EQ(fetched.count(), kRunTexts.size());
    EXPECT_TRUE(firefox.stop()) << firefox.output().toStdString();
}

// Wine's programs paste through the clipboard of Wine's desktop, another process: it asks
// which types there are at each change of owner, and for the text when notepad pastes;
// until notepad is done with the paste, Wine's clipboard takes in no change of owner.
// Each text arrives once, in order, each is taken when Wine has fetched it and notepad is
// done (no bound passes), however busy the machine, and though notepad is stopped for a
// while each time Wine fetches a text.
TEST(TextInsertion, WinesNotepadGetsEachTextOnceAsSoonAsItIsFetchedWithEveryCoreBusy)
{
    RealApplication notepad(RealApplication::Kind::WineNotepad);
    const QString problem = notepad.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    EveryCoreBusy load;
    ASSERT_TRUE(load.started()) << "stress-ng does not run (scripts/deps --test)";
    BusyAtRequest busy(notepad, "UTF8_STRING", 500, true);
    LogCapture log;
    Insertion insertion;
    QSignalSpy fetched(&insertion.clipboard, &Clipboard::textFetched);
    for (const QString& t : kRunTexts)
        insertion.inserter.insertText(t);
    ASSERT_TRUE(waitUntil([&] { return insertion.inserter.isIdle(); }, 60000));
    load.stop();
    EXPECT_GE(busy.times(), kRunTexts.size()) << "Wine no longer fetches each text as UTF8_STRING";
    EXPECT_EQ(fetched.count(), kRunTexts.size());
    EXPECT_EQ(log.linesWith(QStringLiteral("did not take the text")).size(), 0) << log.text().toStdString();
    EXPECT_EQ(QString::fromUtf8(notepad.settled()), kRunTexts.join(QString()));
    EXPECT_TRUE(notepad.stop()) << notepad.output().toStdString();
}

// A Tk program that pastes what the clipboard holds as "text/plain;charset=utf-8", and as
// UTF8_STRING only when that is refused. Tk takes an answer that names a property only once
// the property is there, and gives up after 5 s. A voice translation's two texts arrive
// whole, once each, each taken as soon as Tk has it.
TEST(TextInsertion, ATkProgramThatAsksForTheCharsetTypeFirstGetsEachTextOnce)
{
    RealApplication tk(RealApplication::Kind::TkEditor);
    const QString problem = tk.start();
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    LogCapture log;
    Insertion insertion;
    QSignalSpy fetched(&insertion.clipboard, &Clipboard::textFetched);
    const QStringList texts = kRunTexts.mid(0, 2);
    for (const QString& t : texts)
        insertion.inserter.insertText(t);
    const QByteArray expected = texts.join(QString()).toUtf8();
    ASSERT_TRUE(waitUntil([&] { return insertion.inserter.isIdle(); }, 60000)) << log.text().toStdString();
    EXPECT_TRUE(waitUntil([&] { return tk.received().size() >= expected.size(); }, 30000))
        << "received " << tk.received().toStdString();
    EXPECT_EQ(QString::fromUtf8(tk.settled()), texts.join(QString()));
    EXPECT_EQ(fetched.count(), texts.size());
    EXPECT_EQ(log.linesWith(QStringLiteral("did not take the text")).size(), 0) << log.text().toStdString();
    EXPECT_TRUE(tk.stop()) << tk.output().toStdString();
}
