#include "services/speech/RQAudioRecorder.h"
#include "doubles/FakeAudioRecorderBackend.h"
#include "platform/foundation/ContainerPaths.h"
#include "services/speech/RQPcmConverter.h"
#include "services/speech/RQVolumeSize.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QUrl recordingUrl()
{
    ContainerPaths::ensureDirectory(ContainerPaths::documentsDirectory());
    return QUrl::fromLocalFile(ContainerPaths::documentsDirectory() + QStringLiteral("/vexo_mouse.pcm"));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int16_t sampleAt(const QByteArray& pcm, int index)
{
    const auto lo = static_cast<unsigned char>(pcm[index * 2]);
    const auto hi = static_cast<unsigned char>(pcm[index * 2 + 1]);
    return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

struct DeviceCase
{
    std::optional<QString> name;
    int sampleRate;
    int bits;
};

} // namespace

TEST(RQAudioRecorderTest, FormatIsChosenByTheExactDeviceName)
{
    const DeviceCase cases[] = {
        {QStringLiteral("Vexo"), 8000, 8},
        {QStringLiteral("vexo"), 16000, 16},
        {QStringLiteral("VEXO"), 16000, 16},
        {QStringLiteral("Vexo "), 16000, 16},
        {QStringLiteral("Vexo Mouse"), 16000, 16},
        {QStringLiteral(" Vexo"), 16000, 16},
        {QString(), 16000, 16},
        {std::nullopt, 16000, 16},
        {QStringLiteral("Built-in Audio"), 16000, 16},
    };
    for (const DeviceCase& c : cases) {
        FakeAudioRecorderBackend backend;
        backend.deviceName = c.name;
        auto recorder = RQAudioRecorder::initWithContentsOfURL(recordingUrl(), backend);
        ASSERT_TRUE(recorder) << c.name.value_or(QStringLiteral("<none>")).toStdString();
        ASSERT_EQ(backend.createdSettings.size(), 1);
        EXPECT_EQ(backend.createdSettings[0].sampleRate, c.sampleRate)
            << c.name.value_or("<none>").toStdString();
        EXPECT_EQ(backend.createdSettings[0].bitsPerSample, c.bits);
        EXPECT_EQ(backend.createdSettings[0].channels, 1);
        recorder->stop();
    }
}

TEST(RQAudioRecorderTest, CreationRaisesTheInputVolumeToTheMaximumEveryRunAndStartsRecording)
{
    FakeAudioRecorderBackend backend;
    backend.deviceName = QStringLiteral("Mic");
    for (int run = 0; run < 3; ++run) {
        auto recorder = RQAudioRecorder::initWithContentsOfURL(recordingUrl(), backend);
        ASSERT_TRUE(recorder);
        EXPECT_TRUE(recorder->isRecording());
        EXPECT_TRUE(backend.lastRecorder->metering);
        EXPECT_EQ(backend.lastRecorder->calls, QStringList({"prepare", "record"}));
        recorder->stop();
        EXPECT_FALSE(recorder->isRecording());
    }
    EXPECT_EQ(backend.volumeWrites, QList<float>({1.0f, 1.0f, 1.0f}));
}

TEST(RQAudioRecorderTest, NoRecorderWithoutUrlOrWhenThePlatformRecorderCannotBeMade)
{
    FakeAudioRecorderBackend backend;
    EXPECT_FALSE(RQAudioRecorder::initWithContentsOfURL(QUrl(), backend));
    EXPECT_TRUE(backend.createdSettings.isEmpty());
    backend.createFails = true;
    EXPECT_FALSE(RQAudioRecorder::initWithContentsOfURL(recordingUrl(), backend));
}

TEST(RQAudioRecorderTest, SixteenBitRecordingIsKeptUnchangedAndEightBitIsConvertedAtStop)
{
    FakeAudioRecorderBackend backend;
    const QByteArray s16("\x01\x02\x03\x04\xff\x7f", 6);
    backend.nextAudio = s16;
    auto recorder = RQAudioRecorder::initWithContentsOfURL(recordingUrl(), backend);
    recorder->stop();
    EXPECT_EQ(readFile(recordingUrl().toLocalFile()), s16);

    backend.deviceName = QStringLiteral("Vexo");
    backend.nextAudio = QByteArray("\x80\xff\x00", 3);
    recorder = RQAudioRecorder::initWithContentsOfURL(recordingUrl(), backend);
    recorder->stop();
    recorder->stop(); // a second stop must not convert twice
    const QByteArray converted = readFile(recordingUrl().toLocalFile());
    ASSERT_EQ(converted.size(), 12);
    const int expected[] = {0, 127 * 128, 127 * 256, (127 * 256 - 128 * 256) / 2, -128 * 256, -128 * 256};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sampleAt(converted, i), expected[i]) << "sample " << i;
    EXPECT_EQ(QFile::permissions(recordingUrl().toLocalFile()) & 0x0077, 0);
}

TEST(RQAudioRecorderTest, DelegateEventsReachTheFinishCallback)
{
    FakeAudioRecorderBackend backend;
    auto recorder = RQAudioRecorder::initWithContentsOfURL(recordingUrl(), backend);
    QList<std::pair<bool, QString>> calls;
    backend.lastRecorder->finish(true); // no callback set yet: nothing happens
    recorder->finishCallback = [&calls](bool ok, const QString& error) { calls.append({ok, error}); };
    backend.lastRecorder->finish(true);
    backend.lastRecorder->failEncoding(QStringLiteral("disk full"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], std::make_pair(true, QString()));
    EXPECT_EQ(calls[1], std::make_pair(false, QStringLiteral("disk full")));
}

TEST(RQAudioRecorderTest, MeterReadingsPassThroughTheVolumeTable)
{
    FakeAudioRecorderBackend backend;
    auto recorder = RQAudioRecorder::initWithContentsOfURL(recordingUrl(), backend);
    backend.lastRecorder->peak = 0.0f;
    backend.lastRecorder->average = -70.0f;
    EXPECT_FLOAT_EQ(recorder->peakValueForChannel(0), 1.0f);
    EXPECT_FLOAT_EQ(recorder->averageValueForChannel(0), 0.0f);
}

TEST(RQVolumeSizeTest, TableAndPowerLookups)
{
    RQVolumeSize table;
    EXPECT_NEAR(table.scaleFactor(), -4.98333f, 1e-4);
    EXPECT_FLOAT_EQ(table.meterTable()[0], 1.0f);
    EXPECT_NEAR(table.meterTable()[299], 0.0f, 1e-6);
    for (int i = 1; i < RQVolumeSize::kEntries; ++i)
        ASSERT_LT(table.meterTable()[i], table.meterTable()[i - 1]);
    // entry 150 is -30.1 dB: amplitude 10^(-30.1/20)
    const double a = std::pow(10.0, (150 * (-60.0 / 299)) / 20);
    EXPECT_NEAR(table.meterTable()[150], (a - 0.001) / 0.999, 1e-6);

    const struct
    {
        float power;
        float level;
    } cases[] = {
        {-60.5f, 0.0f},
        {-1000.0f, 0.0f},
        {0.0f, 1.0f},
        {3.0f, 1.0f},
        {-60.0f, table.meterTable()[299]},
        {-0.1f, table.meterTable()[0]},
        {-30.0f, table.meterTable()[149]},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(table.valueForPower(c.power), c.level) << c.power;
}

TEST(RQPcmConverterTest, EmptyAndSingleSample)
{
    EXPECT_TRUE(RQPcmConverter::u8At8000ToS16At16000(QByteArray()).isEmpty());
    const QByteArray one = RQPcmConverter::u8At8000ToS16At16000(QByteArray(1, '\x81'));
    ASSERT_EQ(one.size(), 4);
    EXPECT_EQ(sampleAt(one, 0), 256);
    EXPECT_EQ(sampleAt(one, 1), 256);
}
