#pragma once

#include <QList>
#include <QString>

#include <functional>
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
        bool muted = false;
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
    // Why the connection could not be made, as the sound server's client library words it.
    QString failure() const;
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
    // Issues the operation `start` makes on the connected context and waits for it;
    // false when it failed or did not complete within the time-out.
    bool run(const std::function<pa_operation*(pa_context*)>& start);

    // The requests behind the queries above, for any connection to the server (this
    // synchronous one and PulseAudioConnection). The answer lands in `out` (`ok`), which
    // must outlive the operation; null when the request could not be made.
    static pa_operation* requestDefaultSource(pa_context* context, QString* out);
    static pa_operation* requestSourceInfo(pa_context* context, const QString& name,
                                           std::optional<SourceInfo>* out);
    static pa_operation* requestSourceInfo(pa_context* context, quint32 index,
                                           std::optional<SourceInfo>* out);
    static pa_operation* requestSourceVolume(pa_context* context, const QString& name, int channels,
                                             unsigned int volume, bool* ok);

private:
    bool connect();
    bool runUntilDone(pa_operation* op);

    int m_timeoutMs;
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_connected = false;
};
