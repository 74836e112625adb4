// Insertions run one after another: each text waits until the target has fetched the
// one before it (or the fetch timeout passes), so none is lost or overtaken.
#include "platform/TextInserter.h"

#include "doubles/FakeClipboard.h"
#include "doubles/FakeKeySynthesizer.h"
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
    rig.clipboard.fetch();
    EXPECT_TRUE(waitUntil([&] { return rig.inserter.isIdle(); }));
    ASSERT_EQ(inserted.count(), 3);
    EXPECT_EQ(inserted.at(2).at(0).toString(), QStringLiteral("third"));
    EXPECT_TRUE(inserted.at(2).at(1).toBool());
    EXPECT_EQ(rig.clipboard.content, QStringLiteral("third"));
}

TEST(TextInserter, ATargetThatNeverFetchesHoldsTheNextTextOnlyUntilTheTimeout)
{
    Rig rig;
    EXPECT_EQ(rig.inserter.fetchTimeout(), 300);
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
