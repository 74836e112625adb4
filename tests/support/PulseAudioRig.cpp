/*
 * Runs a private PulseAudio server in a temporary folder, with an anonymous unix socket, a pipe
 * source fed raw PCM through a FIFO and a null sink, both set as defaults. start() writes the
 * configuration and launches the server. It then points this process's PULSE_SERVER and
 * PULSE_CLIENTCONFIG at the server and waits until a client sees the pipe source as the default;
 * the destructor restores both variables. feed() writes PCM on a background thread that waitFed()
 * joins, and kill(), restart() and the destructor join it first. Volume, mute and module removal
 * go through PulseAudioContext or pactl on the same server.
 */
#include "support/PulseAudioRig.h"

#include "platform/linux/PulseAudioContext.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <pulse/volume.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {
// The two variables that start() overrides, in the same order as m_saved.
const char* const kVariables[] = {"PULSE_SERVER", "PULSE_CLIENTCONFIG"};

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    // True only when the whole content was written; empty content gives an empty file.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}
} // namespace

PulseAudioRig::~PulseAudioRig()
{
    // The feeder thread is joined first, because destroying a joinable std::thread terminates the
    // program.
    waitFed();
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
        m_server.waitForFinished(1000);
    }
    // Puts back the values saved by the first start; a value saved as null is unset rather than
    // set empty.
    if (m_envSet) {
        for (int i = 0; i < 2; ++i) {
            if (m_saved[i].isNull())
                qunsetenv(kVariables[i]);
            else
                qputenv(kVariables[i], m_saved[i]);
        }
    }
}

bool PulseAudioRig::start(const QString& sourceDescription)
{
    if (!m_dir.isValid())
        return false;
    const QString dir = m_dir.path();
    const QString socket = dir + QStringLiteral("/native");
    const QString fifo = dir + QStringLiteral("/source.fifo");
    m_description = sourceDescription;
    for (const char* sub : {"/runtime", "/state", "/home"}) {
        // EEXIST is accepted so that a restart reuses the folders made by the first start.
        if (::mkdir(QFile::encodeName(dir + QLatin1String(sub)).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    QString description = sourceDescription;
    // The description sits inside single and double quotes in the script, so both kinds are
    // replaced: "Mic 'A'" becomes "Mic _A_".
    description.replace(QLatin1Char('"'), QLatin1Char('_')).replace(QLatin1Char('\''), QLatin1Char('_'));
    // The pipe source reads 16 kHz mono signed 16-bit little-endian PCM from the FIFO, the format
    // that speech() produces.
    const QByteArray script =
        "load-module module-native-protocol-unix auth-anonymous=1 socket=" + socket.toUtf8() +
        "\n"
        "load-module module-pipe-source source_name=rig_source file=" +
        fifo.toUtf8() + " format=s16le rate=16000 channels=1 source_properties='device.description=\"" +
        description.toUtf8() +
        "\"'\n"
        "load-module module-null-sink sink_name=rig_sink\n"
        "set-default-source rig_source\n"
        "set-default-sink rig_sink\n";
    // PULSE_CONFIG below points the server at the empty daemon.conf. client.conf turns off
    // autospawn, so a client never starts a server of its own.
    if (!writeFile(dir + QStringLiteral("/rig.pa"), script) ||
        !writeFile(dir + QStringLiteral("/daemon.conf"), "") ||
        !writeFile(dir + QStringLiteral("/client.conf"), "autospawn = no\n"))
        return false;

    // HOME, the runtime path and the state path all point into the folder, so the server and its
    // clients use none of the user's files or sockets.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir + QStringLiteral("/home"));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), dir + QStringLiteral("/state"));
    env.insert(QStringLiteral("PULSE_CONFIG"), dir + QStringLiteral("/daemon.conf"));
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), dir + QStringLiteral("/client.conf"));
    env.remove(QStringLiteral("PULSE_SERVER"));
    // No session bus and no display: the server must not launch a bus daemon of its own.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + dir + QStringLiteral("/no-bus"));
    env.remove(QStringLiteral("DISPLAY"));
    m_server.setProcessEnvironment(env);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.setStandardOutputFile(dir + QStringLiteral("/server.log"));
    // Running as root is only warned about without --system, which the rig never uses:
    // a system instance would ignore the private configuration.
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=no"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("--disallow-exit"), QStringLiteral("--log-target=stderr"),
                    QStringLiteral("--log-level=warning"), QStringLiteral("-F"),
                    dir + QStringLiteral("/rig.pa")});
    if (!m_server.waitForStarted(5000))
        return false;

    // Only the first start saves the old values. On a restart m_envSet is already true; saving
    // again would store the rig's own values in their place.
    for (int i = 0; i < 2 && !m_envSet; ++i)
        m_saved[i] = qgetenv(kVariables[i]);
    m_envSet = true;
    // From here on, clients in this process connect to the rig's socket, and so do child processes
    // such as pactl, which inherit the environment.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socket));
    qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(dir + QStringLiteral("/client.conf")));

    // Ready once its socket answers with the pipe source as the default; looked at
    // every few milliseconds, with a bound that a loaded machine does not reach.
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (m_server.state() == QProcess::NotRunning)
            break;
        // A fresh client asks for the default source each round, but only once both files exist. A
        // server that exits ends the loop early.
        if (QFile::exists(socket) && QFile::exists(fifo)) {
            PulseAudioContext context(1000);
            const auto source = context.defaultSourceName();
            if (source && *source == QLatin1String("rig_source"))
                return true;
        }
        QThread::msleep(5);
    }
    // The server log is kept in m_log for a failure message.
    QFile log(dir + QStringLiteral("/server.log"));
    if (log.open(QIODevice::ReadOnly))
        m_log = QString::fromLocal8Bit(log.readAll());
    return false;
}

void PulseAudioRig::kill()
{
    waitFed();
    if (m_server.state() != QProcess::NotRunning) {
        // SIGKILL gives no clean shutdown, so the socket file stays behind.
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

bool PulseAudioRig::restart()
{
    kill();
    // The pipe source makes its pipe afresh; the socket a killed server leaves is reused.
    QFile::remove(m_dir.path() + QStringLiteral("/source.fifo"));
    return start(m_description);
}

void PulseAudioRig::stall()
{
    if (m_server.state() != QProcess::NotRunning)
        ::kill(pid_t(m_server.processId()), SIGSTOP);
}

void PulseAudioRig::resume()
{
    if (m_server.state() != QProcess::NotRunning)
        ::kill(pid_t(m_server.processId()), SIGCONT);
}

void PulseAudioRig::feed(const QByteArray& pcm)
{
    // One feed at a time: the previous feed finishes before the next one starts.
    waitFed();
    const QByteArray fifo = QFile::encodeName(m_dir.path() + QStringLiteral("/source.fifo"));
    m_feeder = std::thread([fifo, pcm] {
        // Non-blocking open: fails at once when the server no longer reads the pipe.
        const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const char* p = pcm.constData();
        qsizetype left = pcm.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
            // A write interrupted by a signal is retried. An error or a zero write ends the feed
            // early, and the rest of the PCM is dropped.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            // Partial writes advance the pointer. For example, 64000 bytes (2 s at 16 kHz mono
            // 16-bit) can go in several pieces.
            p += n;
            left -= n;
        }
        ::close(fd);
    });
}

void PulseAudioRig::waitFed()
{
    // Joins only a thread that is still joinable; with no feed pending it returns at once.
    if (m_feeder.joinable())
        m_feeder.join();
}

bool PulseAudioRig::setSourceVolume(float volume)
{
    PulseAudioContext context(2000);
    // 1.0 maps to PA_VOLUME_NORM, and adding 0.5 rounds to the nearest step: 0.5 × 65536 + 0.5 =
    // 32768.5, which becomes 32768.
    return context.setSourceVolume(
        QStringLiteral("rig_source"), 1,
        static_cast<unsigned int>(volume * static_cast<float>(PA_VOLUME_NORM) + 0.5f));
}

float PulseAudioRig::sourceVolume()
{
    PulseAudioContext context(2000);
    const auto info = context.sourceInfo(QStringLiteral("rig_source"));
    // -1 means the source could not be read; otherwise this inverts the mapping in
    // setSourceVolume().
    return info ? static_cast<float>(info->volume) / static_cast<float>(PA_VOLUME_NORM) : -1.0f;
}

namespace {

// pactl with `arguments`, on the server PULSE_SERVER names.
bool pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // Success needs pactl to finish within 10 s, exit normally and return 0; a pactl that cannot
    // start fails.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

bool PulseAudioRig::setSourceMuted(bool muted)
{
    return pactl({QStringLiteral("set-source-mute"), QStringLiteral("rig_source"),
                  muted ? QStringLiteral("1") : QStringLiteral("0")});
}

bool PulseAudioRig::removeSources()
{
    // The pipe source is unloaded first; if that fails, the null sink is left alone.
    return pactl({QStringLiteral("unload-module"), QStringLiteral("module-pipe-source")}) &&
           pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")});
}

QByteArray PulseAudioRig::speech(const QString& text)
{
    // The temporary folder is removed when dir goes out of scope, after the raw file has been
    // read.
    QTemporaryDir dir;
    const QString wav = dir.path() + QStringLiteral("/speech.wav");
    const QString raw = dir.path() + QStringLiteral("/speech.raw");
    QProcess espeak;
    // espeak-ng writes a WAV, and sox converts it to the raw format the pipe source reads, so the
    // result can go straight to feed(). Either tool failing gives an empty array.
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wav, text});
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0)
        return {};
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {wav, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
               QStringLiteral("signed-integer"), QStringLiteral("-b"), QStringLiteral("16"),
               QStringLiteral("-L"), QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
               QStringLiteral("1"), raw});
    if (!sox.waitForFinished(30000) || sox.exitCode() != 0)
        return {};
    QFile f(raw);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
