// SPDX-License-Identifier: GPL-3.0-or-later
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

    // The socket in the user's runtime folder; without one, in a private folder of the
    // user's cache, one socket per machine. Empty when no private folder (owned by the
    // user, writable by nobody else) can be had: then no other user can ever reach the
    // socket or put one of their own in its place.
    static QString DefaultSocketPath();

    // How long a start waits for the reply of a window it has reached. A window that took
    // the connection is there: it is given time to answer even on a busy machine.
    static constexpr std::chrono::milliseconds kReplyTimeout{15000};

    enum class Outcome {
        HandedOver, // the running window took the paths: this start is done
        Listening,  // this start is the first: later starts reach it
        Alone,      // no window runs and the socket cannot be taken: start anyway
        Unanswered, // a window runs but did not take the paths: no second window opens
    };

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Hands paths to the window listening at socketPath, in as many messages as the size
    // limit asks for. When none answers within kGiveUpAfter (none runs, or a crashed one
    // left its socket file behind), takes the socket over. A window that is reached but
    // does not take the paths gives Unanswered, never a second window. Concurrent starts are put in
    // a row with a lock file beside the socket, so that two of them never both open a window. An
    // empty socketPath gives Alone.
    Outcome start(const QString& socketPath, const QStringList& paths);

    // Offers paths to the window listening at socketPath and waits, at most timeout, for its
    // reply. True when it took them.
    static bool handOver(const QString& socketPath, const QStringList& paths,
                         std::chrono::milliseconds timeout = kGiveUpAfter);

    // Listens at socketPath, replacing a socket file that nobody listens on.
    bool listen(const QString& socketPath);

    // The paths of the last start() that the running window did not take: each too long
    // to be sent at all, or all of them when it did not answer.
    QStringList notHandedOver() const { return m_notHandedOver; }

    // The paths split into groups, in order, each of which fits one message; a path that
    // cannot fit even alone is left out and put in tooLong.
    static QList<QStringList> HandOverGroups(const QStringList& paths, QStringList* tooLong);

signals:
    // A later start handed over these paths (possibly none: then the window is only
    // raised). Emitted after that start's connection is answered.
    void pathsArrived(const QStringList& paths);

private:
    enum class Delivery { Taken, NoWindow, Unanswered };
    static Delivery deliver(const QString& socketPath, const QStringList& paths,
                            std::chrono::milliseconds connectTimeout,
                            std::chrono::milliseconds replyTimeout);

    void accept();
    void read(QLocalSocket* socket, QByteArray& received);

    QLocalServer* m_server = nullptr;
    QStringList m_notHandedOver;
};

} // namespace clipvane
