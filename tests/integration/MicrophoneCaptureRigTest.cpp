// The microphone capture classes on the sound server of the PulseAudio rig: what the pipe
// source plays comes back sample for sample.
#include "platform/linux/PulseAudioCapture.h"
#include "services/capture/RQAVCaptureAudio.h"
#include "services/capture/RQMacAudioController.h"
#include "support/LogCapture.h"
#include "support/PulseAudioRig.h"
#include "support/Wait.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// An unreadable or missing file yields an empty array, so a capture that never wrote its file
// compares equal to an empty buffer.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An empty array counts as all-matching, so a speech found at the very start or end of the capture
// still passes the silence checks.
bool allBytes(const QByteArray& bytes, char value)
{
    for (char c : bytes)
        if (c != value)
            return false;
    return true;
}

// Swaps each byte pair, turning 16-bit samples from one byte order into the other; an odd trailing
// byte stays in place. For bytes 01 02 03 the result is 02 01 03.
QByteArray swapped(const QByteArray& pcm)
{
    QByteArray out = pcm;
    for (qsizetype i = 0; i + 1 < out.size(); i += 2)
        std::swap(out[i], out[i + 1]);
    return out;
}

// Test delegate that appends each block the controller hands over; every member is read and
// written under the one mutex, so the test can poll while blocks keep arriving.
class BlockRecorder : public RQMacAudioControllerDelegate
{
public:
    void processBuffer(const RQAudioBuffer* buffer) override
    {
        QMutexLocker lock(&mutex);
        // Appends mDataByteSize bytes from mData; count counts calls, not bytes, and is what the
        // input-off check compares.
        all.append(static_cast<const char*>(buffer->mData), qsizetype(buffer->mDataByteSize));
        ++count;
    }
    QByteArray taken()
    {
        QMutexLocker lock(&mutex);
        // Returns a copy made under the lock, so the caller can search it while more blocks are
        // appended.
        return all;
    }
    int blocks()
    {
        QMutexLocker lock(&mutex);
        return count;
    }
    QMutex mutex;
    QByteArray all;
    int count = 0;
};

class MicrophoneCaptureRigTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The speech is built once from the text and shared by every test of the suite;
        // TearDownTestSuite frees it.
        speech = new QByteArray(PulseAudioRig::speech(QStringLiteral("capture every sample of this")));
    }
    static void TearDownTestSuite()
    {
        delete speech;
        speech = nullptr;
    }
    void SetUp() override
    {
        // Stops early on a speech too short to test with; on a failed rig start the server log is
        // printed as the reason.
        ASSERT_GT(speech->size(), 16000);
        ASSERT_TRUE(rig.start()) << rig.serverLog().toStdString();
    }
    static inline QByteArray* speech = nullptr;
    PulseAudioRig rig;
    PulseAudioCapture capture;
};

} // namespace

TEST_F(MicrophoneCaptureRigTest, BufferIsASampleExactSliceOfWhatPlayed)
{
    RQAVCaptureAudio audio(capture);
    audio.start();
    // Zero bytes framing the speech give a known lead-in and tail, so the checks after stop can
    // tell that nothing around the speech was added or altered.
    const QByteArray silence(3200, '\0');
    rig.feed(silence + *speech + silence);
    // Mid-capture: a copy while the speech is still coming in.
    ASSERT_TRUE(waitUntil([&] { return audio.bufferData().size() >= speech->size() / 2; }, 20000));
    const QByteArray middle = audio.bufferData();
    rig.waitFed();
    // Capture counts as complete only when the whole speech and a full trailing silence are
    // buffered; finding the speech alone would stop before the tail has arrived.
    ASSERT_TRUE(waitUntil(
        [&] {
            return audio.bufferData().indexOf(*speech) >= 0 &&
                   audio.bufferData().size() >=
                       audio.bufferData().indexOf(*speech) + speech->size() + silence.size();
        },
        20000));
    audio.stop();
    const QByteArray captured = audio.bufferData();
    EXPECT_TRUE(captured.startsWith(middle)) << "a copy taken while capturing is a prefix";
    const qsizetype at = captured.indexOf(*speech);
    ASSERT_GE(at, 0);
    // An even offset means the speech starts on a 16-bit sample boundary, not in the middle of a
    // sample.
    EXPECT_EQ(at % 2, 0);
    EXPECT_TRUE(allBytes(captured.left(at), '\0'));
    EXPECT_TRUE(allBytes(captured.mid(at + speech->size()), '\0'));
    // After stop the file at testAudioPath must equal the buffer byte for byte.
    EXPECT_EQ(readFile(RQAVCaptureAudio::testAudioPath()), captured);

    // A second stop writes the same bytes; a new start begins empty and captures anew.
    audio.stop();
    EXPECT_EQ(readFile(RQAVCaptureAudio::testAudioPath()), captured);
    audio.start();
    // start empties the buffer before any new audio arrives.
    EXPECT_TRUE(audio.bufferData().isEmpty());
    rig.feed(*speech);
    rig.waitFed();
    ASSERT_TRUE(waitUntil([&] { return audio.bufferData().indexOf(*speech) >= 0; }, 20000));
    audio.stop();
}

TEST_F(MicrophoneCaptureRigTest, ControllerHandsOnBigEndianBlocksAndWritesTheAiffFile)
{
    RQMacAudioController controller(capture);
    // The default source's index is what deviceName and bufferSize are asked about.
    const std::optional<AudioCapture::SourceInfo> source = capture.defaultSource(nullptr);
    ASSERT_TRUE(source);
    EXPECT_EQ(controller.deviceName(source->index), QStringLiteral("Rig Microphone"));
    EXPECT_GT(controller.bufferSize(source->index), 0u);
    BlockRecorder recorder;
    controller.setDelegate(&recorder);
    controller.start();
    rig.feed(*speech);
    rig.waitFed();
    // The controller hands on big-endian samples, so the expected bytes are the speech with every
    // 16-bit sample byte-swapped.
    const QByteArray expected = swapped(*speech);
    ASSERT_TRUE(waitUntil([&] { return recorder.taken().indexOf(expected) >= 0; }, 20000));

    // Input off: the stream is corked; nothing muted or otherwise arrives after that.
    ASSERT_TRUE(controller.microphoneInput(false));
    EXPECT_TRUE(controller.mute());
    // The block count taken while input is off must not change after feeding and waiting, which
    // shows nothing was delivered.
    const int blocks = recorder.blocks();
    rig.feed(*speech);
    rig.waitFed();
    spinFor(500);
    EXPECT_EQ(recorder.blocks(), blocks);
    ASSERT_TRUE(controller.microphoneInput(true));
    EXPECT_FALSE(controller.mute());
    rig.feed(*speech);
    // waitUntil returns as soon as any new block arrives, before the feed has finished.
    EXPECT_TRUE(waitUntil([&] { return recorder.blocks() > blocks; }, 20000));
    rig.waitFed();
    controller.stop();
    controller.setDelegate(nullptr);

    const QString aiff = RQMacAudioController::recordFilePath();
    // Runs soxi with one option on the record file and returns its trimmed output; if soxi cannot
    // run, the output is empty and the comparisons fail.
    auto soxi = [&](const char* option) {
        QProcess p;
        p.start(QStringLiteral("soxi"), {QString::fromLatin1(option), aiff});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(soxi("-t"), QStringLiteral("aiff"));
    EXPECT_EQ(soxi("-r"), QStringLiteral("16000"));
    EXPECT_EQ(soxi("-c"), QStringLiteral("1"));
    EXPECT_EQ(soxi("-b"), QStringLiteral("16"));
    // Converts the AIFF to raw signed 16-bit little-endian, so the samples compare to the speech
    // as played, without swapping.
    QProcess sox;
    sox.start(QStringLiteral("sox"), {aiff, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
                                      QStringLiteral("signed-integer"), QStringLiteral("-b"),
                                      QStringLiteral("16"), QStringLiteral("-L"), QStringLiteral("-")});
    ASSERT_TRUE(sox.waitForFinished(20000));
    EXPECT_GE(sox.readAllStandardOutput().indexOf(*speech), 0) << "the debug file holds what played";
}

TEST(MicrophoneCaptureNoServerTest, StartAndStopSucceedWithAnEmptyBuffer)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // Points the client at a socket path that does not exist, so every connection attempt fails.
    qputenv("PULSE_SERVER", "unix:/nonexistent/vexo-no-server");
    PulseAudioCapture capture;
    {
        LogCapture log;
        RQAVCaptureAudio audio(capture);
        audio.start();
        audio.stop();
        EXPECT_TRUE(audio.bufferData().isEmpty());
        EXPECT_EQ(readFile(RQAVCaptureAudio::testAudioPath()), QByteArray());
        // The failed start logs exactly one matching line; the full log is printed otherwise.
        EXPECT_EQ(log.linesWith(QStringLiteral("Error getting video input device: ")).size(), 1)
            << log.text().toStdString();
    }
    {
        RQMacAudioController controller(capture);
        // With no server, turning input on reports false, and start and stop must still return.
        EXPECT_FALSE(controller.microphoneInput(true));
        controller.start();
        controller.stop();
    }
    QString error;
    int status = 0;
    // A failed start returns false and fills in both the error text and a nonzero status.
    EXPECT_FALSE(capture.start(
        AudioCapture::Format{}, false, [](const QByteArray&) {}, &error, &status));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(status, 0);
    // Restores PULSE_SERVER, or unsets it when it was unset before, so later tests in the process
    // reach their own server.
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
}
