// SPDX-License-Identifier: GPL-3.0-or-later
// The running window's side of the hand-over: what a connection to its local socket sends,
// read as the window reads it. A malformed message must be ignored without side effects,
// and the window must go on taking later hand-overs. The input is what one connection
// sends.

#include "FuzzCheck.h"

#include "app/HandOver.h"
#include "app/InstanceChannel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace clipvane;

namespace {

struct Window {
    Window() {
        FUZZ_CHECK(folder.isValid());
        FUZZ_CHECK(channel.listen(folder.filePath(QStringLiteral("clipvane.socket"))));
        QObject::connect(&channel, &InstanceChannel::pathsArrived, &channel,
                         [this](const QStringList& paths) { arrived.append(paths); });
    }

    QTemporaryDir folder;
    InstanceChannel channel;
    QList<QStringList> arrived;
};

Window* TheWindow = nullptr;

// Runs the event loop once over, deferred deletions included, as the program's loop does.
void Spin() {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// Sends bytes on a new connection and lets both sides run until the window has answered or
// dropped the connection, or, for a message still incomplete, until it has read what came.
// Returns the reply.
QByteArray Send(const QByteArray& bytes, bool complete) {
    QLocalSocket client;
    QByteArray reply;
    QEventLoop loop;
    bool timedOut = false;
    QObject::connect(&client, &QLocalSocket::readyRead, &loop,
                     [&reply, &client] { reply += client.readAll(); });
    QObject::connect(&client, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, [&timedOut, &loop] {
        timedOut = true;
        loop.quit();
    });
    client.connectToServer(TheWindow->folder.filePath(QStringLiteral("clipvane.socket")));
    FUZZ_CHECK(client.state() == QLocalSocket::ConnectedState);
    client.write(bytes);
    if (complete) {
        // Answered or dropped at once: a window that keeps a whole message waiting hangs.
        loop.exec();
        FUZZ_CHECK(!timedOut);
        reply += client.readAll();
    } else {
        // The window keeps waiting for the rest; this sender gives up instead.
        client.flush();
        Spin();
        client.abort();
    }
    Spin();
    Spin();
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!TheWindow) {
        // One application and one listening window for the whole run, as in the program.
        static int argc = 1;
        static char name[] = "fuzz_instancechannel";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        TheWindow = new Window;
    }
    const QByteArray bytes = fuzz::Bytes(data, size);
    const std::optional<qint64> announced = HandOverSize(bytes);
    // The window decides as soon as it has the announced size, or knows it is over the
    // limit; before that it waits for more.
    const bool complete = announced && (*announced > kHandOverLimit || bytes.size() >= *announced);
    const std::optional<QStringList> expected =
        announced && *announced <= kHandOverLimit && bytes.size() == *announced
            ? DecodeHandOver(bytes)
            : std::nullopt;

    TheWindow->arrived.clear();
    const QByteArray reply = Send(bytes, complete);
    if (expected) {
        // A well-formed message: the paths arrive once, in order, and the sender hears so.
        FUZZ_CHECK(TheWindow->arrived.size() == 1);
        FUZZ_CHECK_EQ(TheWindow->arrived.first(), *expected);
        FUZZ_CHECK(reply == kHandOverReply.toByteArray());
    } else if (!announced || bytes.size() <= *announced) {
        // Malformed, oversized or incomplete: nothing arrives and the sender hears nothing.
        FUZZ_CHECK(TheWindow->arrived.isEmpty());
        FUZZ_CHECK(reply.isEmpty());
    } else {
        // More than the announced message: the window may have taken that message before
        // the rest came, but nothing else.
        const std::optional<QStringList> first = DecodeHandOver(bytes.left(*announced));
        FUZZ_CHECK(TheWindow->arrived.isEmpty() ||
                   (first && TheWindow->arrived == QList<QStringList>{*first}));
    }

    // Whatever came before, the window still takes a hand-over.
    TheWindow->arrived.clear();
    const QStringList paths{QStringLiteral("/home/u/Videos/clip.mp4")};
    FUZZ_CHECK(Send(EncodeHandOver(paths), true) == kHandOverReply.toByteArray());
    FUZZ_CHECK(TheWindow->arrived == QList<QStringList>{paths});
    return 0;
}
