// The mouse's keys beside a desktop that binds the same key codes: the built application
// and a real desktop part (Xfce's panel, LXQt's, KDE's and MATE's shortcut daemons), one
// started before the other, on the private X server and sound server. The mouse is an input
// device of its own (a second XTest device pair, named to the application); the core XTest
// keyboard is the laptop's, whose microphone-mute key sends F20's key code 198.
#include "platform/foundation/UserDefaults.h"
#include "support/DesktopShortcutDaemon.h"
#include "support/FeatureKeyPress.h"
#include "support/FeatureRunTest.h"
#include "support/LaterStartDefaults.h"
#include "support/Wait.h"
#include "support/XTestDevicePair.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

// Texts in failure messages as they read.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using Kind = DesktopShortcutDaemon::Kind;

struct DesktopCase
{
    Kind kind;
    bool desktopFirst;
};

void PrintTo(const DesktopCase& c, std::ostream* os)
{
    *os << DesktopShortcutDaemon::nameOf(c.kind) << (c.desktopFirst ? " first" : " after the application");
}

// The default source's mute as the sound server has it; nothing when it cannot be read.
std::optional<bool> sourceMuted()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("get-source-mute"), QStringLiteral("@DEFAULT_SOURCE@")});
    if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
        return std::nullopt;
    const QString out = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
    if (out == QStringLiteral("Mute: yes"))
        return true;
    if (out == QStringLiteral("Mute: no"))
        return false;
    return std::nullopt;
}

bool setSourceMuted(bool muted)
{
    return QProcess::execute(QStringLiteral("pactl"),
                             {QStringLiteral("set-source-mute"), QStringLiteral("@DEFAULT_SOURCE@"),
                              muted ? QStringLiteral("1") : QStringLiteral("0")}) == 0;
}

class DesktopShortcuts : public FeatureRunTest, public ::testing::WithParamInterface<DesktopCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FeatureRunTest::SetUp());
        ASSERT_GT(s_speech.size(), 32000);
        ASSERT_TRUE(mouse.isValid());
        ASSERT_TRUE(mouseKeys.isValid());
        ASSERT_TRUE(setSourceMuted(false));
    }
    void TearDown() override
    {
        FeatureRunTest::TearDown();
        if (HasFailure())
            std::fprintf(stderr, "---- %s ----\n%s\n", DesktopShortcutDaemon::nameOf(GetParam().kind),
                         qPrintable(daemon.output()));
        EXPECT_TRUE(daemon.stop()) << "the desktop's daemon does not end when asked to";
        setSourceMuted(false);
    }

    void startDesktop() { ASSERT_EQ(daemon.start(), QString()); }

    void launch()
    {
        writeRunDefaults();
        app.setEnvironmentVariable(QStringLiteral("VEXO_INPUT_DEVICE"), mouse.keyboardName());
        ASSERT_NO_FATAL_FAILURE(startApp("US", QStringLiteral("vexo.run.debug=true\nvexo.app.info=true")));
        target.focus();
    }

    // The laptop's microphone-mute key (198 from the core keyboard) toggles the mute, once a
    // press and back with the next. The first press is repeated until the desktop has taken
    // its shortcut: a press before that reaches no shortcut.
    void laptopKeyTogglesTheMute()
    {
        const std::optional<bool> before = sourceMuted();
        ASSERT_TRUE(before.has_value());
        bool toggled = false;
        for (int i = 0; i < 30 && !toggled; ++i) {
            keys.tap(FeatureKeyPress::kAssistantKey);
            toggled = waitUntil([&] { return sourceMuted() == !*before; }, 1000);
        }
        ASSERT_TRUE(toggled) << "the laptop's key 198 does not reach the desktop's shortcut";
        keys.tap(FeatureKeyPress::kAssistantKey);
        ASSERT_TRUE(waitUntil([&] { return sourceMuted() == *before; }, 20000))
            << "the laptop's second press does not toggle the mute back";
    }

    // One run on the mouse's key `keycode` while the clip plays.
    void speakOnTheMouse(quint8 keycode)
    {
        ASSERT_EQ(
            FeatureKeyPress::holdWhileSpeaking(app, mouseKeys, *s_rig, keycode, s_speech, recordingPath()),
            QString());
    }

    int runsBegun() { return int(app.trace().filter(QRegularExpression(QStringLiteral("^begin "))).size()); }

    DesktopShortcutDaemon daemon{GetParam().kind};
    XTestDevicePair mouse{QStringLiteral("vexo e2e mouse")};
    XTestDriver mouseKeys{mouse.masterPointer()};
};

TEST_P(DesktopShortcuts, TheMousesKeysRunTheFeaturesAndTheLaptopsKeyMutesTheMicrophone)
{
    cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("cats & dogs")});
    cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("你好"), QStringLiteral("你好世界")});
    cloud.expectKxSpeech(QStringLiteral("0"), {QStringLiteral("早上好")});
    cloud.expectTranslation(QStringLiteral("早上好 "), 0, 3, QStringLiteral("Hello"));
    if (GetParam().desktopFirst) {
        ASSERT_NO_FATAL_FAILURE(startDesktop());
        ASSERT_NO_FATAL_FAILURE(laptopKeyTogglesTheMute());
        ASSERT_NO_FATAL_FAILURE(launch());
    } else {
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(startDesktop());
        ASSERT_NO_FATAL_FAILURE(laptopKeyTogglesTheMute());
    }
    // The laptop's key started nothing in the application.
    EXPECT_EQ(runsBegun(), 0);
    EXPECT_EQ(sourceMuted(), false);

    // The mouse's F20, held while speaking (it repeats): one assistant run, the mute as it was.
    ASSERT_NO_FATAL_FAILURE(speakOnTheMouse(FeatureKeyPress::kAssistantKey));
    EXPECT_TRUE(waitUntil([&] {
        return app.windows().contains(QStringLiteral("assistant-single: cats & dogs"));
    })) << app.windows().join(u'\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !desktop.openedAddresses().isEmpty(); }));
    EXPECT_EQ(
        desktop.openedAddresses(),
        QStringList{QStringLiteral("https://%1/search?q=cats%20%26%20dogs").arg(CloudStandIns::googleHost)});
    EXPECT_EQ(runsBegun(), 1);
    EXPECT_EQ(sourceMuted(), false);

    // F19 and F18 of the mouse run as ever.
    ASSERT_NO_FATAL_FAILURE(dismissWithKey(mouseKeys, FeatureKeyPress::kAssistantKey));
    ASSERT_NO_FATAL_FAILURE(speakOnTheMouse(FeatureKeyPress::kDictationKey));
    EXPECT_TRUE(waitUntil([&] { return target.received().size() >= 1; }, 20000));
    ASSERT_NO_FATAL_FAILURE(dismissWithKey(mouseKeys, FeatureKeyPress::kDictationKey));
    ASSERT_NO_FATAL_FAILURE(speakOnTheMouse(FeatureKeyPress::kTranslationKey));
    EXPECT_TRUE(waitUntil([&] { return target.received().size() >= 3; }, 20000));
    EXPECT_EQ(target.received(), (QStringList{QStringLiteral("你好世界 "), QStringLiteral("早上好 "),
                                              QStringLiteral("Hello ")}));
    EXPECT_EQ(cloud.recordingsReceived(), 3);
    EXPECT_EQ(sourceMuted(), false);

    // The laptop's key still goes to the desktop's shortcut, and to nothing else.
    ASSERT_NO_FATAL_FAILURE(laptopKeyTogglesTheMute());
    EXPECT_EQ(runsBegun(), 3);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopShortcuts,
                         ::testing::Values(DesktopCase{Kind::Xfce, true}, DesktopCase{Kind::Xfce, false},
                                           DesktopCase{Kind::Lxqt, true}, DesktopCase{Kind::Lxqt, false},
                                           DesktopCase{Kind::Kde, true}, DesktopCase{Kind::Kde, false},
                                           DesktopCase{Kind::Mate, true}, DesktopCase{Kind::Mate, false}),
                         [](const ::testing::TestParamInfo<DesktopCase>& info) {
                             std::string name;
                             for (const char* p = DesktopShortcutDaemon::nameOf(info.param.kind); *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name + (info.param.desktopFirst ? "_DesktopFirst" : "_ApplicationFirst");
                         });

} // namespace
