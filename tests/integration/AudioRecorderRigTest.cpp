/*
 * Integration tests that drive a PulseAudioRecorderBackend against a PulseAudioRig sound server,
 * feed known speech PCM into the rig's source, and check what RQAudioRecorder writes to one file
 * in the documents directory. Each test creates a recorder with initWithContentsOfURL, feeds input
 * or withholds it, waits with waitUntil until the file reaches an expected size, then stops the
 * recorder and reads the file back. Beyond byte-exact placement of the speech, the tests cover
 * conversion from an 8 kHz 8-bit source, a missing, killed, restarted or stalled server, a server
 * without sources, and the mute state at the start and end of a recording. Failures are reported
 * through the recorder's fault() and the platform recorder's startFailure().
 */
#include "platform/foundation/ContainerPaths.h"
#include "platform/linux/PulseAudioConnection.h"
#include "platform/linux/PulseAudioRecorderBackend.h"
#include "services/speech/RQAudioRecorder.h"
#include "support/PulseAudioRig.h"
#include "support/Wait.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Every test, and every recording within a test, uses this one path; the directory is created
// first so the recorder can open the file there.
QString recordingPath()
{
    ContainerPaths::ensureDirectory(ContainerPaths::documentsDirectory());
    return ContainerPaths::documentsDirectory() + QStringLiteral("/vexo_mouse.pcm");
}

// Returns an empty array when the file cannot be opened, so a missing recording fails the later
// size and indexOf checks.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An empty array counts as all zero, so speech at the very start or end of the recording still
// passes the padding checks.
bool allZero(const QByteArray& bytes)
{
    for (char c : bytes)
        if (c != 0)
            return false;
    return true;
}

} // namespace

TEST(AudioRecorderRigTest, SpeechThroughTheDefaultSourceIsRecordedSampleForSample)
{
    PulseAudioRig rig;
    // The server log is printed only on failure, to show why the rig did not come up.
    ASSERT_TRUE(rig.start()) << rig.serverLog().toStdString();
    const QByteArray speech = PulseAudioRig::speech(QStringLiteral("press the key and speak to the mouse"));
    // 16000 bytes is 8000 16-bit samples, enough speech to match only the real signal.
    ASSERT_GT(speech.size(), 16000);
    // A quiet microphone setting is raised to 100 %; at any other volume the samples would be scaled.
    ASSERT_TRUE(rig.setSourceVolume(0.3f));

    PulseAudioRecorderBackend backend;
    EXPECT_EQ(backend.defaultInputDeviceName(), QStringLiteral("Rig Microphone"));
    // Creating the recorder already starts recording, with no separate record call; the
    // isRecording check relies on this.
    auto recorder = RQAudioRecorder::initWithContentsOfURL(QUrl::fromLocalFile(recordingPath()), backend);
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->settings().sampleRate, 16000);
    // This is checked after the recorder has started, because starting the recording is what
    // changes the 0.3 set above.
    EXPECT_NEAR(rig.sourceVolume(), 1.0f, 1e-4);

    // 3200 zero bytes, which is 1600 16-bit samples, pad each side so that everything around the
    // speech must stay zero.
    const QByteArray silence(3200, '\0');
    rig.feed(silence + speech + silence);
    // waitFed returns once the rig has taken all the input, but the file can still lag behind,
    // hence the size wait that follows.
    rig.waitFed();
    // For example, 20000 bytes of speech gives 20000 + 2 × 3200 = 26400 bytes.
    const qint64 expected = speech.size() + 2 * silence.size();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(recordingPath()).size() >= expected; }, 15000));
    recorder->stop();
    EXPECT_FALSE(recorder->isRecording());

    const QByteArray recorded = readFile(recordingPath());
    EXPECT_EQ(recorded.size() % 2, 0);
    // Finding the exact input bytes shows that the samples passed through unscaled and
    // unresampled.
    const qsizetype at = recorded.indexOf(speech);
    ASSERT_GE(at, 0) << "the speech is not inside the recording of " << recorded.size() << " bytes";
    // An even offset puts the speech on 16-bit sample boundaries.
    EXPECT_EQ(at % 2, 0);
    EXPECT_TRUE(allZero(recorded.left(at)));
    EXPECT_TRUE(allZero(recorded.mid(at + speech.size())));
    // Group and others must not be able to read the recording.
    EXPECT_EQ(QFileInfo(recordingPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(AudioRecorderRigTest, ProductMicrophoneRecordsAtEightKilohertzAndComesOutAtSixteen)
{
    PulseAudioRig rig;
    // Under this name the rig's source records at 8000 Hz and 8 bits, as the settings checks below
    // confirm.
    ASSERT_TRUE(rig.start(QStringLiteral("Vexo"))) << rig.serverLog().toStdString();
    const QByteArray speech = PulseAudioRig::speech(QStringLiteral("hello"));
    ASSERT_GT(speech.size(), 8000);

    PulseAudioRecorderBackend backend;
    auto recorder = RQAudioRecorder::initWithContentsOfURL(QUrl::fromLocalFile(recordingPath()), backend);
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->settings().sampleRate, 8000);
    EXPECT_EQ(recorder->settings().bitsPerSample, 8);
    rig.feed(speech);
    rig.waitFed();
    // 8000 Hz 8-bit: a quarter of the bytes reach the file while recording.
    EXPECT_TRUE(
        waitUntil([&] { return QFileInfo(recordingPath()).size() >= speech.size() / 4 - 400; }, 15000));
    recorder->stop();

    const QByteArray recorded = readFile(recordingPath());
    // After stop the file holds the data converted to 16 kHz 16-bit, back to about the input
    // length: 20000 input bytes allow 19000 to 21000.
    EXPECT_NEAR(static_cast<double>(recorded.size()), static_cast<double>(speech.size()),
                speech.size() * 0.05);
    // Same loudness order as the input: the converted signal is speech, not noise or silence.
    auto energy = [](const QByteArray& pcm) {
        double sum = 0;
        const auto* s = reinterpret_cast<const int16_t*>(pcm.constData());
        for (qsizetype i = 0; i < pcm.size() / 2; ++i)
            sum += double(s[i]) * s[i];
        return sum / double(pcm.size() / 2);
    };
    // The band from 0.3 to 2 times the input energy allows the 8-bit round trip to shift the
    // levels.
    EXPECT_GT(energy(recorded), energy(speech) * 0.3);
    EXPECT_LT(energy(recorded), energy(speech) * 2.0);
}

TEST(AudioRecorderRigTest, NoSoundServerGivesAnEmptyRecordingAndNoHang)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // Points at a socket that cannot exist, so no connection can be made; the old value is
    // restored at the end of the test.
    qputenv("PULSE_SERVER", "unix:/nonexistent/vexo-no-server");
    PulseAudioRecorderBackend backend;
    EXPECT_FALSE(backend.defaultInputDeviceName().has_value());
    auto recorder = RQAudioRecorder::initWithContentsOfURL(QUrl::fromLocalFile(recordingPath()), backend);
    ASSERT_TRUE(recorder);
    // The recorder object is still made, but it does not record and reports NoInput.
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->fault(), RQAudioRecorder::Fault::NoInput);
    // Stopping a recorder that never started leaves the file empty and keeps the fault.
    recorder->stop();
    EXPECT_EQ(QFileInfo(recordingPath()).size(), 0);
    EXPECT_EQ(recorder->fault(), RQAudioRecorder::Fault::NoInput);
    QString error;
    // Creating the platform recorder succeeds; the missing server only shows when record() is
    // called.
    auto platformRecorder = backend.createRecorder(recordingPath(), AudioRecorderBackend::Settings(), &error);
    ASSERT_TRUE(platformRecorder) << error.toStdString();
    EXPECT_FALSE(platformRecorder->record());
    EXPECT_EQ(platformRecorder->startFailure(), AudioFileRecorder::StartFailure::NoSoundServer);
    // Without a server the mute state is unknown rather than false.
    EXPECT_EQ(platformRecorder->isSourceMuted(), std::nullopt);
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}

// The audio input keeps one sound-server connection for all its recordings; when the
// server goes away, a recording meanwhile is empty and ends at once, and the connection
// is made again both by the next recording and, without one, in the background.
TEST(AudioRecorderRigTest, OneConnectionServesEveryRecordingAndIsMadeAgainAfterTheServerRestarts)
{
    PulseAudioRig rig;
    ASSERT_TRUE(rig.start()) << rig.serverLog().toStdString();
    const QByteArray speech = PulseAudioRig::speech(QStringLiteral("one connection for every recording"));
    ASSERT_GT(speech.size(), 16000);
    PulseAudioRecorderBackend backend;
    const QUrl url = QUrl::fromLocalFile(recordingPath());
    // Returns an empty array when the recorder did not start, so indexOf gives -1 and the
    // expectation fails.
    auto recordSpeech = [&]() -> QByteArray {
        auto recorder = RQAudioRecorder::initWithContentsOfURL(url, backend);
        if (!recorder || !recorder->isRecording())
            return QByteArray();
        rig.feed(speech);
        rig.waitFed();
        waitUntil([&] { return QFileInfo(recordingPath()).size() >= speech.size(); }, 15000);
        recorder->stop();
        return readFile(recordingPath());
    };

    for (int i = 0; i < 3; ++i)
        EXPECT_GE(recordSpeech().indexOf(speech), 0) << "recording " << i;
    // Three recordings share one connection.
    EXPECT_EQ(backend.connection().connectionsMade(), 1);

    rig.kill();
    {
        // The block scope destroys this recorder before the server restarts.
        auto recorder = RQAudioRecorder::initWithContentsOfURL(url, backend);
        ASSERT_TRUE(recorder);
        EXPECT_FALSE(recorder->isRecording());
        recorder->stop();
        EXPECT_EQ(QFileInfo(recordingPath()).size(), 0);
    }
    ASSERT_TRUE(rig.restart()) << rig.serverLog().toStdString();
    EXPECT_GE(recordSpeech().indexOf(speech), 0) << "the first recording after the restart";
    // The first recording after the restart made the second connection.
    EXPECT_EQ(backend.connection().connectionsMade(), 2);

    rig.kill();
    ASSERT_TRUE(rig.restart()) << rig.serverLog().toStdString();
    // No recording runs here, so only the background reconnect can reach three connections; this
    // wait is longer than the others.
    EXPECT_TRUE(waitUntil([&] { return backend.connection().connectionsMade() == 3; }, 20000))
        << "no connection in the background after the restart";
    EXPECT_GE(recordSpeech().indexOf(speech), 0) << "a recording on the connection made in the background";
    EXPECT_EQ(backend.connection().connectionsMade(), 3);
}

// A server that stops answering (its process stopped) holds a key press up for a bounded
// time only: the recorder comes back without recording, and records again once the
// server answers.
TEST(AudioRecorderRigTest, AStalledServerEndsTheRecordingAttemptWithoutARecording)
{
    PulseAudioRig rig;
    ASSERT_TRUE(rig.start()) << rig.serverLog().toStdString();
    const QByteArray speech = PulseAudioRig::speech(QStringLiteral("the server answers again"));
    ASSERT_GT(speech.size(), 16000);
    PulseAudioRecorderBackend backend;
    const QUrl url = QUrl::fromLocalFile(recordingPath());
    ASSERT_EQ(backend.defaultInputDeviceName(), QStringLiteral("Rig Microphone"));

    rig.stall();
    {
        // The recorder is created while the server is stopped, and resume comes only after this
        // call returns, so the test hangs here if the recorder waits for an answer without a
        // limit.
        auto recorder = RQAudioRecorder::initWithContentsOfURL(url, backend);
        rig.resume();
        ASSERT_TRUE(recorder);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_EQ(recorder->fault(), RQAudioRecorder::Fault::NoInput);
        recorder->stop();
        EXPECT_EQ(QFileInfo(recordingPath()).size(), 0);
    }

    // After resume the same backend records again without any other step.
    auto recorder = RQAudioRecorder::initWithContentsOfURL(url, backend);
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(recorder->isRecording());
    rig.feed(speech);
    rig.waitFed();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(recordingPath()).size() >= speech.size(); }, 15000));
    recorder->stop();
    EXPECT_GE(readFile(recordingPath()).indexOf(speech), 0);
    EXPECT_EQ(recorder->fault(), RQAudioRecorder::Fault::None);
}

// The source muted through the sound server (pactl, as a user mutes it) when a recording
// starts or when it ends makes the recording's fault; a source muted only in between, or
// one that is on but quiet, does not.
TEST(AudioRecorderRigTest, ASourceMutedAtTheStartOrTheEndOfARecordingIsTold)
{
    PulseAudioRig rig;
    ASSERT_TRUE(rig.start()) << rig.serverLog().toStdString();
    PulseAudioRecorderBackend backend;
    const QUrl url = QUrl::fromLocalFile(recordingPath());
    struct Case
    {
        const char* name;
        bool mutedAtStart;
        bool mutedInBetween;
        bool mutedAtEnd;
        RQAudioRecorder::Fault fault;
    };
    // mutedInBetween is applied after the start, so "muted at the start" stays muted through the
    // middle and is unmuted only at the end.
    const Case cases[] = {
        {"on but quiet", false, false, false, RQAudioRecorder::Fault::None},
        {"muted at the start", true, true, false, RQAudioRecorder::Fault::Muted},
        {"muted at the end", false, false, true, RQAudioRecorder::Fault::Muted},
        {"muted in between", false, true, false, RQAudioRecorder::Fault::None},
        {"muted throughout", true, true, true, RQAudioRecorder::Fault::Muted},
    };
    // 32000 zero bytes, so the source gives silence whether it is muted or quiet.
    const QByteArray silence(32000, '\0');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rig.setSourceMuted(c.mutedAtStart));
        auto recorder = RQAudioRecorder::initWithContentsOfURL(url, backend);
        ASSERT_TRUE(recorder);
        EXPECT_TRUE(recorder->isRecording()); // a muted source records silence
        // The fault is set as soon as the recording starts, before any data arrives.
        EXPECT_EQ(recorder->fault(),
                  c.mutedAtStart ? RQAudioRecorder::Fault::Muted : RQAudioRecorder::Fault::None);
        ASSERT_TRUE(rig.setSourceMuted(c.mutedInBetween));
        rig.feed(silence);
        rig.waitFed();
        // Waiting for the first data makes the middle mute state hold while the recording runs.
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(recordingPath()).size() > 0; }, 15000));
        ASSERT_TRUE(rig.setSourceMuted(c.mutedAtEnd));
        recorder->stop();
        EXPECT_EQ(recorder->fault(), c.fault);
    }
    // Leaves the source unmuted once all the cases are done.
    ASSERT_TRUE(rig.setSourceMuted(false));
}

// A sound server without any source: the recording cannot start, and the recorder says
// that the server has no source.
TEST(AudioRecorderRigTest, ASoundServerWithoutSourcesGivesNoRecording)
{
    PulseAudioRig rig;
    ASSERT_TRUE(rig.start()) << rig.serverLog().toStdString();
    // The server keeps running with no source at all.
    ASSERT_TRUE(rig.removeSources());
    PulseAudioRecorderBackend backend;
    EXPECT_FALSE(backend.defaultInputDeviceName().has_value());
    auto recorder = RQAudioRecorder::initWithContentsOfURL(QUrl::fromLocalFile(recordingPath()), backend);
    ASSERT_TRUE(recorder);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->fault(), RQAudioRecorder::Fault::NoInput);
    QString error;
    auto platformRecorder = backend.createRecorder(recordingPath(), AudioRecorderBackend::Settings(), &error);
    ASSERT_TRUE(platformRecorder) << error.toStdString();
    EXPECT_FALSE(platformRecorder->record());
    // NoSource tells this case apart from the NoSoundServer failure seen when there is no server.
    EXPECT_EQ(platformRecorder->startFailure(), AudioFileRecorder::StartFailure::NoSource);
}
