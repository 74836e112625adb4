#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <thread>

// A private sound server for one test process: its own runtime and state folders, no
// system configuration, a pipe source (s16le, 16000 Hz, mono) as the default source and
// a null sink. PULSE_SERVER points at it while it runs, and clients never start a server
// of their own. Works as root and as a normal user.
class PulseAudioRig
{
public:
    PulseAudioRig() = default;
    ~PulseAudioRig();
    PulseAudioRig(const PulseAudioRig&) = delete;
    PulseAudioRig& operator=(const PulseAudioRig&) = delete;

    // Starts the server; `sourceDescription` becomes the default source's device name.
    bool start(const QString& sourceDescription = QStringLiteral("Rig Microphone"));
    // Kills the server at once, as a crash would; its socket file stays behind.
    void kill();
    // Starts the server again on the same socket with the same source.
    bool restart();
    // Stops the server's process without ending it (SIGSTOP): it accepts nothing and
    // answers nothing until it continues (SIGCONT).
    void stall();
    void resume();
    // Feeds raw s16le 16000 Hz mono bytes into the pipe source (in the background).
    void feed(const QByteArray& pcm);
    // Waits until everything fed so far has been taken by the server.
    void waitFed();
    // Sets the default source's volume (1.0 = 100 %) and reads it back.
    bool setSourceVolume(float volume);
    float sourceVolume();
    // Mutes or unmutes the default source with pactl, as a user would.
    bool setSourceMuted(bool muted);
    // Unloads the pipe source and the null sink (whose monitor is a source too) with
    // pactl: the server then has no source at all, until restart().
    bool removeSources();
    QString serverLog() const { return m_log; }

    // Speech made by espeak-ng and converted by sox to raw s16le 16000 Hz mono.
    static QByteArray speech(const QString& text);

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    std::thread m_feeder;
    QByteArray m_saved[2];
    bool m_envSet = false;
    QString m_log;
    QString m_description;
};
