#pragma once

#include <QString>

#include <functional>
#include <optional>

// One recording in progress: linear PCM written to a file, without a header. Events
// (finished, encoding error) are delivered on the main thread.
class AudioFileRecorder
{
public:
    // Why the capture stream could not be opened.
    enum class StartFailure {
        None,          // it opened, or no attempt has failed
        NoSoundServer, // no sound server answered in time
        NoSource,      // the server has no source to record from
        Refused,       // the server answered, but did not open the stream
    };

    virtual ~AudioFileRecorder() = default;

    // Opens the capture stream; false when no capture source can be reached.
    virtual bool prepareToRecord() = 0;
    // Starts or resumes the recording; false when it cannot capture.
    virtual bool record() = 0;
    // Starts the recording `delaySeconds` from now; false when it cannot be scheduled.
    virtual bool recordAtTime(double delaySeconds) = 0;
    // Records for `durationSeconds`, then stops by itself (a finished event follows).
    virtual bool recordForDuration(double durationSeconds) = 0;
    virtual bool recordAtTime(double delaySeconds, double durationSeconds) = 0;
    // Stops capturing and keeps the file open for a later record().
    virtual void pause() = 0;
    // Ends the recording: every captured byte is written and the file is closed when this returns.
    virtual void stop() = 0;
    // Stops and removes the file; false when the file could not be removed.
    virtual bool deleteRecording() = 0;
    virtual bool isRecording() const = 0;
    // Why the last prepareToRecord() or record() could not open the capture stream.
    virtual StartFailure startFailure() const = 0;
    // Whether the source the stream captures from is muted at this moment (asked of the
    // sound server); nothing while no stream is open or the server does not answer.
    virtual std::optional<bool> isSourceMuted() = 0;

    virtual void setMeteringEnabled(bool enabled) = 0;
    // Takes the current levels for peakPowerForChannel / averagePowerForChannel.
    virtual void updateMeters() = 0;
    // Levels in dB relative to full scale (0 dB loudest, -160 dB silence).
    virtual float peakPowerForChannel(int channel) const = 0;
    virtual float averagePowerForChannel(int channel) const = 0;

    // Delegate events, called on the main thread.
    std::function<void(bool successfully)> onFinished;
    std::function<void(const QString& error)> onEncodeError;
};
