/*
 * Stands in for microphone capture in tests. The test scripts which sources exist and whether
 * starting fails, then reads back the requested formats and the latest stream. start() records
 * each format before checking for failure, so failed attempts are listed too. Each stream it makes
 * reports its own destruction through onDestroyed. That callback clears lastStream only while it
 * still points at that stream.
 */
#pragma once

#include "doubles/FakeAudioCaptureStream.h"
#include "platform/AudioCapture.h"

#include <QList>
#include <QMap>

// Scriptable microphone capture: the sources there are, whether a stream opens, and the
// streams started (the last one is `lastStream`, owned by its caller; null once destroyed).
class FakeAudioCapture : public AudioCapture
{
public:
    // The default source; nothing stands for no sound server.
    std::optional<SourceInfo> defaultSourceInfo =
        SourceInfo{7, QStringLiteral("fake.mic"), QStringLiteral("Fake Microphone"), 320};
    QMap<quint32, SourceInfo> otherSources;
    bool startFails = false;
    QList<Format> startedFormats;
    FakeAudioCaptureStream* lastStream = nullptr;

    std::optional<SourceInfo> defaultSource(QString* error) override
    {
        if (!defaultSourceInfo && error)
            *error = QStringLiteral("cannot reach the sound server: Connection refused");
        return defaultSourceInfo;
    }
    std::optional<SourceInfo> source(quint32 index) override
    {
        // The default source is checked first, so an entry in otherSources with the same index is
        // never returned.
        if (defaultSourceInfo && defaultSourceInfo->index == index)
            return defaultSourceInfo;
        if (otherSources.contains(index))
            return otherSources.value(index);
        return std::nullopt;
    }
    std::unique_ptr<AudioCaptureStream> start(const Format& format, bool corked, BlockHandler handler,
                                              QString* error, int* status) override
    {
        startedFormats << format;
        // With no default source, starting fails too, matching defaultSource() reporting an
        // unreachable server.
        if (startFails || !defaultSourceInfo) {
            if (error)
                *error = QStringLiteral("cannot reach the sound server: Connection refused");
            if (status)
                *status = 6;
            lastStream = nullptr;
            return nullptr;
        }
        auto stream = std::make_unique<FakeAudioCaptureStream>(format, corked, std::move(handler));
        // The callback captures this, so the fake capture must outlive every stream it started.
        stream->onDestroyed = [this](FakeAudioCaptureStream* gone) {
            if (lastStream == gone)
                lastStream = nullptr;
        };
        lastStream = stream.get();
        return stream;
    }
};
