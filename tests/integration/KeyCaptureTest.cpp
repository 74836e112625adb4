// The feature keys captured on a real X server: grabbed keys reach no other client,
// every other key does, and each press and release is posted once; what a key's press
// used up of the latches is latched again at its release. A combination that another
// program holds stays with it; the other keys keep working.
#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/foundation/FoundationText.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11KeyTap.h"
#include "services/support/RQChangeLanguage.h"
#include "support/KeyboardLayout.h"
#include "support/StderrCapture.h"
#include "support/TestHome.h"
#include "support/Wait.h"
#include "support/X11KeyRecorder.h"
#include "support/X11ShortcutHolder.h"
#include "support/XTestDevicePair.h"
#include "support/XTestDriver.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace {

constexpr quint8 kF18 = 196, kF19 = 197, kF20 = 198;
constexpr quint8 kControl = 37, kLetterA = 38;

// The application's key capture on the X server of the test, with what it posts and
// how many key events its filter has handled.
class KeyCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform = Platform::createFake();
        platform->keyTap = std::make_unique<X11KeyTap>();
        delegate = std::make_unique<AppDelegate>(*platform);
        // The delegate's filter, counted.
        platform->keyTap->setFilter([this](quint16 keyCode, quint32 type) {
            ++handled;
            return delegate->postNotificationWithKeyCode(keyCode, type);
        });
        NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("KeyNSNotificationCenter"),
            [this](const Notification& n) { posted << n.userInfo; });
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(waitUntil([&] { return platform->keyTap->isInstalled(); }, 20000));
        ASSERT_TRUE(recorder.isValid());
        recorder.focus();
    }

    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(&observer);
        delegate.reset();
    }

    // Waits until the filter has handled `count` key events in all.
    bool handledAtLeast(int count)
    {
        return waitUntil([&] { return handled >= count; }, 20000);
    }

    // Waits until the focused window has what was typed so far: a key it receives after
    // everything else has come through.
    bool recorderCaughtUp()
    {
        const int before = recorder.releases(kLetterA);
        driver.tap(kLetterA);
        return waitUntil([&] { return recorder.releases(kLetterA) > before; }, 20000);
    }

    static QVariantMap event(const char* type, const char* keycode)
    {
        return {{QStringLiteral("type"), QString::fromLatin1(type)},
                {QStringLiteral("keycode"), QString::fromLatin1(keycode)}};
    }

    TestHome home;
    QObject observer;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<AppDelegate> delegate;
    QList<QVariantMap> posted;
    int handled = 0;
    XTestDriver driver;
    X11KeyRecorder recorder;
};

TEST_F(KeyCapture, FeatureKeysAreConsumedAndPostedOnce)
{
    driver.tap(kF19);
    driver.tap(kF18);
    driver.tap(kF20);
    ASSERT_TRUE(handledAtLeast(6));
    ASSERT_TRUE(recorderCaughtUp());
    EXPECT_EQ(posted, (QList<QVariantMap>{event("10", "80"), event("11", "80"), event("10", "79"),
                                          event("11", "79"), event("10", "90"), event("11", "90")}));
    for (quint8 key : {kF18, kF19, kF20})
        EXPECT_EQ(recorder.presses(key) + recorder.releases(key), 0) << int(key);
}

TEST_F(KeyCapture, OtherKeysReachTheFocusedWindow)
{
    driver.tap(195);
    driver.tap(199);
    ASSERT_TRUE(recorderCaughtUp());
    EXPECT_EQ(recorder.presses(195), 1);
    EXPECT_EQ(recorder.releases(195), 1);
    EXPECT_EQ(recorder.presses(199), 1);
    EXPECT_EQ(recorder.releases(199), 1);
    // A feature key after them is the first thing the application sees.
    driver.tap(kF19);
    ASSERT_TRUE(handledAtLeast(2));
    EXPECT_EQ(posted, (QList<QVariantMap>{event("10", "80"), event("11", "80")}));
}

TEST_F(KeyCapture, HeldKeyRepeatsKeyDownsAndReleasesOnce)
{
    driver.press(kF19);
    ASSERT_TRUE(waitUntil([&] { return posted.size() >= 3; }, 20000));
    driver.release(kF19);
    ASSERT_TRUE(waitUntil([&] { return !posted.isEmpty() && posted.last() == event("11", "80"); }, 20000));
    // Nothing of the held key comes after its release.
    const int upTo = int(posted.size());
    driver.tap(kF20);
    ASSERT_TRUE(waitUntil([&] { return !posted.isEmpty() && posted.last() == event("11", "90"); }, 20000));
    ASSERT_EQ(posted.size(), upTo + 2);
    for (int i = 0; i < upTo; ++i) {
        EXPECT_EQ(posted.at(i).value(QStringLiteral("keycode")), QStringLiteral("80"));
        EXPECT_EQ(posted.at(i).value(QStringLiteral("type")),
                  i + 1 < upTo ? QStringLiteral("10") : QStringLiteral("11"));
    }
    ASSERT_TRUE(recorderCaughtUp());
    EXPECT_EQ(recorder.presses(kF19), 0);
}

TEST_F(KeyCapture, WhatAKeysPressUsedUpOfTheLatchesIsLatchedAgainAtItsRelease)
{
    constexpr quint8 kShiftL = 50;
    struct Case
    {
        const char* name;
        quint8 key;
        QString layouts;
        // A tap of this key under StickyKeys, or latches made through XKB's request, as a
        // program of the user's may.
        quint8 tapped;
        quint8 latchMods;
        int latchGroup;
        // The key held until it repeats.
        bool held;
    };
    const QString us = QStringLiteral("us");
    const Case cases[] = {
        {"Shift tapped under StickyKeys, then F19", kF19, us, kShiftL, 0, 0, false},
        {"Shift tapped under StickyKeys, then F20 held", kF20, us, kShiftL, 0, 0, true},
        {"Control and Alt latched by the XKB request, then F18", kF18, us, 0,
         XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, 0, false},
        {"the second layout latched by the XKB request, then F19", kF19, QStringLiteral("us,ru"), 0, 0, 1,
         false},
    };
    for (const Case& c : cases) {
        KeyboardLayout::Reset reset;
        ASSERT_TRUE(KeyboardLayout::set(c.layouts)) << c.name;
        if (c.tapped) {
            ASSERT_TRUE(KeyboardLayout::setStickyKeys(true)) << c.name;
            driver.tap(c.tapped);
            driver.sync();
        }
        if (c.latchMods) {
            ASSERT_TRUE(KeyboardLayout::latchMods(c.latchMods)) << c.name;
        }
        if (c.latchGroup) {
            ASSERT_TRUE(KeyboardLayout::latchGroup(c.latchGroup)) << c.name;
        }
        const KeyboardLayout::State before = KeyboardLayout::state();
        ASSERT_TRUE(before.latchedMods || before.latchedGroup) << c.name;

        const qsizetype from = posted.size();
        driver.press(c.key);
        ASSERT_TRUE(waitUntil([&] { return posted.size() >= from + (c.held ? 3 : 1); }, 20000)) << c.name;
        driver.release(c.key);
        ASSERT_TRUE(waitUntil(
            [&] {
                return posted.size() > from &&
                       posted.last().value(QStringLiteral("type")) == QStringLiteral("11");
            },
            20000))
            << c.name;
        EXPECT_TRUE(waitUntil([&] { return KeyboardLayout::state() == before; })) << c.name;
        const KeyboardLayout::State after = KeyboardLayout::state();
        EXPECT_EQ(after.latchedMods, before.latchedMods) << c.name;
        EXPECT_EQ(after.latchedGroup, before.latchedGroup) << c.name;
        EXPECT_EQ(after.stickyKeys, before.stickyKeys) << c.name;
        // They are latches as they were: the next key the user types uses them up.
        ASSERT_TRUE(recorderCaughtUp()) << c.name;
        EXPECT_TRUE(waitUntil([&] {
            const KeyboardLayout::State s = KeyboardLayout::state();
            return !s.latchedMods && !s.latchedGroup;
        })) << c.name;
    }
}

TEST_F(KeyCapture, ReinstallingLeavesOneGrab)
{
    for (int i = 0; i < 10; ++i)
        delegate->checkKeyCode();
    ASSERT_TRUE(platform->keyTap->isInstalled());
    driver.tap(kF19);
    driver.tap(kF20);
    ASSERT_TRUE(handledAtLeast(4));
    EXPECT_EQ(posted, (QList<QVariantMap>{event("10", "80"), event("11", "80"), event("10", "90"),
                                          event("11", "90")}));
}

TEST_F(KeyCapture, WithoutNetworkAKeyShowsOneNoticeAndPostsNothing)
{
    delegate->isNetwork = false;
    driver.tap(kF19);
    driver.tap(kF19);
    ASSERT_TRUE(handledAtLeast(4));
    EXPECT_TRUE(posted.isEmpty());
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<RQAppAdaptWindowController*>(w) && w->isVisible())
            ++shown;
    }
    EXPECT_EQ(shown, 1);
    ASSERT_NE(delegate->appAdaptWindow(), nullptr);
    EXPECT_EQ(delegate->appAdaptWindow()->text(),
              RQChangeLanguage::localizedString(QStringLiteral("networksoundnolinkString")));
    EXPECT_NE(delegate->appAdaptWindow()->text(), QStringLiteral("networksoundnolinkString"));
}

// Another program holds Control+F19 before the application starts.
class KeyCaptureBesideAShortcut : public KeyCapture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(holder.isHeld());
        KeyCapture::SetUp();
    }

    StderrCapture capture;
    X11ShortcutHolder holder{kF19, XCB_MOD_MASK_CONTROL};
};

TEST_F(KeyCaptureBesideAShortcut, OnlyTheHeldCombinationIsLeftToTheOtherProgram)
{
    // F18 and F20 reach the application and not the focused window; so does F19 alone.
    driver.tap(kF18);
    driver.tap(kF20);
    driver.tap(kF19);
    ASSERT_TRUE(handledAtLeast(6));
    EXPECT_EQ(posted, (QList<QVariantMap>{event("10", "79"), event("11", "79"), event("10", "90"),
                                          event("11", "90"), event("10", "80"), event("11", "80")}));

    // Control+F19 goes to the program holding it.
    driver.press(kControl);
    driver.tap(kF19);
    driver.release(kControl);
    ASSERT_TRUE(waitUntil([&] { return holder.presses() == 1; }, 20000));
    ASSERT_TRUE(recorderCaughtUp());
    for (quint8 key : {kF18, kF19, kF20})
        EXPECT_EQ(recorder.presses(key) + recorder.releases(key), 0) << int(key);
    // The application saw nothing of it: the next key it handles is F20.
    driver.tap(kF20);
    ASSERT_TRUE(handledAtLeast(8));
    EXPECT_EQ(posted.mid(6), (QList<QVariantMap>{event("10", "90"), event("11", "90")}));

    // The notice names the combination; the log line its key code and modifiers.
    ASSERT_NE(delegate->keyCaptureNotice(), nullptr);
    EXPECT_TRUE(delegate->keyCaptureNotice()->isVisible());
    const QString text = delegate->keyCaptureNotice()->text();
    // F19's key carries no symbol under the evdev keymap: the shortcut is on the key itself.
    EXPECT_EQ(text, FoundationText::format(
                        RQChangeLanguage::localizedString(QStringLiteral("keycapture_key_heldString")),
                        {QStringLiteral("Ctrl+F19"), QStringLiteral("Ctrl+F19")}));
    EXPECT_TRUE(text.contains(QStringLiteral("Ctrl+F19"))) << text.toStdString();
    const QString err = QString::fromLocal8Bit(capture.text());
    EXPECT_TRUE(err.contains(QStringLiteral("key code 197 (F19) with modifiers Control is held by another "
                                            "client")))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("X11 session"))) << err.toStdString();

    // The reinstallation at every USB scan keeps the capture and says nothing again.
    auto* notice = delegate->keyCaptureNotice();
    for (int i = 0; i < 3; ++i)
        delegate->checkKeyCode();
    EXPECT_EQ(delegate->keyCaptureNotice(), notice);
    EXPECT_EQ(QString::fromLocal8Bit(capture.text()).count(QStringLiteral("key code 197")), 1);
    driver.tap(kF19);
    ASSERT_TRUE(handledAtLeast(10));
    EXPECT_EQ(posted.mid(8), (QList<QVariantMap>{event("10", "80"), event("11", "80")}));
}

// The notice is as tall as its text in every language. Its screenshots are left in
// build/screenshots/ for a person to look at.
TEST_F(KeyCaptureBesideAShortcut, TheNoticeHoldsItsWholeText)
{
    const QString folder = QStringLiteral(VEXO_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* code : {"en", "zh-Hans", "zh-Hant", "zh-HK", "ja"}) {
        RQChangeLanguage::setUserLanguage(QString::fromLatin1(code));
        const QString expected = FoundationText::format(
            RQChangeLanguage::localizedString(QStringLiteral("keycapture_key_heldString")),
            {QStringLiteral("Ctrl+F19"), QStringLiteral("Ctrl+F19")});
        // The next activation names the keys again, in the language of the moment.
        delegate->applicationDidBecomeActive();
        ASSERT_TRUE(waitUntil(
            [&] {
                RQAppAdaptWindowController* n = delegate->keyCaptureNotice();
                return n && n->isVisible() && n->text() == expected && n->windowHandle() &&
                       n->windowHandle()->isExposed();
            },
            20000))
            << code;
        RQAppAdaptWindowController* notice = delegate->keyCaptureNotice();
        const auto* label = notice->findChild<QLabel*>(QStringLiteral("detailLabelTF"));
        const auto* button = notice->findChild<QPushButton*>(QStringLiteral("closeBtn"));
        ASSERT_TRUE(label && button);
        // A top-level window takes its new height once the X server has granted it; the
        // layout follows that event.
        EXPECT_TRUE(waitUntil([&] { return label->height() >= label->heightForWidth(label->width()); }))
            << code << ": the text is " << label->heightForWidth(label->width()) << " high, its label "
            << label->height();
        const QRect text(label->mapTo(notice, QPoint(0, 0)), label->size());
        const QRect ok(button->mapTo(notice, QPoint(0, 0)), button->size());
        EXPECT_TRUE(notice->rect().contains(text)) << code;
        EXPECT_TRUE(notice->rect().contains(ok)) << code;
        EXPECT_LE(text.bottom(), ok.top()) << code;

        // On the screen once the OK button is drawn, in its colour.
        QImage shot;
        const QRect frame = notice->frameGeometry();
        ASSERT_TRUE(waitUntil(
            [&] {
                shot = notice->screen()
                           ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                           .toImage();
                return !shot.isNull() &&
                       shot.pixelColor(ok.left() + 12, ok.center().y()) == QColor(0xFB, 0x97, 0x61);
            },
            20000))
            << code;
        EXPECT_TRUE(
            shot.save(folder + QStringLiteral("/keycapture_key_held_%1.png").arg(QLatin1String(code))));
    }
}

// The mouse is a keyboard device of its own (a second XTest device pair, named to the
// application as its input device), and a desktop holds F20's key code 198 with every
// modifier, as the microphone-mute shortcut of a desktop does; the core XTest keyboard is
// the laptop's, whose microphone-mute key sends the same key code.
class KeyCaptureFromTheMouseAlone : public KeyCapture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mouse.isValid());
        ASSERT_TRUE(mouseKeys.isValid());
        qputenv("VEXO_INPUT_DEVICE", mouse.keyboardName().toUtf8());
        if (desktopFirst()) {
            desktop.emplace(kF20, XCB_MOD_MASK_ANY);
            ASSERT_TRUE(desktop->isHeld());
        }
        KeyCapture::SetUp();
        if (!desktopFirst()) {
            desktop.emplace(kF20, XCB_MOD_MASK_ANY);
            ASSERT_TRUE(desktop->isHeld()) << "the application took the desktop's shortcut";
        }
    }
    void TearDown() override
    {
        KeyCapture::TearDown();
        qunsetenv("VEXO_INPUT_DEVICE");
    }
    bool desktopFirst() const { return GetParam(); }

    XTestDevicePair mouse{QStringLiteral("vexo test mouse")};
    XTestDriver mouseKeys{mouse.masterPointer()};
    std::optional<X11ShortcutHolder> desktop;
};

TEST_P(KeyCaptureFromTheMouseAlone, TheMousesKeysReachTheApplicationAndTheOtherKeyboardsTheDesktop)
{
    // Nothing is held from the mouse: no notice.
    EXPECT_TRUE(platform->keyTap->heldElsewhere().isEmpty());
    EXPECT_TRUE(delegate->keyCaptureNotice() == nullptr || !delegate->keyCaptureNotice()->isVisible());

    mouseKeys.tap(kF20);
    mouseKeys.tap(kF18);
    mouseKeys.tap(kF19);
    ASSERT_TRUE(handledAtLeast(6));
    EXPECT_EQ(posted, (QList<QVariantMap>{event("10", "90"), event("11", "90"), event("10", "79"),
                                          event("11", "79"), event("10", "80"), event("11", "80")}));
    EXPECT_EQ(desktop->presses(), 0);

    // The laptop's key 198 goes to the desktop's shortcut, and to nothing else.
    driver.tap(kF20);
    ASSERT_TRUE(waitUntil([&] { return desktop->presses() == 1; }, 20000));
    mouseKeys.tap(kF20);
    ASSERT_TRUE(handledAtLeast(8));
    EXPECT_EQ(posted.mid(6), (QList<QVariantMap>{event("10", "90"), event("11", "90")}));
    EXPECT_EQ(desktop->presses(), 1);

    // The laptop's F18 and F19 key codes are its own keys: they reach the focused window.
    driver.tap(kF18);
    driver.tap(kF19);
    ASSERT_TRUE(recorderCaughtUp());
    EXPECT_EQ(recorder.presses(kF18), 1);
    EXPECT_EQ(recorder.presses(kF19), 1);
    EXPECT_EQ(recorder.presses(kF20), 0);
    EXPECT_EQ(handled, 8);

    // The reinstallation at every USB scan keeps it so.
    for (int i = 0; i < 3; ++i)
        delegate->checkKeyCode();
    driver.tap(kF20);
    ASSERT_TRUE(waitUntil([&] { return desktop->presses() == 2; }, 20000));
    mouseKeys.tap(kF19);
    ASSERT_TRUE(handledAtLeast(10));
    EXPECT_EQ(posted.mid(8), (QList<QVariantMap>{event("10", "80"), event("11", "80")}));
}

TEST_P(KeyCaptureFromTheMouseAlone, AHeldMouseKeyRepeatsKeyDownsAndReleasesOnce)
{
    mouseKeys.press(kF20);
    ASSERT_TRUE(waitUntil([&] { return posted.size() >= 3; }, 20000));
    mouseKeys.release(kF20);
    ASSERT_TRUE(waitUntil([&] { return !posted.isEmpty() && posted.last() == event("11", "90"); }, 20000));
    const int upTo = int(posted.size());
    mouseKeys.tap(kF19);
    ASSERT_TRUE(waitUntil([&] { return !posted.isEmpty() && posted.last() == event("11", "80"); }, 20000));
    ASSERT_EQ(posted.size(), upTo + 2);
    for (int i = 0; i < upTo; ++i) {
        EXPECT_EQ(posted.at(i).value(QStringLiteral("keycode")), QStringLiteral("90"));
        EXPECT_EQ(posted.at(i).value(QStringLiteral("type")),
                  i + 1 < upTo ? QStringLiteral("10") : QStringLiteral("11"));
    }
    EXPECT_EQ(desktop->presses(), 0);
}

INSTANTIATE_TEST_SUITE_P(WhicheverStartsFirst, KeyCaptureFromTheMouseAlone, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "DesktopFirst" : "ApplicationFirst");
                         });

// The mouse's device cannot be told (the name given is no device of the server): the keys
// are taken from every keyboard as before, and the notice names the desktop's shortcut
// on F20's key as desktops name it.
TEST(KeyCaptureGrab, WithoutTheMousesDeviceTheNoticeNamesTheDesktopsShortcut)
{
    qputenv("VEXO_INPUT_DEVICE", "no such device");
    X11ShortcutHolder desktop(kF20, XCB_MOD_MASK_ANY);
    ASSERT_TRUE(desktop.isHeld());
    X11KeyTap tap;
    EXPECT_TRUE(tap.install());
    EXPECT_FALSE(tap.capturesMouseOnly());
    EXPECT_EQ(tap.heldElsewhere(), QStringList{QStringLiteral("F20")});
    // Under the evdev keymap of the X server F20's key carries XF86AudioMicMute.
    EXPECT_EQ(tap.heldShortcuts(), QStringList{QStringLiteral("XF86AudioMicMute")});
    qunsetenv("VEXO_INPUT_DEVICE");
}

// Told the device nodes of the mouse's input devices, the tap finds the mouse's keyboard by
// the "Device Node" the X server gives it, and takes the keys from it alone.
TEST(KeyCaptureGrab, TheMousesKeyboardIsFoundByItsDeviceNode)
{
    XTestDevicePair mouse(QStringLiteral("vexo node mouse"));
    ASSERT_TRUE(mouse.isValid());
    ASSERT_TRUE(mouse.setDeviceNode(QStringLiteral("/dev/input/event42")));
    XTestDriver mouseKeys(mouse.masterPointer());
    XTestDriver laptop;
    X11ShortcutHolder desktop(kF20, XCB_MOD_MASK_ANY);
    ASSERT_TRUE(desktop.isHeld());

    X11KeyTap tap;
    QList<QPair<quint16, quint32>> seen;
    tap.setFilter([&](quint16 keyCode, quint32 type) {
        seen.append({keyCode, type});
        return true;
    });
    tap.setMouseDeviceNodes({QStringLiteral("/dev/input/event4"), QStringLiteral("/dev/input/event42")});
    ASSERT_TRUE(tap.install());
    EXPECT_TRUE(tap.capturesMouseOnly());
    EXPECT_TRUE(tap.heldElsewhere().isEmpty());

    laptop.tap(kF20);
    ASSERT_TRUE(waitUntil([&] { return desktop.presses() == 1; }, 20000));
    mouseKeys.tap(kF20);
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }, 20000));
    EXPECT_EQ(seen, (QList<QPair<quint16, quint32>>{{90, KeyTap::kKeyDown}, {90, KeyTap::kKeyUp}}));
    EXPECT_EQ(desktop.presses(), 1);

    // Other nodes: the mouse is not among the server's keyboards, and the keys are taken
    // from every keyboard as before.
    tap.setMouseDeviceNodes({QStringLiteral("/dev/input/event4")});
    ASSERT_TRUE(tap.install());
    EXPECT_FALSE(tap.capturesMouseOnly());
    EXPECT_EQ(tap.heldElsewhere(), QStringList{QStringLiteral("F20")});
}

TEST(KeyCaptureGrab, AKeyHeldWithEveryModifierIsLeftOutAndTheOthersAreCaptured)
{
    // Another client holds F19 with any modifiers.
    X11Connection other;
    ASSERT_TRUE(other.isValid());
    auto cookie = xcb_grab_key_checked(other.get(), 1, other.root(), XCB_MOD_MASK_ANY, kF19,
                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    ASSERT_EQ(xcb_request_check(other.get(), cookie), nullptr);

    X11KeyTap tap;
    EXPECT_TRUE(tap.isTrusted());
    EXPECT_TRUE(tap.install());
    EXPECT_TRUE(tap.isInstalled());
    EXPECT_EQ(tap.heldElsewhere(), QStringList{QStringLiteral("F19")});

    // Once the other client lets go, installation holds every feature key.
    xcb_ungrab_key(other.get(), kF19, other.root(), XCB_MOD_MASK_ANY);
    std::free(xcb_get_input_focus_reply(other.get(), xcb_get_input_focus(other.get()), nullptr));
    EXPECT_TRUE(tap.install());
    EXPECT_TRUE(tap.heldElsewhere().isEmpty());
    EXPECT_EQ(tap.featureKeyCode(kF18), 79);
    EXPECT_EQ(tap.featureKeyCode(kF19), 80);
    EXPECT_EQ(tap.featureKeyCode(kF20), 90);
    EXPECT_EQ(tap.featureKeyCode(195), 0);
}

TEST(KeyCaptureGrab, EveryKeyHeldElsewhereIsNoCapture)
{
    X11Connection other;
    ASSERT_TRUE(other.isValid());
    for (quint8 key : {kF18, kF19, kF20})
        ASSERT_EQ(xcb_request_check(other.get(),
                                    xcb_grab_key_checked(other.get(), 1, other.root(), XCB_MOD_MASK_ANY, key,
                                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
                  nullptr);
    X11KeyTap tap;
    EXPECT_FALSE(tap.install());
    EXPECT_FALSE(tap.isInstalled());
    EXPECT_EQ(tap.heldElsewhere(), (QStringList{"F18", "F19", "F20"}));
}

} // namespace
