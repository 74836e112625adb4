#include "platform/SingleInstance.h"

#include "platform/foundation/ContainerPaths.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInstance, "vexo.instance")

namespace {
const QByteArray kReopen = "reopen\n";
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_path(std::move(socketPath))
{
    if (m_path.isEmpty())
        m_path = ContainerPaths::runtimeDirectory() + QStringLiteral("/instance.sock");
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kReopen);
    if (!socket.waitForBytesWritten(1000))
        return false;
    // The running instance answers once it has handled the request.
    socket.waitForReadyRead(2000);
    return true;
}

bool SingleInstance::claim()
{
    if (askRunningInstance())
        return false;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        // A socket file left by an instance that died: nobody answered above.
        QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path)) {
            qCWarning(lcInstance) << "cannot listen on" << m_path << m_server->errorString();
            return true;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this]() {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer]() {
                const QByteArray data = peer->readAll();
                if (data.startsWith("reopen")) {
                    Q_EMIT reopenRequested();
                    peer->write("ok\n");
                    peer->flush();
                }
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}
