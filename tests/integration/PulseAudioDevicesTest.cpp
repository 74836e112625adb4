// The device list, the default input's name and the microphone authorization on a
// private sound server, and what they answer when no server is there.
#include "platform/linux/PulseAudioDevices.h"
#include "platform/linux/PulseMicrophoneAuthorization.h"
#include "support/PulseAudioRig.h"
#include "support/Wait.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PulseAudioDevices, ListsTheServersSourcesAndSinks)
{
    PulseAudioRig rig;
    // The rig's microphone gets this description, which the listing and default input name below
    // must report.
    ASSERT_TRUE(rig.start(QStringLiteral("Vexo Rig Microphone"))) << rig.serverLog().toStdString();

    PulseAudioDevices audio;
    const std::optional<QList<AudioDeviceInfo>> devices = audio.devices();
    ASSERT_TRUE(devices.has_value());
    int inputs = 0;
    int outputs = 0;
    for (const AudioDeviceInfo& d : *devices) {
        ASSERT_TRUE(d.name.has_value());
        // A device carries input channels or output channels, not both.
        EXPECT_FALSE(d.inputChannels && d.outputChannels) << "a device has one direction";
        if (d.inputChannels) {
            ++inputs;
            EXPECT_EQ(*d.name, QStringLiteral("Vexo Rig Microphone"));
            EXPECT_EQ(*d.inputChannels, 1);
        }
        if (d.outputChannels) {
            ++outputs;
            EXPECT_GE(*d.outputChannels, 1);
        }
    }
    // Exactly one input and one output are expected from the rig.
    EXPECT_EQ(inputs, 1) << "the null sink's monitor is no input device";
    EXPECT_EQ(outputs, 1);
    EXPECT_EQ(audio.defaultInputName(), QStringLiteral("Vexo Rig Microphone"));

    PulseMicrophoneAuthorization microphone;
    EXPECT_EQ(microphone.status(), MicrophoneAuthorization::Authorized);
    std::optional<bool> granted;
    // The answer must not come inside requestAccess; waitUntil then lets it be delivered.
    microphone.requestAccess([&granted](bool g) { granted = g; });
    EXPECT_FALSE(granted.has_value()) << "the answer comes later";
    ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);
}

TEST(PulseAudioDevices, WithoutAServerNothingIsListedAndNothingStarts)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // A socket path inside a fresh temporary directory surely does not exist.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir.path()) + "/no-such-socket");

    // Times the whole no-server sequence, which must fail quickly rather than wait for a server.
    QElapsedTimer clock;
    clock.start();
    PulseAudioDevices audio;
    EXPECT_FALSE(audio.devices().has_value());
    EXPECT_TRUE(audio.defaultInputName().isEmpty());
    PulseMicrophoneAuthorization microphone;
    // With no server the authorization reads Restricted and the request is answered false.
    EXPECT_EQ(microphone.status(), MicrophoneAuthorization::Restricted);
    std::optional<bool> granted;
    microphone.requestAccess([&granted](bool g) { granted = g; });
    ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
    EXPECT_FALSE(*granted);
    EXPECT_LT(clock.elapsed(), 4000) << "a missing server is not waited for";

    // Restores PULSE_SERVER, or unsets it when it was unset before, so later tests reach their own
    // server.
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}
