#pragma once

#include "platform/AudioCaptureStream.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The platform's microphone capture: blocks of linear PCM from the default capture source,
// in a format the caller gives, handed over on a thread of the capture's own.
class AudioCapture
{
public:
    enum class ByteOrder { LittleEndian, BigEndian };

    // Interleaved signed 16-bit integer samples in the given byte order.
    struct Format
    {
        int sampleRate = 16000;
        int channels = 1;
        ByteOrder byteOrder = ByteOrder::LittleEndian;

        int bytesPerFrame() const { return 2 * channels; }
    };

    struct SourceInfo
    {
        quint32 index = 0;
        QString name;
        QString description; // the device name users see
        // The frames the source hands on at a time (its configured latency at its rate).
        quint32 bufferFrames = 0;
    };

    // Called on the capture's thread with whole frames; a block is valid during the call.
    using BlockHandler = std::function<void(const QByteArray& block)>;

    virtual ~AudioCapture() = default;

    // The default capture source; nothing, with `error` filled, when there is none or the
    // sound server cannot be reached.
    virtual std::optional<SourceInfo> defaultSource(QString* error) = 0;
    // The capture source with this index; nothing when there is none.
    virtual std::optional<SourceInfo> source(quint32 index) = 0;
    // Starts capturing the default source (`corked`: opened paused). Nothing, with `error`
    // and `status` (the sound server's error number) filled, when no stream can be opened.
    virtual std::unique_ptr<AudioCaptureStream> start(const Format& format, bool corked, BlockHandler handler,
                                                      QString* error, int* status) = 0;
};
