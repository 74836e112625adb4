// Texts inserted one after another reach another X client in order, through the
// CLIPBOARD selection and Control-V posted with XTest, even when the target is slow.
#include "platform/TextInserter.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/XTestKeySynthesizer.h"

#include "support/Wait.h"
#include "support/X11PasteTarget.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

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
