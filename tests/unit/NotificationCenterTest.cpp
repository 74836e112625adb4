/*
 * Checks the notification center. Observers register a callback per object and name, and a post
 * calls the matching callbacks at once, in the order they were added, each receiving the userInfo.
 * Removing an observer during a post, destroying an observer object, or removing it by name stops
 * later calls to it.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>

// b registers before a, so b's callback runs first. a's callback for "Other" does not run when "N"
// is posted.
TEST(NotificationCenter, DeliversSynchronouslyInRegistrationOrder)
{
    NotificationCenter center;
    QObject a, b;
    QStringList calls;
    center.addObserver(&b, QStringLiteral("N"), [&](const Notification& n) {
        calls << QStringLiteral("b:") + n.userInfo.value(QStringLiteral("k")).toString();
    });
    center.addObserver(&a, QStringLiteral("N"), [&](const Notification&) { calls << QStringLiteral("a"); });
    center.addObserver(&a, QStringLiteral("Other"),
                       [&](const Notification&) { calls << QStringLiteral("other"); });
    center.postNotificationName(QStringLiteral("N"), nullptr, {{QStringLiteral("k"), QStringLiteral("v")}});
    EXPECT_EQ(calls, (QStringList{QStringLiteral("b:v"), QStringLiteral("a")}));
}

// After first is destroyed, only third stays registered for "N", so observerCount is 1 and third's
// count reaches 2. Removing third by name then leaves a post of "N" calling nobody.
TEST(NotificationCenter, RemovalDuringAPostAndDestroyedObservers)
{
    NotificationCenter center;
    auto first = std::make_unique<QObject>();
    QObject second, third;
    int secondCalls = 0, thirdCalls = 0;
    // The first observer removes the second while the post runs: the second is not called.
    center.addObserver(first.get(), QStringLiteral("N"),
                       [&](const Notification&) { center.removeObserver(&second); });
    center.addObserver(&second, QStringLiteral("N"), [&](const Notification&) { ++secondCalls; });
    center.addObserver(&third, QStringLiteral("N"), [&](const Notification&) { ++thirdCalls; });
    center.postNotificationName(QStringLiteral("N"));
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(thirdCalls, 1);

    // A destroyed observer is never called again.
    first.reset();
    center.postNotificationName(QStringLiteral("N"));
    EXPECT_EQ(thirdCalls, 2);
    EXPECT_EQ(center.observerCount(QStringLiteral("N")), 1);

    center.removeObserver(&third, QStringLiteral("N"));
    center.postNotificationName(QStringLiteral("N"));
    EXPECT_EQ(thirdCalls, 2);
}
