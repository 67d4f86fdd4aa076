#include "app/instance/InstanceChannel.h"

#include "app/HandOver.h"
#include "engine/TranscoderFolder.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace clipvane {

namespace {

// True when something listens at socketPath. A socket file left behind by a program that
// ended is refused at once.
bool answers(const QString& socketPath) {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    return probe.waitForConnected(int(InstanceChannel::kGiveUpAfter.count()));
}

} // namespace

QString InstanceChannel::DefaultSocketPath() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!IsPrivateFolder(runtime))
        return {};
    return runtime + QStringLiteral("/clipvane.socket");
}

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

InstanceChannel::Outcome InstanceChannel::start(const QString& socketPath,
                                                const QStringList& paths) {
    if (socketPath.isEmpty())
        return Outcome::Alone;
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    // A start that holds the lock for longer than this is stuck: go on without it, but then
    // leave its socket alone.
    const bool locked = lock.tryLock(int(kGiveUpAfter.count()));
    if (handOver(socketPath, paths))
        return Outcome::HandedOver;
    if (!locked)
        return Outcome::Alone;
    return listen(socketPath) ? Outcome::Listening : Outcome::Alone;
}

bool InstanceChannel::handOver(const QString& socketPath, const QStringList& paths,
                               std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // A socket file without a listener is refused at once; a listener that does not answer
    // is given up on at the deadline.
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(EncodeHandOver(paths));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    QByteArray reply;
    while (reply.size() < kHandOverReply.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        reply += socket.read(kHandOverReply.size() - reply.size());
    }
    return reply == kHandOverReply;
}

bool InstanceChannel::listen(const QString& socketPath) {
    delete m_server;
    // The private folder is what keeps other users out: they can neither reach the socket
    // nor put one of their own in its place.
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    if (m_server->listen(socketPath))
        return true;
    // Only a file that nobody answers on is removed: a live window keeps its socket.
    if (m_server->serverError() != QAbstractSocket::AddressInUseError || answers(socketPath))
        return false;
    QLocalServer::removeServer(socketPath);
    return m_server->listen(socketPath);
}

void InstanceChannel::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Never more than one whole message is buffered, however much a client sends.
        socket->setReadBufferSize(kHandOverLimit + 1);
        // What the connection has sent so far; it lives as long as the connection does.
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, received] { read(socket, *received); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that never finishes its message is dropped.
        QTimer::singleShot(kReadTimeout, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            read(socket, *received);
    }
}

void InstanceChannel::read(QLocalSocket* socket, QByteArray& received) {
    received += socket->read(kHandOverLimit + 1 - received.size());
    const std::optional<qint64> size = HandOverSize(received);
    // Malformed or oversized: dropped without a reply, and the window goes on as before.
    const auto refuse = [socket] {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    };
    if (size && (*size > kHandOverLimit || received.size() > *size))
        return refuse();
    if (!size || received.size() < *size)
        return;
    const std::optional<QStringList> paths = DecodeHandOver(received);
    if (!paths)
        return refuse();
    received.clear();
    socket->write(kHandOverReply.data(), kHandOverReply.size());
    socket->disconnectFromServer();
    emit pathsArrived(*paths);
}

} // namespace clipvane
