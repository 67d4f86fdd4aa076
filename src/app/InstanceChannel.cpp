// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/InstanceChannel.h"

#include "app/HandOver.h"
#include "core/LocalName.h"
#include "engine/TranscoderFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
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
    const QString runtime = UserRuntimeFolder();
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/clipvane.socket");
    // Without a runtime folder, a private folder in the user's cache, the same for every
    // start. A home shared between machines holds one socket per machine.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    const QString folder = cache + QStringLiteral("/clipvane");
    QDir().mkpath(cache);
    // Made private from the start; an existing folder must already be.
    QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!IsPrivateFolder(folder))
        return {};
    const QString path =
        folder + QStringLiteral("/") + QSysInfo::machineHostName() + QStringLiteral(".socket");
    // A local socket's name is limited (108 bytes on Linux); a longer one cannot be used.
    if (LocalNameBytes(path).size() >= 100)
        return {};
    return path;
}

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

InstanceChannel::Outcome InstanceChannel::start(const QString& socketPath,
                                                const QStringList& paths) {
    m_notHandedOver.clear();
    if (socketPath.isEmpty())
        return Outcome::Alone;
    QLockFile lock(socketPath + QStringLiteral(".lock"));
    // A start that holds the lock for longer than this is stuck: go on without it, but then
    // leave its socket alone.
    const bool locked = lock.tryLock(int(kGiveUpAfter.count()));
    QStringList tooLong;
    const QList<QStringList> groups = HandOverGroups(paths, &tooLong);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const Delivery delivery = deliver(socketPath, groups[i], kGiveUpAfter, kReplyTimeout);
        if (delivery == Delivery::Taken)
            continue;
        // Nobody listens: this start becomes the window, with all its paths.
        if (delivery == Delivery::NoWindow && i == 0)
            return locked && listen(socketPath) ? Outcome::Listening : Outcome::Alone;
        // A window is there, so no second one opens; what it did not take is told.
        for (qsizetype j = i; j < groups.size(); ++j)
            m_notHandedOver += groups[j];
        m_notHandedOver += tooLong;
        return Outcome::Unanswered;
    }
    m_notHandedOver = tooLong;
    return Outcome::HandedOver;
}

QList<QStringList> InstanceChannel::HandOverGroups(const QStringList& paths, QStringList* tooLong) {
    // The frame of a message without paths; each path adds its UTF-8 bytes and a NUL.
    const qsizetype frame = EncodeHandOver({}).size();
    QList<QStringList> groups;
    QStringList group;
    qsizetype size = frame;
    for (const QString& path : paths) {
        const qsizetype length = path.toUtf8().size() + 1;
        if (frame + length > kHandOverLimit) {
            if (tooLong)
                tooLong->append(path);
            continue;
        }
        if (size + length > kHandOverLimit) {
            groups.append(group);
            group.clear();
            size = frame;
        }
        group.append(path);
        size += length;
    }
    // Without paths the one empty message still raises the window.
    if (!group.isEmpty() || groups.isEmpty())
        groups.append(group);
    return groups;
}

bool InstanceChannel::handOver(const QString& socketPath, const QStringList& paths,
                               std::chrono::milliseconds timeout) {
    return deliver(socketPath, paths, timeout, timeout) == Delivery::Taken;
}

InstanceChannel::Delivery InstanceChannel::deliver(const QString& socketPath,
                                                   const QStringList& paths,
                                                   std::chrono::milliseconds connectTimeout,
                                                   std::chrono::milliseconds replyTimeout) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    // A socket file without a listener is refused at once; a listener that does not accept
    // is given up on at the deadline.
    if (!socket.waitForConnected(int(connectTimeout.count())))
        return Delivery::NoWindow;
    const QDeadlineTimer deadline(replyTimeout);
    socket.write(EncodeHandOver(paths));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return Delivery::Unanswered;
    }
    QByteArray reply;
    while (reply.size() < kHandOverReply.size()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return Delivery::Unanswered;
        reply += socket.read(kHandOverReply.size() - reply.size());
    }
    return reply == kHandOverReply ? Delivery::Taken : Delivery::Unanswered;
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
