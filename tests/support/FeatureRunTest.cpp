/*
 * Helpers for feature-run tests. A PulseAudio rig and a speech clip, shared by all tests, are made
 * once by startRig. SetUp fails every test early when the rig could not start, and checks the
 * drivers and the browser entry. holdWhileSpeaking passes the shared rig, clip and recording path
 * to FeatureKeyPress. The other helpers dismiss a run, find and click the main window, and write
 * the defaults a run reads.
 */
#include "support/FeatureRunTest.h"

#include "support/FeatureKeyPress.h"
#include "support/LaterStartDefaults.h"
#include "support/VisibleWindows.h"
#include "support/Wait.h"

#include "platform/foundation/UserDefaults.h"

// A rig that fails to start leaves its server log in s_rigError, which SetUp reports in each test.
// The speech clip is made only on the first call.
void FeatureRunTest::startRig(const QString& text)
{
    s_rig = std::make_unique<PulseAudioRig>();
    if (!s_rig->start())
        s_rigError = s_rig->serverLog();
    if (s_speech.isEmpty())
        s_speech = PulseAudioRig::speech(text);
}

void FeatureRunTest::SetUp()
{
    // Checked before the application setup, so that nothing is started on a broken rig.
    ASSERT_TRUE(s_rigError.isEmpty()) << s_rigError.toStdString();
    ASSERT_NO_FATAL_FAILURE(CloudAppTest::SetUp());
    ASSERT_TRUE(target.isValid());
    ASSERT_TRUE(keys.isValid());
    ASSERT_TRUE(pointer.isValid());
    ASSERT_TRUE(desktop.addBrowser());
}

QString FeatureRunTest::holdWhileSpeaking(quint8 keycode, const std::function<QString()>& whileHeld)
{
    return FeatureKeyPress::holdWhileSpeaking(app, keys, *s_rig, keycode, s_speech, recordingPath(),
                                              whileHeld);
}

void FeatureRunTest::dismissWithKey(XTestDriver& device, quint8 keycode)
{
    // Only lines printed after the tap count as its outcome.
    const int from = int(app.lines().size());
    device.tap(keycode);
    ASSERT_TRUE(app.waitForLine(
        [](const QString& l) { return l.startsWith(QStringLiteral("vexo.run: dropped 11 ")); },
        kOutcomeTimeoutMs, from))
        << "the dismissing press was not handled";
    // The hold-off is a time the coordinator keeps, not an outcome to wait for: the next
    // press comes well after it.
    spinFor(1500);
}

bool FeatureRunTest::waitForMainWindow()
{
    return waitUntil([] { return !VisibleWindows::named(QStringLiteral("Vexo Mouse")).isEmpty(); }, 20000);
}

void FeatureRunTest::clickInWindow(const QPoint& at)
{
    const QStringList ids = VisibleWindows::named(QStringLiteral("Vexo Mouse"));
    ASSERT_FALSE(ids.isEmpty());
    // `at` is relative to the top-left corner of the first window with that title.
    pointer.click(pointer.windowRect(ids.first().toUInt()).topLeft() + at);
}

void FeatureRunTest::writeRunDefaults()
{
    LaterStartDefaults::write("US");
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("0"), QStringLiteral("dictationValue"));
    d.setObject(QStringLiteral("中文简体(中国)"), QStringLiteral("dictationString"));
    d.setObject(QStringLiteral("3"), QStringLiteral("translationTargetValue"));
    d.setObject(QString::fromLatin1(CloudStandIns::serialNumber), QStringLiteral("MouseSerialNumber"));
}
