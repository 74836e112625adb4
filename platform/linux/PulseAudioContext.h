#pragma once

#include <QList>
#include <QString>

#include <optional>

struct pa_mainloop;
struct pa_context;
struct pa_operation;

// A short-lived, synchronous connection to the sound server for queries and settings
// of the capture devices. Never starts a sound server; every wait is bounded.
class PulseAudioContext
{
public:
    struct SourceInfo
    {
        QString name;
        QString description;
        int channels = 0;
        unsigned int volume = 0; // the loudest channel's volume (a pa_volume_t)
    };

    explicit PulseAudioContext(int timeoutMs = 2000);
    ~PulseAudioContext();
    PulseAudioContext(const PulseAudioContext&) = delete;
    PulseAudioContext& operator=(const PulseAudioContext&) = delete;

    struct DeviceInfo
    {
        quint32 index = 0;
        QString name;
        QString description;
        int channels = 0;
        bool isMonitor = false; // a source that records a sink's output
    };

    bool isConnected() const { return m_connected; }
    // The name of the server's default source ("" when it has none); nothing when the
    // server does not answer.
    std::optional<QString> serverDefaultSource();
    // The name of the server's default source; nothing when there is none.
    std::optional<QString> defaultSourceName();
    // Every source or sink of the server; nothing when the server does not answer.
    std::optional<QList<DeviceInfo>> sources();
    std::optional<QList<DeviceInfo>> sinks();
    std::optional<SourceInfo> sourceInfo(const QString& name);
    // Sets every channel of the source to `volume` (a pa_volume_t).
    bool setSourceVolume(const QString& name, int channels, unsigned int volume);

private:
    bool connect();
    bool runUntilDone(pa_operation* op);

    int m_timeoutMs;
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_connected = false;
};
