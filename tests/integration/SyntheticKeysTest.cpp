// Control shortcuts posted through XTest reach the focused client as a whole
// keystroke: nothing is left held.
#include "platform/x11/X11Connection.h"
#include "platform/x11/XTestKeySynthesizer.h"
#include "support/Wait.h"
#include "support/X11KeyRecorder.h"

#include <gtest/gtest.h>

// The recorder is made before anything is posted, so it sees every event. Exactly four events,
// Control press, v press, v release, Control release, prove the chord is whole and nothing stays
// down.
TEST(SyntheticKeys, ControlVIsPressedAndReleasedInOrder)
{
    X11KeyRecorder recorder;
    ASSERT_TRUE(recorder.isValid());
    X11Connection x;
    const auto v = x.keycodesForKeysym('v');
    const auto control = x.keycodesForKeysym(0xffe3);
    ASSERT_FALSE(v.empty());
    ASSERT_FALSE(control.empty());

    XTestKeySynthesizer keys;
    ASSERT_TRUE(keys.postControlShortcut(QChar(u'v')));
    ASSERT_TRUE(waitUntil([&] { return recorder.keys().size() >= 4; }));
    const auto& got = recorder.keys();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].press && got[0].keycode == control.front());
    EXPECT_TRUE(got[1].press && got[1].keycode == v.front());
    EXPECT_TRUE(!got[2].press && got[2].keycode == v.front());
    EXPECT_TRUE(!got[3].press && got[3].keycode == control.front());

    // Upper case names the same key.
    ASSERT_TRUE(keys.postControlShortcut(QChar(u'C')));
    // The second chord adds events 4 to 7, so index 5 is its letter press. It must use the keycode
    // of lower-case 'c'.
    ASSERT_TRUE(waitUntil([&] { return recorder.keys().size() >= 8; }));
    EXPECT_EQ(recorder.keys()[5].keycode, x.keycodesForKeysym('c').front());
}
