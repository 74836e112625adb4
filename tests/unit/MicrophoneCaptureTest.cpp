// The microphone capture classes on the fake capture: the locked buffer under a producer
// thread, the file written at stop, no sound server, and the controller's blocks (byte
// order, mute, cork) with its AIFF debug file.
#include "doubles/FakeAudioCapture.h"
#include "platform/foundation/ContainerPaths.h"
#include "services/capture/RQAVCaptureAudio.h"
#include "services/capture/RQMacAudioController.h"
#include "support/LogCapture.h"
#include "support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Little-endian 16-bit samples of a rising and falling tone, never two equal bytes in a row.
QByteArray tone(int samples)
{
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        // The pattern steps by 977 modulo 30011 and shifts down by 15000, so values run from
        // -15000 to 15010. For example, i = 1 gives 977 - 15000 = -14023, written low byte first.
        const qint16 v = qint16((i * 977) % 30011 - 15000);
        pcm.append(char(v & 0xFF));
        pcm.append(char((v >> 8) & 0xFF));
    }
    return pcm;
}

// Swaps each pair of bytes, turning 16-bit little-endian samples into big-endian and back; a
// trailing odd byte stays in place.
QByteArray swapped(const QByteArray& pcm)
{
    QByteArray out = pcm;
    for (qsizetype i = 0; i + 1 < out.size(); i += 2)
        std::swap(out[i], out[i + 1]);
    return out;
}

// A missing or unreadable file yields an empty array.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True when neither the group nor others may read or write the file.
bool privateFile(const QString& path)
{
    return (QFileInfo(path).permissions() &
            (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)) == 0;
}

// Collects the blocks the controller hands on, from the capture thread.
class BlockRecorder : public RQMacAudioControllerDelegate
{
public:
    // Runs on the capture thread, so the block's bytes and the channel count are copied under the
    // mutex. taken returns a copy of the list under the same lock.
    void processBuffer(const RQAudioBuffer* buffer) override
    {
        QMutexLocker lock(&mutex);
        blocks << QByteArray(static_cast<const char*>(buffer->mData), qsizetype(buffer->mDataByteSize));
        channels = buffer->mNumberChannels;
    }
    QList<QByteArray> taken()
    {
        QMutexLocker lock(&mutex);
        return blocks;
    }
    QMutex mutex;
    QList<QByteArray> blocks;
    quint32 channels = 0;
};

// Runs soxi with one option on the file, waits up to 20 seconds, and returns its trimmed output.
// If soxi cannot run, the output is empty and the comparisons fail.
QString soxi(const QString& option, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("soxi"), {option, path});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

// Start must open a 16 kHz mono little-endian stream. The fake stream then plays 200000 samples
// from its own thread while the loop copies the buffer. Each copy must be a prefix of the tone at
// least as long as the one before, and once playing is done the buffer must equal the whole tone.
// Stop closes the stream and writes the buffer to testAudio.pcm in the documents directory, with
// no group or other access.
TEST(RQAVCaptureAudioTest, EveryCopyUnderAProducerThreadIsAPrefix)
{
    FakeAudioCapture capture;
    RQAVCaptureAudio audio(capture);
    audio.start();
    ASSERT_TRUE(capture.lastStream);
    EXPECT_EQ(capture.startedFormats.last().sampleRate, 16000);
    EXPECT_EQ(capture.startedFormats.last().channels, 1);
    EXPECT_EQ(capture.startedFormats.last().byteOrder, AudioCapture::ByteOrder::LittleEndian);

    const QByteArray pcm = tone(200000);
    capture.lastStream->play(pcm, 322, false);
    qsizetype previous = 0;
    int copies = 0;
    while (!capture.lastStream->played()) {
        const QByteArray copy = audio.bufferData();
        ASSERT_TRUE(pcm.startsWith(copy)) << "copy " << copies << " of " << copy.size() << " bytes";
        ASSERT_GE(copy.size(), previous);
        previous = copy.size();
        ++copies;
    }
    EXPECT_EQ(audio.bufferData(), pcm);
    audio.stop();
    EXPECT_FALSE(capture.lastStream) << "stop ends the capture";
    const QString path = ContainerPaths::documentsDirectory() + QStringLiteral("/testAudio.pcm");
    EXPECT_EQ(RQAVCaptureAudio::testAudioPath(), path);
    EXPECT_EQ(readFile(path), pcm);
    EXPECT_TRUE(privateFile(path));

    // Two stops write the same file; a new start begins empty.
    audio.stop();
    EXPECT_EQ(readFile(path), pcm);
    audio.start();
    EXPECT_TRUE(audio.bufferData().isEmpty());
    ASSERT_TRUE(capture.lastStream);
    ASSERT_TRUE(capture.lastStream->deliver(pcm.left(640)));
    EXPECT_EQ(audio.bufferData(), pcm.left(640));
    // A start while running empties the buffer and goes on capturing.
    FakeAudioCaptureStream* running = capture.lastStream;
    audio.start();
    EXPECT_EQ(capture.lastStream, running);
    EXPECT_TRUE(audio.bufferData().isEmpty());
    ASSERT_TRUE(running->deliver(pcm.mid(640, 320)));
    EXPECT_EQ(audio.bufferData(), pcm.mid(640, 320));
    audio.stop();
    EXPECT_FALSE(capture.lastStream);
    EXPECT_EQ(readFile(path), pcm.mid(640, 320));
}

// With no default source, the constructor logs the error once. Start opens no stream and leaves
// the buffer empty, and stop still writes a file of zero bytes.
TEST(RQAVCaptureAudioTest, WithoutASoundServerStartAndStopSucceedEmpty)
{
    FakeAudioCapture capture;
    capture.defaultSourceInfo.reset();
    LogCapture log;
    RQAVCaptureAudio audio(capture);
    EXPECT_EQ(log.linesWith(QStringLiteral("Error getting video input device: cannot reach the sound server"))
                  .size(),
              1)
        << log.text().toStdString();
    audio.start();
    EXPECT_TRUE(capture.startedFormats.isEmpty());
    EXPECT_TRUE(audio.bufferData().isEmpty());
    audio.stop();
    EXPECT_TRUE(QFileInfo::exists(RQAVCaptureAudio::testAudioPath()));
    EXPECT_EQ(QFileInfo(RQAVCaptureAudio::testAudioPath()).size(), 0);
}

// The controller logs the device name and a buffer size of 320, and opens a big-endian 16 kHz
// stream that is not corked. It hands each block to the delegate with its bytes swapped from the
// tone's little-endian order, and audioDataPCMLen(0) returns the latest block.
TEST(RQMacAudioControllerTest, BlocksAreBigEndianAndMutedOnesAllFF)
{
    FakeAudioCapture capture;
    LogCapture log;
    RQMacAudioController controller(capture);
    EXPECT_EQ(log.linesWith(QStringLiteral("DeviceName: Fake Microphone")).size(), 1);
    EXPECT_EQ(log.linesWith(QStringLiteral("BufferSize: 320")).size(), 1);
    BlockRecorder recorder;
    controller.setDelegate(&recorder);
    controller.start();
    ASSERT_TRUE(capture.lastStream);
    FakeAudioCaptureStream* stream = capture.lastStream;
    EXPECT_EQ(stream->format().byteOrder, AudioCapture::ByteOrder::BigEndian);
    EXPECT_EQ(stream->format().sampleRate, 16000);
    EXPECT_FALSE(stream->isCorked());

    const QByteArray pcm = tone(1600);
    ASSERT_TRUE(stream->deliver(pcm.left(640)));
    ASSERT_TRUE(stream->deliver(pcm.mid(640, 1000)));
    ASSERT_EQ(recorder.taken().size(), 2);
    EXPECT_EQ(recorder.taken()[0], swapped(pcm.left(640)));
    EXPECT_EQ(recorder.taken()[1], swapped(pcm.mid(640, 1000)));
    EXPECT_EQ(recorder.channels, 1u);
    EXPECT_EQ(controller.audioDataPCMLen(0), swapped(pcm.mid(640, 1000)));
    // An empty block is not handed on, and leaves nothing behind.
    ASSERT_TRUE(stream->deliver(QByteArray()));
    EXPECT_EQ(recorder.taken().size(), 2);
    EXPECT_TRUE(controller.audioDataPCMLen(0).isEmpty());

    // The server refuses to cork: the input stays on, muted.
    stream->refuseCork = true;
    EXPECT_FALSE(controller.microphoneInput(false));
    EXPECT_TRUE(controller.mute());
    ASSERT_TRUE(stream->deliver(pcm.mid(1640, 500)));
    ASSERT_TRUE(stream->deliver(pcm.mid(2140, 500)));
    ASSERT_EQ(recorder.taken().size(), 4);
    // A muted block keeps the delivered size, 500 bytes, with every byte 0xFF.
    for (int i : {2, 3}) {
        EXPECT_EQ(recorder.taken()[i].size(), 500);
        EXPECT_EQ(recorder.taken()[i], QByteArray(500, char(0xFF)));
    }
    // Corked, nothing comes; back on, the microphone's bytes again.
    stream->refuseCork = false;
    EXPECT_TRUE(controller.microphoneInput(false));
    EXPECT_TRUE(stream->isCorked());
    // deliver returns false on a corked stream, and nothing reaches the recorder.
    EXPECT_FALSE(stream->deliver(pcm.left(100)));
    EXPECT_TRUE(controller.microphoneInput(true));
    EXPECT_FALSE(controller.mute());
    EXPECT_FALSE(stream->isCorked());
    ASSERT_TRUE(stream->deliver(pcm.mid(2640, 560)));
    ASSERT_EQ(recorder.taken().size(), 5);
    EXPECT_EQ(recorder.taken()[4], swapped(pcm.mid(2640, 560)));

    controller.stop();
    EXPECT_FALSE(capture.lastStream);
    controller.setDelegate(nullptr);

    // The debug file holds every block the microphone gave, muted ones included.
    const QString aiff = RQMacAudioController::recordFilePath();
    EXPECT_EQ(aiff, ContainerPaths::documentsDirectory() + QStringLiteral("/Record.aiff"));
    EXPECT_TRUE(privateFile(aiff));
    EXPECT_EQ(soxi(QStringLiteral("-t"), aiff), QStringLiteral("aiff"));
    EXPECT_EQ(soxi(QStringLiteral("-r"), aiff), QStringLiteral("16000"));
    EXPECT_EQ(soxi(QStringLiteral("-c"), aiff), QStringLiteral("1"));
    EXPECT_EQ(soxi(QStringLiteral("-b"), aiff), QStringLiteral("16"));
    EXPECT_EQ(soxi(QStringLiteral("-s"), aiff), QString::number((640 + 1000 + 500 + 500 + 560) / 2));
    QProcess sox;
    sox.start(QStringLiteral("sox"), {aiff, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
                                      QStringLiteral("signed-integer"), QStringLiteral("-b"),
                                      QStringLiteral("16"), QStringLiteral("-L"), QStringLiteral("-")});
    ASSERT_TRUE(sox.waitForFinished(20000));
    EXPECT_EQ(sox.readAllStandardOutput(), pcm.left(2640) + pcm.mid(2640, 560));
}

// Switching the input off before start returns true, and the stream then opens corked. deviceName
// and bufferSize look sources up by index: 3 finds the added USB source with its 441, 7 gives the
// default's name, and 99 gives a false name and size 0. Without a default source,
// microphoneInput(true) returns false, and start and stop can still be called.
TEST(RQMacAudioControllerTest, InputSwitchedOffBeforeStartOpensCorkedAndDevicesByIndex)
{
    FakeAudioCapture capture;
    capture.otherSources.insert(
        3, AudioCapture::SourceInfo{3, QStringLiteral("usb.mic"), QStringLiteral("USB Mic"), 441});
    RQMacAudioController controller(capture);
    EXPECT_TRUE(controller.microphoneInput(false));
    controller.start();
    ASSERT_TRUE(capture.lastStream);
    EXPECT_TRUE(capture.lastStream->isCorked());
    EXPECT_EQ(controller.deviceName(3), QStringLiteral("USB Mic"));
    EXPECT_EQ(controller.bufferSize(3), 441u);
    EXPECT_EQ(controller.deviceName(7), QStringLiteral("Fake Microphone"));
    EXPECT_FALSE(controller.deviceName(99));
    EXPECT_EQ(controller.bufferSize(99), 0u);
    controller.stop();

    // Without a sound server nothing starts and the input cannot be switched.
    FakeAudioCapture none;
    none.defaultSourceInfo.reset();
    RQMacAudioController alone(none);
    EXPECT_FALSE(alone.microphoneInput(true));
    alone.start();
    alone.stop();
}

// convertAudioBufferListToData returns the block unchanged and logs its size. The logged volume,
// 32766, equals the sum of the three samples: 1 - 2 + 32767.
TEST(RQMacAudioControllerTest, ConvertKeepsACopyAndLogsTheSamples)
{
    FakeAudioCapture capture;
    RQMacAudioController controller(capture);
    LogCapture log;
    const QByteArray block("\x00\x01\xff\xfe\x7f\xff", 6); // 1, -2, 32767 big-endian
    EXPECT_EQ(controller.convertAudioBufferListToData(block), block);
    EXPECT_EQ(log.linesWith(QStringLiteral("Datasize of buffer: 6")).size(), 1);
    EXPECT_EQ(log.linesWith(QStringLiteral("Volume: 32766")).size(), 1) << log.text().toStdString();
}
