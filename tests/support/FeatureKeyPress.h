#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class AppProcess;
class PulseAudioRig;
class XTestDriver;

// One run of a feature key as a person makes it: press the key, wait until the
// application records from the default source, speak (play the clip into the source),
// wait until all of it is in the recording, release.
class FeatureKeyPress
{
public:
    // The X key codes of the mouse's keys under the evdev keymap.
    static constexpr quint8 kTranslationKey = 196; // F18, feature key 79
    static constexpr quint8 kDictationKey = 197;   // F19, feature key 80
    static constexpr quint8 kAssistantKey = 198;   // F20, feature key 90

    // Empty when the run was started, recorded and finished; else what went wrong.
    // `whileHeld`, when given, looks at the run once it records, before the speech plays:
    // what it returns, when not empty, is what went wrong (the key is released).
    static QString holdWhileSpeaking(AppProcess& app, XTestDriver& keys, PulseAudioRig& rig, quint8 keycode,
                                     const QByteArray& speech, const QString& recordingPath,
                                     const std::function<QString()>& whileHeld = {});
};
