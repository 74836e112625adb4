/*
 * Drives one capture stream in a fixed 16 kHz mono big-endian format and passes each block on
 * twice: to a delegate through one reused RQAudioBuffer, with 0xFF bytes in place of the audio
 * while muted, and unaltered into an AIFF debug file shared by the whole process. The capture
 * thread enters through inputCallback; m_delegateLock orders that handoff against setDelegate and
 * audioDataPCMLen, and g_debugFileLock guards the shared file, which every controller writes and
 * any stop() closes.
 */
#include "services/capture/RQMacAudioController.h"

#include "platform/foundation/ContainerPaths.h"
#include "platform/linux/AiffFileWriter.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(lcMacAudio, "vexo.capture.controller")

namespace {

// The debug file of the process, shared by every controller; stop() closes it.
QMutex g_debugFileLock;
std::unique_ptr<AiffFileWriter> g_debugFile;

} // namespace

const AudioCapture::Format& RQMacAudioController::streamFormat()
{
    // Big-endian whatever the host, matching appendBigEndianFrames and the high-byte-first reading
    // in convertAudioBufferListToData.
    static const AudioCapture::Format format{16000, 1, AudioCapture::ByteOrder::BigEndian};
    return format;
}

QString RQMacAudioController::recordFilePath()
{
    return ContainerPaths::documentsDirectory() + QStringLiteral("/Record.aiff");
}

void RQMacAudioController::reportStatus(int status)
{
    // Printed to stdout rather than the log category, and flushed so it shows at once.
    std::printf("Status not 0! %d\n", status);
    std::fflush(stdout);
}

RQMacAudioController::RQMacAudioController(AudioCapture& capture) : m_capture(capture)
{
    QString error;
    m_device = m_capture.defaultSource(&error);
    if (!m_device) {
        qCWarning(lcMacAudio).noquote() << "no capture source:" << error;
        return;
    }
    qCInfo(lcMacAudio).noquote() << QStringLiteral("DeviceName: %1").arg(m_device->description);
    qCInfo(lcMacAudio).noquote() << QStringLiteral("BufferSize: %1").arg(m_device->bufferFrames);
}

RQMacAudioController::~RQMacAudioController()
{
    // Stops the stream but leaves the shared debug file open; only stop() closes it.
    if (m_audioUnit)
        m_audioUnit->stop();
}

void RQMacAudioController::start()
{
    if (m_audioUnit)
        return;
    QString error;
    int status = 0;
    // Passes !m_inputEnabled, so a microphoneInput(false) made before start() carries into the new
    // stream.
    m_audioUnit = m_capture.start(
        streamFormat(), !m_inputEnabled, [this](const QByteArray& block) { inputCallback(block); }, &error,
        &status);
    if (!m_audioUnit) {
        qCWarning(lcMacAudio).noquote() << "the capture does not start:" << error;
        reportStatus(status);
    }
}

void RQMacAudioController::stop()
{
    if (m_audioUnit) {
        m_audioUnit->stop();
        m_audioUnit.reset();
    }
    // Closes the file for every controller; the next block any of them receives creates it again.
    closeDebugFile();
}

bool RQMacAudioController::microphoneInput(bool on)
{
    m_mute = !on;
    // Without a stream the choice is stored for start(), and the result only tells whether a
    // capture source was found.
    if (!m_audioUnit) {
        m_inputEnabled = on;
        return m_device.has_value();
    }
    int status = 0;
    // On failure the status is printed and m_inputEnabled keeps its old value.
    if (!m_audioUnit->setCorked(!on, &status)) {
        reportStatus(status);
        return false;
    }
    m_inputEnabled = on;
    return true;
}

void RQMacAudioController::inputCallback(const QByteArray& block)
{
    // The delegate sees the block first; the debug file gets the captured bytes even while muted.
    processAudio(block);
    appendToDebugFile(block);
}

void RQMacAudioController::processAudio(const QByteArray& block)
{
    qCDebug(lcMacAudio).noquote() << QStringLiteral("----recorder %1").arg(block.size());
    QMutexLocker lock(&m_delegateLock);
    // Storage is reallocated only when the size changes: blocks of 640, 640 and 512 bytes
    // allocate, reuse, then allocate again, with mData repointed each time.
    if (quint32(block.size()) != m_tempBuffer.mDataByteSize) {
        m_tempStorage = QByteArray(block.size(), Qt::Uninitialized);
        m_tempBuffer.mDataByteSize = quint32(block.size());
        m_tempBuffer.mData = m_tempStorage.data();
    }
    if (m_mute)
        m_tempStorage.fill(char(0xFF));
    else if (!block.isEmpty())
        std::memcpy(m_tempStorage.data(), block.constData(), size_t(block.size()));
    m_tempBuffer.mNumberChannels = quint32(streamFormat().channels);
    // An empty first block leaves the size 0 and mData null, so the delegate is skipped; since it
    // runs under the lock, the old delegate is not called once setDelegate returns.
    if (m_tempBuffer.mDataByteSize != 0 && m_delegate)
        m_delegate->processBuffer(&m_tempBuffer);
}

void RQMacAudioController::appendToDebugFile(const QByteArray& block)
{
    QMutexLocker lock(&g_debugFileLock);
    // Created by the first block; after a failed creation the next block tries again.
    if (!g_debugFile) {
        ContainerPaths::ensureDirectory(ContainerPaths::documentsDirectory());
        QString error;
        int status = 0;
        g_debugFile = AiffFileWriter::create(recordFilePath(), streamFormat().sampleRate,
                                             streamFormat().channels, &error, &status);
        if (!g_debugFile) {
            qCWarning(lcMacAudio).noquote() << error;
            reportStatus(status);
            return;
        }
    }
    int status = 0;
    if (!g_debugFile->appendBigEndianFrames(block, &status))
        reportStatus(status);
}

void RQMacAudioController::closeDebugFile()
{
    QMutexLocker lock(&g_debugFileLock);
    g_debugFile.reset();
}

QByteArray RQMacAudioController::audioDataPCMLen(quint32)
{
    QMutexLocker lock(&m_delegateLock);
    // The argument is unused; returns a copy of the last block given to the delegate, 0xFF bytes
    // if it was muted.
    return QByteArray(m_tempStorage.constData(), qsizetype(m_tempBuffer.mDataByteSize));
}

QByteArray RQMacAudioController::convertAudioBufferListToData(const QByteArray& block)
{
    m_tempData = QByteArray(block.constData(), block.size());
    qCDebug(lcMacAudio).noquote() << QStringLiteral("Datasize of buffer: %1").arg(m_tempData.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_tempData.constData());
    qint64 sum = 0;
    for (qsizetype i = 0; i + 1 < m_tempData.size(); i += 2) {
        // High byte first: bytes 01 02 give 258 and FF FE give -2; an odd trailing byte is skipped
        // by the i + 1 bound.
        const qint16 sample = qint16((bytes[i] << 8) | bytes[i + 1]);
        qCDebug(lcMacAudio).noquote() << sample;
        sum += sample;
    }
    // The logged volume is the plain signed sum, so positive and negative samples cancel.
    qCDebug(lcMacAudio).noquote() << QStringLiteral("Volume: %1").arg(sum);
    return m_tempData;
}

std::optional<QString> RQMacAudioController::deviceName(quint32 deviceIndex)
{
    const std::optional<AudioCapture::SourceInfo> source = m_capture.source(deviceIndex);
    if (!source) {
        // An unknown index prints status -1 and gives no name; bufferSize does the same and
        // returns 0.
        reportStatus(-1);
        return std::nullopt;
    }
    return source->description;
}

quint32 RQMacAudioController::bufferSize(quint32 deviceIndex)
{
    const std::optional<AudioCapture::SourceInfo> source = m_capture.source(deviceIndex);
    if (!source) {
        reportStatus(-1);
        return 0;
    }
    return source->bufferFrames;
}

void RQMacAudioController::setDelegate(RQMacAudioControllerDelegate* delegate)
{
    QMutexLocker lock(&m_delegateLock);
    m_delegate = delegate;
}
