#pragma once

#include "support/CloudAppTest.h"
#include "support/PulseAudioRig.h"
#include "support/RecordingDesktop.h"
#include "support/X11PasteTarget.h"
#include "support/XTestDriver.h"
#include "support/XTestPointer.h"

#include <QPoint>

#include <QString>

#include <functional>
#include <memory>

// A test of feature runs of the built application: one private sound server for the
// whole suite, whose default source plays one speech clip during each recording, a
// desktop that records what the application opens (with a browser), a window of
// another X client to paste into and XTest to press the feature keys and to click.
class FeatureRunTest : public CloudAppTest
{
protected:
    // Starts the suite's sound server and makes the clip that `text` speaks; a suite
    // with a clip of its own calls it from a SetUpTestSuite() of its own.
    static void startRig(const QString& text);
    // About two seconds of speech.
    static void SetUpTestSuite() { startRig(QStringLiteral("what a fine day to talk to the mouse")); }
    static void TearDownTestSuite() { s_rig.reset(); }

    void SetUp() override;

    // Where the application records.
    QString recordingPath() const { return home.documents() + QStringLiteral("/vexo_mouse.pcm"); }
    // One run of the feature key `keycode` while the clip plays; empty when it was
    // started, recorded and finished (FeatureKeyPress::holdWhileSpeaking(), with
    // `whileHeld`).
    QString holdWhileSpeaking(quint8 keycode, const std::function<QString()>& whileHeld = {});
    // A tap of the feature key `keycode` that only dismisses what the run before left on
    // screen: its release repeats the last event and is dropped. Returns once the next
    // press may start a run again; a dismissing press holds the next run off for half a
    // second, and no line tells when that has passed.
    void dismissWithKey(quint8 keycode) { dismissWithKey(keys, keycode); }
    // The same, pressed on the keyboard device of `from`.
    void dismissWithKey(XTestDriver& from, quint8 keycode);
    // The user defaults of a later start in the US (LaterStartDefaults) for runs of the KX
    // road: dictation in Chinese (simplified), translation into English, the mouse's serial
    // number held. The caller adds its own and synchronizes.
    static void writeRunDefaults();
    // Waits until the main window ("Vexo Mouse") is on the screen.
    bool waitForMainWindow();
    // Clicks at `at` in the main window.
    void clickInWindow(const QPoint& at);

    static inline std::unique_ptr<PulseAudioRig> s_rig;
    static inline QString s_rigError;

    RecordingDesktop desktop{home};
    X11PasteTarget target;
    XTestDriver keys;
    XTestPointer pointer;
};
