#include "support/FeatureKeyPress.h"

#include "support/AppProcess.h"
#include "support/PulseAudioRig.h"
#include "support/Wait.h"
#include "support/XTestDriver.h"

#include <QFileInfo>

QString FeatureKeyPress::holdWhileSpeaking(AppProcess& app, XTestDriver& keys, PulseAudioRig& rig,
                                           quint8 keycode, const QByteArray& speech,
                                           const QString& recordingPath,
                                           const std::function<QString()>& whileHeld)
{
    auto size = [&recordingPath] { return QFileInfo(recordingPath).size(); };
    const int before = int(app.lines().size());
    const bool earlier = size() > 0;
    keys.press(keycode);
    if (!app.waitForLine([](const QString& l) { return l.startsWith(QStringLiteral("vexo.run: begin ")); },
                         10000, before)) {
        keys.release(keycode);
        return QStringLiteral("the press started no run");
    }
    // A recording of an earlier run is replaced: nothing new arrives before the source
    // is fed, so the file is empty once the new recorder has it.
    if (earlier && !waitUntil([&] { return size() == 0; }, 10000)) {
        keys.release(keycode);
        return QStringLiteral("the recording of the earlier run was not replaced");
    }
    // The pipe source delivers only what is written into it: silence until the
    // recording grows, so that none of the speech plays before the recorder listens.
    const QByteArray silence(3200, '\0');
    bool recording = false;
    for (int i = 0; i < 50 && !recording; ++i) {
        rig.feed(silence);
        recording = waitUntil([&] { return size() > 0; }, 200);
    }
    if (!recording) {
        keys.release(keycode);
        return QStringLiteral("nothing is recorded");
    }
    if (whileHeld) {
        const QString problem = whileHeld();
        if (!problem.isEmpty()) {
            keys.release(keycode);
            return problem;
        }
    }
    const qint64 start = size();
    rig.feed(speech + silence);
    const bool heard = waitUntil([&] { return size() >= start + speech.size() + silence.size(); }, 20000);
    rig.waitFed();
    keys.release(keycode);
    if (!heard)
        return QStringLiteral("the speech did not reach the recording");
    if (!app.waitForLine([](const QString& l) { return l.startsWith(QStringLiteral("vexo.run: finish ")); },
                         10000, before))
        return QStringLiteral("the release finished no run");
    return QString();
}
