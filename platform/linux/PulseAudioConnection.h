#pragma once

#include "platform/linux/PulseAudioContext.h"

#include <QString>

#include <functional>
#include <optional>

struct pa_threaded_mainloop;
struct pa_mainloop_api;
struct pa_context;
struct pa_operation;
struct pa_time_event;

// One connection to the sound server, kept ready for as long as the audio input lives so
// that a recording only has to open its stream. It lives on a mainloop thread of its own,
// where the server's callbacks run; every use of the context holds the mainloop lock
// (Lock). When the server goes away, the connection is made again: in the background
// soon after, then less and less often while the server stays away, and at once by the
// next use. It never starts a sound server, and every wait is bounded.
class PulseAudioConnection
{
public:
    explicit PulseAudioConnection(int timeoutMs = 2000);
    ~PulseAudioConnection();
    PulseAudioConnection(const PulseAudioConnection&) = delete;
    PulseAudioConnection& operator=(const PulseAudioConnection&) = delete;

    // Holds the mainloop lock (on any thread but the mainloop's own).
    class Lock
    {
    public:
        explicit Lock(PulseAudioConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        PulseAudioConnection& m_connection;
    };

    // Under the lock: the context, ready for use, connecting again first when the server
    // went away; nothing when the server cannot be reached within the time-out.
    pa_context* readyContext();
    // Under the lock: waits (releasing the lock meanwhile) until `done` holds, at most the
    // time-out; false when it did not come to hold.
    bool waitFor(const std::function<bool()>& done);
    // Under the lock: waits for the operation to complete and releases it; false when it
    // failed, was cancelled or did not complete within the time-out.
    bool runUntilDone(pa_operation* op);
    // Wakes the waiters; for the callbacks of streams on this connection.
    void signal();

    // The name of the server's default source; nothing when it has none or the server
    // cannot be reached.
    std::optional<QString> defaultSourceName();
    std::optional<PulseAudioContext::SourceInfo> sourceInfo(const QString& name);
    // Sets every channel of the source to `volume` (a pa_volume_t).
    bool setSourceVolume(const QString& name, int channels, unsigned int volume);

    // How many connections to the server have become ready so far.
    int connectionsMade();

private:
    // Mainloop lock held in all of these.
    void startConnecting();
    void dropContext();
    void scheduleRetry();
    void cancelRetry();
    // A one-shot timer `ms` from now on the mainloop's monotonic clock.
    pa_time_event* timerIn(int ms,
                           void (*callback)(pa_mainloop_api*, pa_time_event*, const struct timeval*, void*),
                           void* userdata);
    static void stateCallback(pa_context* context, void* userdata);
    static void retryCallback(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                              void* userdata);

    int m_timeoutMs;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_mainloop_api* m_api = nullptr;
    pa_context* m_context = nullptr;
    pa_time_event* m_retry = nullptr;
    int m_retryDelayMs = 0;
    int m_connectionsMade = 0;
    bool m_closing = false;
};
