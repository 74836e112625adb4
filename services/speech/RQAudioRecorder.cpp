/*
 * Wraps a platform AudioFileRecorder that records into a local file, choosing the format from the
 * default input device name. The factory starts recording at once and records a start failure or a
 * muted source in m_fault instead of failing. Stopping the recording, or destroying the wrapper,
 * converts an 8 kHz 8-bit file in place to 16 kHz 16-bit. m_converted then blocks a second
 * conversion and any further recording. Meter readings pass the platform's power values through an
 * RQVolumeSize table.
 */
#include "services/speech/RQAudioRecorder.h"

#include "services/speech/RQPcmConverter.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRecorder, "vexo.recorder")

namespace {

// None, and any value not listed, falls through to the generic text.
const char* startFailureText(AudioFileRecorder::StartFailure failure)
{
    switch (failure) {
    case AudioFileRecorder::StartFailure::NoSoundServer:
        return "no sound server answers";
    case AudioFileRecorder::StartFailure::NoSource:
        return "the sound server has no source to record from";
    case AudioFileRecorder::StartFailure::Refused:
        return "the sound server refuses the capture stream";
    case AudioFileRecorder::StartFailure::None:
        break;
    }
    return "the capture does not start";
}

} // namespace

AudioRecorderBackend::Settings RQAudioRecorder::settingsForDeviceName(const std::optional<QString>& name)
{
    AudioRecorderBackend::Settings settings;
    settings.channels = 1;
    // Only a device named exactly "Vexo" gets 8000 Hz 8-bit; any other name, or no name, gets
    // 16000 Hz 16-bit, always mono.
    if (name && *name == QLatin1String("Vexo")) {
        settings.sampleRate = 8000;
        settings.bitsPerSample = 8;
    } else {
        settings.sampleRate = 16000;
        settings.bitsPerSample = 16;
    }
    return settings;
}

std::unique_ptr<RQAudioRecorder> RQAudioRecorder::initWithContentsOfURL(const QUrl& url,
                                                                        AudioRecorderBackend& backend)
{
    qCInfo(lcRecorder).noquote()
        << QStringLiteral("===========%1").arg(url.isEmpty() ? QStringLiteral("(null)") : url.toString());
    // Only URLs naming a local file are recorded; anything else yields nullptr.
    if (url.isEmpty() || !url.isLocalFile())
        return nullptr;
    const QString path = url.toLocalFile();
    const AudioRecorderBackend::Settings settings = settingsForDeviceName(backend.defaultInputDeviceName());
    // The platform's maximum input volume (100 %); the outcome is not looked at.
    backend.setDefaultInputVolume(1.0f);

    QString error;
    std::unique_ptr<AudioFileRecorder> platformRecorder = backend.createRecorder(path, settings, &error);
    if (!platformRecorder) {
        qCWarning(lcRecorder).noquote() << QStringLiteral("error----%1").arg(error);
        return nullptr;
    }
    std::unique_ptr<RQAudioRecorder> recorder(
        new RQAudioRecorder(path, settings, std::move(platformRecorder)));
    recorder->m_meterTable = std::make_unique<RQVolumeSize>();
    AudioFileRecorder& platform = *recorder->m_audioRecorder;
    platform.setMeteringEnabled(true);
    // The callbacks capture a raw pointer, which is why the destructor clears them before stopping
    // the platform recorder.
    RQAudioRecorder* self = recorder.get();
    // A normal finish passes an empty message; an encode error passes false with the platform's
    // text.
    platform.onFinished = [self](bool successfully) {
        if (self->finishCallback)
            self->finishCallback(successfully, QString());
    };
    platform.onEncodeError = [self](const QString& message) {
        qCWarning(lcRecorder).noquote() << QStringLiteral("RecorderEncodeError error:%1").arg(message);
        if (self->finishCallback)
            self->finishCallback(false, message);
    };
    platform.prepareToRecord();
    // A failed start still returns the recorder, with m_fault set to NoInput, so the caller learns
    // the cause from the fault rather than from nullptr.
    if (!platform.record()) {
        recorder->m_fault = Fault::NoInput;
        qCWarning(lcRecorder) << "the recording cannot start:" << startFailureText(platform.startFailure());
    } else if (platform.isSourceMuted().value_or(false)) {
        recorder->m_fault = Fault::Muted;
        qCWarning(lcRecorder) << "the source is muted at the start of the recording";
    }
    return recorder;
}

RQAudioRecorder::RQAudioRecorder(const QString& path, const AudioRecorderBackend::Settings& settings,
                                 std::unique_ptr<AudioFileRecorder> recorder)
    : m_path(path), m_settings(settings), m_audioRecorder(std::move(recorder))
{
}

RQAudioRecorder::~RQAudioRecorder()
{
    if (m_audioRecorder) {
        m_audioRecorder->onFinished = nullptr;
        m_audioRecorder->onEncodeError = nullptr;
        m_audioRecorder->stop();
        // Conversion also runs here, so a recording that was never stopped is still converted;
        // after stop(), m_converted makes this a no-op.
        convertIfNeeded();
    }
}

void RQAudioRecorder::stop()
{
    // Asked before the stream goes; a server that no longer answers leaves the fault as it was.
    if (m_fault == Fault::None && m_audioRecorder->isRecording() &&
        m_audioRecorder->isSourceMuted().value_or(false)) {
        m_fault = Fault::Muted;
        qCWarning(lcRecorder) << "the source is muted at the end of the recording";
    }
    m_audioRecorder->stop();
    convertIfNeeded();
}

void RQAudioRecorder::convertIfNeeded()
{
    // Only the 8000 Hz 8-bit format chosen for "Vexo" is converted, and only once.
    if (m_converted || m_settings.bitsPerSample != 8 || m_settings.sampleRate != 8000)
        return;
    m_converted = true;
    // The file is converted in place at m_path; a failed conversion is logged but not reported to
    // the caller.
    if (!RQPcmConverter::convertFileU8At8000ToS16At16000(m_path))
        qCWarning(lcRecorder) << "cannot convert the recording to 16000 Hz 16-bit";
}

bool RQAudioRecorder::isRecording() const
{
    return m_audioRecorder->isRecording();
}

bool RQAudioRecorder::record()
{
    // Once m_converted is set, by conversion or deleteRecording, every record variant returns
    // false without touching the platform recorder.
    return !m_converted && m_audioRecorder->record();
}

bool RQAudioRecorder::recordAtTime(double time)
{
    return !m_converted && m_audioRecorder->recordAtTime(time);
}

bool RQAudioRecorder::recordForDuration(double duration)
{
    return !m_converted && m_audioRecorder->recordForDuration(duration);
}

bool RQAudioRecorder::recordAtTime(double time, double duration)
{
    return !m_converted && m_audioRecorder->recordAtTime(time, duration);
}

void RQAudioRecorder::pause()
{
    m_audioRecorder->pause();
}

bool RQAudioRecorder::deleteRecording()
{
    // Setting the flag also keeps stop() and the destructor from converting a deleted file.
    m_converted = true; // nothing left to convert
    return m_audioRecorder->deleteRecording();
}

void RQAudioRecorder::updateMeters()
{
    m_audioRecorder->updateMeters();
}

float RQAudioRecorder::peakValueForChannel(int channel) const
{
    // The platform power value for the channel is mapped through the meter table; the result is
    // only as current as the last updateMeters().
    return m_meterTable->valueForPower(m_audioRecorder->peakPowerForChannel(channel));
}

float RQAudioRecorder::averageValueForChannel(int channel) const
{
    return m_meterTable->valueForPower(m_audioRecorder->averagePowerForChannel(channel));
}
