#pragma once

#include <QObject>
#include <QStringList>

#include <chrono>

class QByteArray;
class QLocalServer;
class QLocalSocket;

namespace clipvane {

// Keeps one window per user. A start first offers its paths to the window that is already
// open, through a local socket in the user's private runtime folder; when nobody takes them
// it listens on that socket itself and reports the paths later starts hand over.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // How long a start waits for the running window before it gives up and opens its own.
    static constexpr std::chrono::milliseconds kGiveUpAfter{1000};
    // How long a connection may take to send its message before it is dropped.
    static constexpr std::chrono::milliseconds kReadTimeout{5000};

    // The socket in the user's runtime folder, or empty when that folder is missing or
    // not private (owned by the user, writable by nobody else): then no other user can
    // ever reach the socket or put one of their own in its place.
    static QString DefaultSocketPath();

    enum class Outcome {
        HandedOver, // the running window took the paths: this start is done
        Listening,  // this start is the first: later starts reach it
        Alone,      // no window took the paths and the socket cannot be taken: start anyway
    };

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Hands paths to the window listening at socketPath. When none answers within
    // kGiveUpAfter (none runs, or a crashed one left its socket file behind), takes the
    // socket over. Concurrent starts are put in a row with a lock file beside the socket, so
    // that two of them never both open a window. An empty socketPath gives Alone.
    Outcome start(const QString& socketPath, const QStringList& paths);

    // Offers paths to the window listening at socketPath and waits, at most timeout, for its
    // reply. True when it took them.
    static bool handOver(const QString& socketPath, const QStringList& paths,
                         std::chrono::milliseconds timeout = kGiveUpAfter);

    // Listens at socketPath, replacing a socket file that nobody listens on.
    bool listen(const QString& socketPath);

signals:
    // A later start handed over these paths (possibly none: then the window is only
    // raised). Emitted after that start's connection is answered.
    void pathsArrived(const QStringList& paths);

private:
    void accept();
    void read(QLocalSocket* socket, QByteArray& received);

    QLocalServer* m_server = nullptr;
};

} // namespace clipvane
