/*
 * Lets one process per user run. claim() first checks the socket's folder. It then asks over the
 * local socket whether an instance answers, and if none does it listens there itself. Listening
 * happens on a thread of its own, whose context object owns the QLocalServer and each peer socket.
 * A peer's request is answered on that thread, and reopenRequested is queued back to the thread
 * this object lives on.
 */
#include "platform/SingleInstance.h"

#include "platform/foundation/ContainerPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "vexo.instance")

namespace {
// The whole exchange is one line each way: a later launch sends "reopen\n" and the running one
// answers "ok\n".
const QByteArray kReopen = "reopen\n";
const QByteArray kAnswer = "ok\n";
// A peer that says nothing is dropped after this long.
constexpr int kPeerIdleMs = 5000;

// Reads errno, so it must be called straight after the failing system call, before anything else
// can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_path(std::move(socketPath))
{
    if (m_path.isEmpty())
        m_path = ContainerPaths::runtimeDirectory() + QStringLiteral("/instance.sock");
}

SingleInstance::~SingleInstance()
{
    if (m_thread) {
        // The server goes with the thread's last deferred deletes; it removes its socket file.
        m_thread->quit();
        m_thread->wait();
    }
}

QString SingleInstance::preparePrivateFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    // An existing folder (EEXIST) is not an error; it goes on to the same checks as a new one.
    if (::mkdir(native.constData(), 0700) == 0) {
        // The umask may have narrowed it.
        ::chmod(native.constData(), 0700);
    } else if (errno != EEXIST) {
        return QStringLiteral("cannot be created (%1)").arg(systemError());
    }
    struct stat info;
    // lstat, not stat, so a symbolic link is seen as itself rather than followed to its target.
    if (::lstat(native.constData(), &info) != 0)
        return QStringLiteral("cannot be examined (%1)").arg(systemError());
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("is not a folder");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("belongs to user id %1").arg(info.st_uid);
    // Setuid, setgid and sticky bits count too; a folder of mode 0755 is reported as "has mode
    // 0755 instead of 0700", padded to four octal digits.
    if ((info.st_mode & 07777) != 0700)
        return QStringLiteral("has mode %1 instead of 0700")
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return QString();
}

SingleInstance::Answer SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    // No connection within a second means no instance is there, or only a socket file with nothing
    // behind it.
    if (!socket.waitForConnected(1000))
        return Answer::None;
    // One deadline of answerTimeoutMs covers both the write and the reads, so the whole ask lasts
    // at most about three seconds.
    const QDeadlineTimer deadline(answerTimeoutMs);
    socket.write(kReopen);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return Answer::Silent;
    QByteArray reply;
    // Reads may arrive in pieces; it stops at the first newline or when the deadline runs out.
    while (!reply.contains('\n')) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        reply += socket.readAll();
    }
    return reply.startsWith(kAnswer) ? Answer::Answered : Answer::Silent;
}

bool SingleInstance::claim()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    const QString problem = preparePrivateFolder(folder);
    // An untrusted folder makes the launch run alone: it neither asks nor listens, and
    // isListening() stays false.
    if (!problem.isEmpty()) {
        qCWarning(lcInstance).noquote()
            << QStringLiteral("The runtime folder %1 %2; it must be a folder of yours with mode 0700. "
                              "This launch runs without handing over to a running instance.")
                   .arg(folder, problem);
        return true;
    }
    switch (askRunningInstance()) {
    case Answer::Answered:
        return false;
    case Answer::Silent:
        qCWarning(lcInstance).noquote()
            << QStringLiteral("Nothing answered on %1 within %2 ms; the socket is stale and this launch "
                              "takes it over.")
                   .arg(m_path)
                   .arg(answerTimeoutMs);
        // The stale socket file is removed before listen(), which would otherwise fail to bind.
        QLocalServer::removeServer(m_path);
        break;
    case Answer::None:
        break;
    }
    // A failure to listen still lets this process run.
    if (!listen())
        qCWarning(lcInstance).noquote()
            << QStringLiteral("Cannot listen on %1; this launch runs without handing over to a running "
                              "instance.")
                   .arg(m_path);
    return true;
}

bool SingleInstance::listen()
{
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("vexo.instance"));
    m_context = new QObject();
    m_context->moveToThread(m_thread.get());
    // On quit, the context, and with it the server and every peer, is deleted on its own thread.
    connect(m_thread.get(), &QThread::finished, m_context, &QObject::deleteLater);
    m_thread->start();

    bool listening = false;
    // BlockingQueuedConnection makes the caller wait until the lambda has run on the started
    // thread, so `listening`, taken by reference, is set before it is read below.
    QMetaObject::invokeMethod(
        m_context,
        [this, &listening]() {
            auto* server = new QLocalServer(m_context);
            // Limits the socket file's access to this user.
            server->setSocketOptions(QLocalServer::UserAccessOption);
            if (!server->listen(m_path)) {
                // A socket file left by an instance that died: nobody answered on it.
                QLocalServer::removeServer(m_path);
                if (!server->listen(m_path)) {
                    qCWarning(lcInstance) << "cannot listen on" << m_path << server->errorString();
                    delete server;
                    return;
                }
            }
            listening = true;
            QObject::connect(server, &QLocalServer::newConnection, server, [this, server]() {
                // Takes every pending connection, because one signal may stand for several.
                while (QLocalSocket* peer = server->nextPendingConnection()) {
                    QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                    // A peer still open after five seconds is dropped. The timer has the peer as
                    // its context, so it does not fire once the peer is deleted on disconnect.
                    QTimer::singleShot(kPeerIdleMs, peer, [peer]() {
                        peer->abort();
                        peer->deleteLater();
                    });
                    QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer]() {
                        if (!peer->canReadLine()) {
                            // "reopen\n" is 7 bytes, so over 64 bytes without a newline cannot be
                            // a request.
                            if (peer->bytesAvailable() > 64)
                                peer->abort();
                            return;
                        }
                        if (peer->readLine() == kReopen) {
                            // Answered at once; the window comes forward on the main thread.
                            peer->write(kAnswer);
                            peer->flush();
                            QMetaObject::invokeMethod(
                                this, [this]() { Q_EMIT reopenRequested(); }, Qt::QueuedConnection);
                        }
                        // Each peer gets one line. Any line other than "reopen\n" is closed
                        // without an answer.
                        peer->disconnectFromServer();
                    });
                }
            });
        },
        Qt::BlockingQueuedConnection);
    m_listening = listening;
    // On failure the thread is stopped and dropped, so the destructor has nothing to wait for.
    if (!listening) {
        m_thread->quit();
        m_thread->wait();
        m_thread.reset();
        m_context = nullptr;
    }
    return listening;
}
