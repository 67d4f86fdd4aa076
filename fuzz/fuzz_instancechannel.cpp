// The running window's side of the hand-over: what a connection to its local socket sends,
// read as the window reads it. A malformed message must be ignored without side effects,
// and the window must go on taking later hand-overs. The input is what one connection
// sends.

#include "FuzzCheck.h"

#include "app/HandOver.h"
#include "app/instance/InstanceChannel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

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

// Sends bytes on a new connection and lets both sides run until the window has answered or
// dropped the connection, or, for a message still incomplete, until it has read what came.
// Returns the reply.
QByteArray Send(const QByteArray& bytes, bool complete) {
    QLocalSocket client;
    client.connectToServer(TheWindow->folder.filePath(QStringLiteral("clipvane.socket")));
    FUZZ_CHECK(client.waitForConnected(1000));
    client.write(bytes);
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    if (!complete) {
        // The window keeps waiting for the rest; this sender gives up instead.
        while (client.bytesToWrite() > 0 && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        client.abort();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return reply;
    }
    while (client.state() != QLocalSocket::UnconnectedState) {
        // Answered or dropped at once: a window that keeps a whole message waiting hangs.
        FUZZ_CHECK(clock.elapsed() < 5000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        reply += client.readAll();
    }
    reply += client.readAll();
    QCoreApplication::processEvents();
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
