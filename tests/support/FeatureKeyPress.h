#pragma once

#include <QByteArray>
#include <QString>

class AppProcess;
class PulseAudioRig;
class XTestDriver;

// One run of a feature key as a person makes it: press the key, wait until the
// application records from the default source, speak (play the clip into the source),
// wait until all of it is in the recording, release.
class FeatureKeyPress
{
public:
    // Empty when the run was started, recorded and finished; else what went wrong.
    static QString holdWhileSpeaking(AppProcess& app, XTestDriver& keys, PulseAudioRig& rig, quint8 keycode,
                                     const QByteArray& speech, const QString& recordingPath);
};
