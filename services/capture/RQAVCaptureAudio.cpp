/*
 * Runs one microphone stream into a byte buffer and dumps it to a file. start() clears the buffer
 * and opens a stream whose blocks captureOutput appends under m_bufferLock; stop() ends the stream
 * and writes a copy of the buffer, which is kept until the next start(). bufferData hands out
 * copies, so readers never share the buffer being appended to.
 */
#include "services/capture/RQAVCaptureAudio.h"

#include "platform/foundation/ContainerPaths.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcCapture, "vexo.capture")

RQAVCaptureAudio& RQAVCaptureAudio::CaptureAudioManager(AudioCapture& capture)
{
    // A function-local static: only the first call's capture is used, later arguments are ignored.
    static RQAVCaptureAudio shared(capture);
    return shared;
}

std::unique_ptr<RQAVCaptureAudio> RQAVCaptureAudio::initAVCapture(AudioCapture& capture)
{
    return std::make_unique<RQAVCaptureAudio>(capture);
}

const AudioCapture::Format& RQAVCaptureAudio::audioSettings()
{
    // The byte order follows the host's, so samples are never swapped.
    static const AudioCapture::Format format{16000, 1,
                                             Q_BYTE_ORDER == Q_BIG_ENDIAN
                                                 ? AudioCapture::ByteOrder::BigEndian
                                                 : AudioCapture::ByteOrder::LittleEndian};
    return format;
}

QString RQAVCaptureAudio::testAudioPath()
{
    return ContainerPaths::documentsDirectory() + QStringLiteral("/testAudio.pcm");
}

RQAVCaptureAudio::RQAVCaptureAudio(AudioCapture& capture) : m_capture(capture)
{
    initAVcaptureSession();
}

RQAVCaptureAudio::~RQAVCaptureAudio()
{
    // Released here because member destruction, in reverse order of declaration, would destroy the
    // buffer and its lock before the stream feeding them.
    m_session.reset();
}

void RQAVCaptureAudio::initAVcaptureSession()
{
    QString error;
    m_audioDevice = m_capture.defaultSource(&error);
    if (!m_audioDevice)
        qCWarning(lcCapture).noquote() << QStringLiteral("Error getting video input device: %1").arg(error);
}

void RQAVCaptureAudio::start()
{
    {
        QMutexLocker lock(&m_bufferLock);
        // Cleared even while a stream is running, so a second start() restarts the recording
        // without reopening the stream.
        m_bufferDataCache = QByteArray();
    }
    if (m_session || !m_audioDevice)
        return;
    QString error;
    int status = 0;
    m_session = m_capture.start(
        audioSettings(), false, [this](const QByteArray& block) { captureOutput(block); }, &error, &status);
    if (!m_session)
        qCWarning(lcCapture).noquote() << "the audio capture does not start:" << error;
}

void RQAVCaptureAudio::captureOutput(const QByteArray& block)
{
    QMutexLocker lock(&m_bufferLock);
    m_bufferDataCache.append(block);
}

void RQAVCaptureAudio::stop()
{
    if (m_session) {
        m_session->stop();
        m_session.reset();
    }
    const QByteArray data = bufferData();
    const QString path = testAudioPath();
    ContainerPaths::ensureDirectory(ContainerPaths::documentsDirectory());
    // QSaveFile writes to a temporary file and only replaces the target on commit, so a failed
    // write leaves any previous file as it was.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Counts as written only when every byte went out and the commit succeeded.
        written = file.write(data) == data.size() && file.commit();
    }
    if (!written)
        qCWarning(lcCapture).noquote() << "cannot write" << path << ":" << file.errorString();
    qCInfo(lcCapture).noquote() << QStringLiteral("----stop---%1").arg(data.size());
    qCInfo(lcCapture).noquote() << QStringLiteral("----stop strFinalPath---%1").arg(path);
}

QByteArray RQAVCaptureAudio::bufferData() const
{
    QMutexLocker lock(&m_bufferLock);
    // Built from pointer and size, which copies the bytes, so the result shares nothing with the
    // buffer the capture thread keeps appending to.
    return QByteArray(m_bufferDataCache.constData(), m_bufferDataCache.size());
}
