/*
 * Answers input-device queries and creates file recorders over one sound-server connection, made
 * in the constructor and shared. The device name and the volume look up the default source, then
 * its info, and give up at the first missing answer. createRecorder checks the settings, opens the
 * target file itself and hands the descriptor and a share of the connection to a new
 * PulseAudioFileRecorder, so every recorder keeps the connection alive for as long as it lives.
 */
#include "platform/linux/PulseAudioRecorderBackend.h"

#include "platform/linux/PulseAudioConnection.h"
#include "platform/linux/PulseAudioFileRecorder.h"

#include <QFile>

#include <pulse/volume.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

PulseAudioRecorderBackend::PulseAudioRecorderBackend()
    : m_connection(std::make_shared<PulseAudioConnection>())
{
}

// Recorders still recording keep the connection until they go.
PulseAudioRecorderBackend::~PulseAudioRecorderBackend() = default;

std::optional<QString> PulseAudioRecorderBackend::defaultInputDeviceName()
{
    const std::optional<QString> source = m_connection->defaultSourceName();
    if (!source)
        return std::nullopt;
    const auto info = m_connection->sourceInfo(*source);
    // A source without a description counts as having no name, so no empty string is returned.
    if (!info || info->description.isNull())
        return std::nullopt;
    return info->description;
}

bool PulseAudioRecorderBackend::setDefaultInputVolume(float volume)
{
    const std::optional<QString> source = m_connection->defaultSourceName();
    if (!source)
        return false;
    const auto info = m_connection->sourceInfo(*source);
    if (!info)
        return false;
    const float clamped = std::clamp(volume, 0.0f, 1.0f);
    // Maps 0..1 linearly onto 0..PA_VOLUME_NORM and rounds to the nearest step, so 1.0 gives
    // exactly the normal volume and 0.0 gives silence; values outside 0..1 are clamped first.
    const auto value = static_cast<unsigned int>(clamped * static_cast<float>(PA_VOLUME_NORM) + 0.5f);
    return m_connection->setSourceVolume(info->name, info->channels, value);
}

std::unique_ptr<AudioFileRecorder>
PulseAudioRecorderBackend::createRecorder(const QString& path, const Settings& settings, QString* error)
{
    // Anything other than 8- or 16-bit samples at 1000 to 192000 Hz with one to eight channels is
    // refused before any file is created.
    const bool supported = (settings.bitsPerSample == 8 || settings.bitsPerSample == 16) &&
                           settings.sampleRate >= 1000 && settings.sampleRate <= 192000 &&
                           settings.channels >= 1 && settings.channels <= 8;
    if (!supported) {
        if (error)
            *error = QStringLiteral("unsupported recording settings");
        return nullptr;
    }
    const QByteArray native = QFile::encodeName(path);
    // An existing file is truncated and a new one is created owner-only; the descriptor passes to
    // the recorder, which owns it from here.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return nullptr;
    }
    ::fchmod(fd, 0600);
    return std::make_unique<PulseAudioFileRecorder>(path, fd, settings, m_connection);
}
