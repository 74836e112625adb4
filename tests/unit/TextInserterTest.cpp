// Insertions run one after another: the keystroke waits until the target has asked which
// types the clipboard offers (or a short bound) and until the user holds no modifier key
// (or a bound), and each text waits until the target has taken the one before it (or the
// take bound passes), so none is lost, doubled or overtaken.
#include "platform/TextInserter.h"

#include "doubles/FakeClipboard.h"
#include "doubles/FakeKeySynthesizer.h"
#include "support/LogCapture.h"
#include "support/Wait.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct Rig
{
    FakeClipboard clipboard;
    FakeKeySynthesizer keys;
    TextInserter inserter{clipboard, keys};
};

} // namespace

TEST(TextInserter, EachTextWaitsForTheFetchOfThePreviousOne)
{
    Rig rig;
    rig.inserter.setFetchTimeout(60000);
    QSignalSpy inserted(&rig.inserter, &TextInserter::inserted);
    rig.inserter.insertText(QStringLiteral("first"));
    rig.inserter.insertText(QString());
    rig.inserter.insertText(QStringLiteral("second"));
    rig.inserter.insertText(QStringLiteral("third"));
    // Nothing happens before the event loop runs the insertion.
    EXPECT_TRUE(rig.clipboard.written.isEmpty());

    // The first is written; the second waits for its fetch, whatever else the loop runs.
    ASSERT_TRUE(waitUntil([&] { return !rig.clipboard.written.isEmpty(); }));
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(rig.clipboard.written, QStringList{QStringLiteral("first")});
    EXPECT_EQ(rig.keys.posted, QStringList{QStringLiteral("Control+v")});

    EXPECT_EQ(rig.clipboard.fetch(), QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return rig.clipboard.written.size() >= 2; }));
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(rig.clipboard.written, (QStringList{"first", "second"}));
    // A fetch while nothing waits changes nothing; a second fetch of the same text neither.
    EXPECT_EQ(rig.clipboard.fetch(), QStringLiteral("second"));
    EXPECT_EQ(rig.clipboard.fetch(), QStringLiteral("second"));
    ASSERT_TRUE(waitUntil([&] { return rig.clipboard.written.size() >= 3; }));
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(rig.clipboard.written, (QStringList{"first", "second", "third"}));
    EXPECT_EQ(rig.keys.posted.size(), 3);
    EXPECT_FALSE(rig.inserter.isIdle());
    // The keyboard map is given back once, after the last text.
    EXPECT_EQ(rig.keys.done, 0);
    rig.clipboard.fetch();
    EXPECT_TRUE(waitUntil([&] { return rig.inserter.isIdle(); }));
    EXPECT_EQ(rig.keys.done, 1);
    ASSERT_EQ(inserted.count(), 3);
    EXPECT_EQ(inserted.at(2).at(0).toString(), QStringLiteral("third"));
    EXPECT_TRUE(inserted.at(2).at(1).toBool());
    EXPECT_EQ(rig.clipboard.content, QStringLiteral("third"));
}

TEST(TextInserter, ATargetThatNeverFetchesHoldsTheNextTextOnlyUntilTheTimeout)
{
    Rig rig;
    EXPECT_EQ(rig.inserter.fetchTimeout(), 2000);
    const int timeout = 1000;
    rig.inserter.setFetchTimeout(timeout);
    QElapsedTimer clock; // started before the timeout, so it never reads less than it
    clock.start();
    rig.inserter.insertText(QStringLiteral("a"));
    rig.inserter.insertText(QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return !rig.clipboard.written.isEmpty(); }));
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(rig.clipboard.written, QStringList{QStringLiteral("a")});
    ASSERT_TRUE(waitUntil([&] { return rig.clipboard.written.size() == 2; }));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), timeout * 95 / 100);
    EXPECT_EQ(rig.clipboard.written, (QStringList{"a", "b"}));
    ASSERT_TRUE(waitUntil([&] { return rig.inserter.isIdle(); }));
}

TEST(TextInserter, AKeystrokeThatCannotBePostedLeavesTheTextAndGoesOn)
{
    Rig rig;
    rig.inserter.setFetchTimeout(60000);
    rig.keys.fails = true;
    QSignalSpy inserted(&rig.inserter, &TextInserter::inserted);
    rig.inserter.insertText(QStringLiteral("a"));
    rig.inserter.insertText(QStringLiteral("b"));
    // Nothing can fetch what was never pasted, so nothing waits.
    ASSERT_TRUE(waitUntil([&] { return rig.inserter.isIdle(); }));
    EXPECT_EQ(rig.clipboard.written, (QStringList{"a", "b"}));
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_FALSE(inserted.at(0).at(1).toBool());
    EXPECT_EQ(rig.clipboard.content, QStringLiteral("b"));
}

TEST(TextInserter, TheTextIsPastedWithTheKeystrokeOfTheFocusedWindow)
{
    Rig rig;
    // The platform tells a terminal emulator in front.
    rig.keys.pasteChord = QStringLiteral("Control+Shift+v");
    rig.inserter.insertText(QStringLiteral("ls"));
    ASSERT_TRUE(waitUntil([&] { return !rig.keys.posted.isEmpty(); }));
    EXPECT_EQ(rig.keys.posted, QStringList{QStringLiteral("Control+Shift+v")});
    EXPECT_EQ(rig.clipboard.content, QStringLiteral("ls"));
}

TEST(TextInserter, TheKeystrokeWaitsForTheTargetToAskForTheTypesOrTheBound)
{
    Rig rig;
    rig.inserter.setFetchTimeout(60000);
    rig.clipboard.asksTypes = false;
    rig.keys.window = 0x2a00007;
    rig.inserter.insertText(QStringLiteral("a"));
    rig.inserter.insertText(QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return !rig.clipboard.written.isEmpty(); }));
    ASSERT_TRUE(waitForQueued());
    // The clipboard is told which window the paste goes to before the text is set.
    EXPECT_EQ(rig.clipboard.awaited, QList<quint64>{0x2a00007});
    EXPECT_EQ(rig.keys.posted, QStringList());
    // A fetch before the keystroke is not the paste: the next text still waits.
    rig.clipboard.fetch();
    rig.clipboard.askTypes();
    EXPECT_EQ(rig.keys.posted, QStringList{QStringLiteral("Control+v")});
    EXPECT_EQ(rig.clipboard.posted, 1);
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(rig.clipboard.written, QStringList{QStringLiteral("a")});

    // A target that never asks for the types gets the keystroke after a short bound.
    QElapsedTimer clock;
    clock.start();
    rig.clipboard.fetch();
    ASSERT_TRUE(waitUntil([&] { return rig.keys.posted.size() == 2; }));
    EXPECT_GE(clock.elapsed(), 95);
    EXPECT_EQ(rig.clipboard.written, (QStringList{"a", "b"}));
    rig.clipboard.fetch();
    EXPECT_TRUE(waitUntil([&] { return rig.inserter.isIdle(); }));
}

TEST(TextInserter, AModifierTheUserHoldsIsWaitedForThenLetGo)
{
    {
        Rig rig;
        rig.keys.held = true;
        rig.inserter.insertText(QStringLiteral("a"));
        ASSERT_TRUE(waitUntil([&] { return !rig.clipboard.written.isEmpty(); }));
        ASSERT_TRUE(waitForQueued());
        EXPECT_EQ(rig.keys.posted, QStringList());
        rig.keys.setHeld(false);
        EXPECT_EQ(rig.keys.posted, QStringList{QStringLiteral("Control+v")});
    }
    {
        Rig rig;
        LogCapture log;
        rig.keys.held = true;
        QElapsedTimer clock;
        clock.start();
        rig.inserter.insertText(QStringLiteral("a"));
        // Another modifier coming and going does not end the wait while one is held.
        ASSERT_TRUE(waitUntil([&] { return !rig.clipboard.written.isEmpty(); }));
        rig.keys.setHeld(true);
        ASSERT_TRUE(waitUntil([&] { return !rig.keys.posted.isEmpty(); }));
        EXPECT_GE(clock.elapsed(), 950);
        EXPECT_EQ(rig.keys.posted, QStringList{QStringLiteral("Control+v (held keys let go)")});
        EXPECT_EQ(log.linesWith(QStringLiteral("still held")).size(), 1) << log.text().toStdString();
    }
}

TEST(TextInserter, AProgramThatAnswersPingsGetsTheKeystrokeOnceCaughtUpAndHoldsTheNextTextUntilItGotThere)
{
    Rig rig;
    rig.clipboard.pings = true;
    LogCapture log;
    rig.inserter.insertText(QStringLiteral("a"));
    rig.inserter.insertText(QStringLiteral("b"));
    ASSERT_TRUE(waitUntil([&] { return !rig.clipboard.written.isEmpty(); }));
    // Well past the bound of a program that answers no ping, nothing is posted.
    QElapsedTimer clock;
    clock.start();
    ASSERT_FALSE(waitUntil([&] { return !rig.keys.posted.isEmpty(); }, 500));
    rig.clipboard.catchUp();
    EXPECT_EQ(rig.keys.posted, QStringList{QStringLiteral("Control+v")});

    // Past the take bound, the program has still not got to the keystroke: the next text
    // waits, with one line.
    clock.restart();
    ASSERT_TRUE(waitUntil([&] { return !log.linesWith(QStringLiteral("has not got to")).isEmpty(); }));
    EXPECT_GE(clock.elapsed(), rig.inserter.fetchTimeout() * 95 / 100);
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(rig.clipboard.written, QStringList{QStringLiteral("a")});
    // It gets there and takes the text: the next one goes.
    rig.clipboard.reachPaste(true);
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(rig.clipboard.written, QStringList{QStringLiteral("a")});
    rig.clipboard.fetch();
    ASSERT_TRUE(waitUntil([&] { return rig.clipboard.written.size() == 2; }));
    rig.clipboard.catchUp();
    ASSERT_EQ(rig.keys.posted.size(), 2);
    rig.clipboard.fetch();
    ASSERT_TRUE(waitUntil([&] { return rig.inserter.isIdle(); }));

    // Getting to the keystroke without asking ends the wait only once the take bound has
    // passed.
    rig.inserter.insertText(QStringLiteral("c"));
    rig.inserter.insertText(QStringLiteral("d"));
    ASSERT_TRUE(waitUntil([&] { return rig.clipboard.written.size() == 3; }));
    rig.clipboard.catchUp();
    ASSERT_EQ(rig.keys.posted.size(), 3);
    clock.restart();
    rig.clipboard.reachPaste(false);
    ASSERT_TRUE(waitForQueued());
    EXPECT_EQ(rig.clipboard.written.size(), 3);
    ASSERT_TRUE(waitUntil([&] { return rig.clipboard.written.size() == 4; }));
    EXPECT_GE(clock.elapsed(), rig.inserter.fetchTimeout() * 95 / 100);
    EXPECT_EQ(log.linesWith(QStringLiteral("has not got to")).size(), 1) << log.text().toStdString();
    EXPECT_EQ(log.linesWith(QStringLiteral("did not take the text within")).size(), 1)
        << log.text().toStdString();
    // Not there after the take bound, then there without asking: it will not take the text.
    rig.clipboard.catchUp();
    ASSERT_EQ(rig.keys.posted.size(), 4);
    ASSERT_TRUE(waitUntil([&] { return log.linesWith(QStringLiteral("has not got to")).size() == 2; }));
    rig.clipboard.reachPaste(false);
    EXPECT_TRUE(waitUntil([&] { return rig.inserter.isIdle(); }));
    EXPECT_EQ(log.linesWith(QStringLiteral("did not take the text within")).size(), 1)
        << log.text().toStdString();
    EXPECT_EQ(log.linesWith(QStringLiteral("got to the paste keystroke and did not take")).size(), 1)
        << log.text().toStdString();
    // The keyboard map is given back after each idle moment: after b, and after d.
    EXPECT_EQ(rig.keys.done, 2);
}

TEST(TextInserter, AProgramThatHasNotGotToTheKeystrokeHoldsTheNextTextWhileItsWindowHasTheFocus)
{
    Rig rig;
    rig.clipboard.pings = true;
    rig.keys.window = 0x2a00007;
    LogCapture log;
    QSignalSpy inserted(&rig.inserter, &TextInserter::inserted);
    QElapsedTimer clock;
    clock.start();
    rig.inserter.insertText(QStringLiteral("a"));
    rig.inserter.insertText(QStringLiteral("b"));
    // It never catches up: the keystroke goes after the long bound, into its queue.
    ASSERT_TRUE(waitUntil([&] { return !rig.keys.posted.isEmpty(); }, 30000));
    EXPECT_GE(clock.elapsed(), 9500);
    EXPECT_EQ(log.linesWith(QStringLiteral("has not caught up")).size(), 1) << log.text().toStdString();
    // It has not got to the keystroke: b waits, however long, with one line.
    ASSERT_TRUE(waitUntil([&] { return !log.linesWith(QStringLiteral("has not got to")).isEmpty(); }));
    ASSERT_FALSE(waitUntil([&] { return rig.clipboard.written.size() > 1; }, 9000));
    EXPECT_EQ(log.linesWith(QStringLiteral("has not got to")).size(), 1) << log.text().toStdString();
    EXPECT_TRUE(inserted.isEmpty());
    // The user goes to another window: b goes there, and a is not told as pasted.
    rig.keys.window = 0x3c00004;
    ASSERT_TRUE(waitUntil([&] { return rig.clipboard.written.size() == 2; }));
    EXPECT_EQ(rig.clipboard.awaited, (QList<quint64>{0x2a00007, 0x3c00004}));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(0).toString(), QStringLiteral("a"));
    EXPECT_FALSE(inserted.at(0).at(1).toBool());
    rig.clipboard.catchUp();
    rig.clipboard.fetch();
    ASSERT_TRUE(waitUntil([&] { return rig.inserter.isIdle(); }));
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_TRUE(inserted.at(1).at(1).toBool());
}

TEST(TextInserter, AWindowLeftOrGoneBeforeItGotToTheKeystrokeReleasesTheNextTextAsNotPasted)
{
    // The focus on another window, or on none (the window is gone).
    for (const quint64 focusAfter : {quint64(0x3c00004), quint64(0)}) {
        Rig rig;
        rig.clipboard.pings = true;
        rig.inserter.setFetchTimeout(300);
        rig.keys.window = 0x2a00007;
        QSignalSpy inserted(&rig.inserter, &TextInserter::inserted);
        rig.inserter.insertText(QStringLiteral("a"));
        rig.inserter.insertText(QStringLiteral("b"));
        ASSERT_TRUE(waitUntil([&] { return rig.clipboard.written.size() == 1; })) << focusAfter;
        rig.clipboard.catchUp();
        ASSERT_EQ(rig.keys.posted.size(), 1) << focusAfter;
        // Well past the take bound, b still waits.
        ASSERT_FALSE(waitUntil([&] { return rig.clipboard.written.size() > 1; }, 1500)) << focusAfter;
        rig.keys.window = focusAfter;
        ASSERT_TRUE(waitUntil([&] { return rig.clipboard.written.size() == 2; })) << focusAfter;
        ASSERT_EQ(inserted.count(), 1) << focusAfter;
        EXPECT_FALSE(inserted.at(0).at(1).toBool()) << focusAfter;
        EXPECT_EQ(rig.clipboard.awaited.last(), focusAfter);
    }
}

TEST(TextInserter, ATextIsToldAsPastedOnlyOnceTaken)
{
    Rig rig;
    rig.inserter.setFetchTimeout(300);
    QSignalSpy inserted(&rig.inserter, &TextInserter::inserted);
    rig.inserter.insertText(QStringLiteral("taken"));
    ASSERT_TRUE(waitUntil([&] { return !rig.keys.posted.isEmpty(); }));
    ASSERT_TRUE(waitForQueued());
    // The keystroke is out, the text not taken yet: nothing is told.
    EXPECT_TRUE(inserted.isEmpty());
    rig.clipboard.fetch();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_TRUE(inserted.at(0).at(1).toBool());
    // Never taken: told, once the take bound has passed, as not pasted.
    rig.inserter.insertText(QStringLiteral("never taken"));
    ASSERT_TRUE(waitUntil([&] { return inserted.count() == 2; }));
    EXPECT_EQ(inserted.at(1).at(0).toString(), QStringLiteral("never taken"));
    EXPECT_FALSE(inserted.at(1).at(1).toBool());
    EXPECT_EQ(rig.keys.posted.size(), 2);
}

TEST(TextInserter, TheUserGoingToAnotherWindowBeforeTheKeystrokeSendsItThereOnceThatWindowIsReady)
{
    Rig rig;
    rig.clipboard.pings = true;
    rig.keys.window = 0x2a00007;
    rig.inserter.insertText(QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return rig.clipboard.written.size() == 1; }));
    rig.keys.window = 0x3c00004;
    // The first window's program catches up: the keystroke waits for the other one.
    rig.clipboard.catchUp();
    EXPECT_TRUE(rig.keys.posted.isEmpty());
    EXPECT_EQ(rig.clipboard.awaited, (QList<quint64>{0x2a00007, 0x3c00004}));
    rig.clipboard.catchUp();
    EXPECT_EQ(rig.keys.posted, QStringList{QStringLiteral("Control+v")});
    rig.clipboard.fetch();
    EXPECT_TRUE(waitUntil([&] { return rig.inserter.isIdle(); }));
    EXPECT_EQ(rig.clipboard.written, QStringList{QStringLiteral("a")});
}
