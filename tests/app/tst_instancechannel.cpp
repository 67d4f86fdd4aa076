// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOver.h"
#include "app/InstanceChannel.h"
#include "core/LocalName.h"
#include "gui/WindowHarness.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/RunFixture.h"
#include "support/ActWhen.h"
#include "support/ScopedEnv.h"
#include "support/WindowPart.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::ScopedEnv;
using clipvane::test::WindowHarness;

namespace {

// A socket file as a crashed program leaves it: bound once, nobody listening any more.
bool MakeStaleSocket(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo(path).exists();
}

// A private runtime folder of the test's own, where the program puts its socket, and a
// folder of files to open.
class Setting {
public:
    QTemporaryDir runtime;
    QTemporaryDir home;
    QTemporaryDir files;
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", QFile::encodeName(runtime.path())};

    Setting() {
        for (const char* name : {"a.mp4", "b.mkv", "folder/x.avi", "folder/sub/y.webm"}) {
            const QString path = files.filePath(QString::fromLatin1(name));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                qWarning("cannot make %s", qPrintable(path));
        }
    }
    QString socket() const { return InstanceChannel::DefaultSocketPath(); }
    QString file(const char* name) const { return files.filePath(QString::fromLatin1(name)); }

    // The program itself, started in the folder of files with the given arguments.
    std::unique_ptr<QProcess> program(const QStringList& arguments) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A start that opens a window of its own keeps its settings away from the user's.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(files.path());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral(CLIPVANE_PROGRAM), arguments);
        return process;
    }
};

// Hands what later starts send to window, as the program does.
void Wire(InstanceChannel& channel, Form1& window) {
    QObject::connect(&channel, &InstanceChannel::pathsArrived, &window, &Form1::takeHandOver,
                     Qt::QueuedConnection);
}

// The first window, listening as the program does.
struct FirstWindow {
    WindowHarness harness;
    InstanceChannel channel;
    Form1* window = nullptr;
    InstanceChannel::Outcome outcome;

    explicit FirstWindow(const QString& socket) {
        window = &harness.start();
        outcome = channel.start(socket, {});
        Wire(channel, *window);
    }
    QStringList rows() const { return part<JobListArea>(window, "ListView1")->rows(); }
};

// A second start hands over and ends with status 0; the event loop runs meanwhile, as the
// first window's would.
bool SecondStartHandsOver(QProcess& second) {
    if (!QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000)) {
        second.kill();
        second.waitForFinished();
        return false;
    }
    return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
}

QByteArray LengthField(quint32 size) {
    QByteArray field(4, Qt::Uninitialized);
    qToBigEndian(size, field.data());
    return field;
}

} // namespace

class TestInstanceChannel : public QObject {
    Q_OBJECT
private slots:
    void secondStartHandsItsPathsToTheFirstWindow();
    void handOverWithoutPathsOnlyRaises();
    void staleSocketIsReplaced();
    void programStartsOverAStaleSocket();
    void pathsArrivingDuringARunAreAppendedNotConverted();
    void badMessagesAreIgnored_data();
    void badMessagesAreIgnored();
    void handOverOverTheLimitGoesInParts();
    void windowThatTakesNothingGetsNoSecondWindow();
};

void TestInstanceChannel::secondStartHandsItsPathsToTheFirstWindow() {
    Setting s;
    FirstWindow first(s.socket());
    QCOMPARE(first.outcome, InstanceChannel::Outcome::Listening);
    first.window->addPaths({s.file("b.mkv")});

    const QString url = QUrl::fromLocalFile(s.file("a.mp4")).toString(QUrl::FullyEncoded);
    // A name that is not UTF-8 arrives as its bytes (here from a file URL that spells them).
    const QByteArray latin1 = QFile::encodeName(s.files.path()) + "/caf\xe9.mkv";
    const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    // Beyond QTemporaryDir's own removal.
    const auto removeLatin1 = qScopeGuard([&latin1] { ::unlink(latin1.constData()); });
    auto second = s.program({"folder", "missing.avi", url, "b.mkv",
                             LocalFileUrl(LocalNameFromBytes(latin1)).toString()});
    QVERIFY(SecondStartHandsOver(*second));
    const QStringList expected = {
        s.file("b.mkv"), s.file("folder/x.avi"), s.file("folder/sub/y.webm"),
        s.file("a.mp4"), s.file("b.mkv"),        LocalNameFromBytes(latin1)};
    QTRY_COMPARE(first.rows(), expected);
}

void TestInstanceChannel::handOverWithoutPathsOnlyRaises() {
    Setting s;
    FirstWindow first(s.socket());
    first.window->addPaths({s.file("a.mp4")});
    QSignalSpy arrived(&first.channel, &InstanceChannel::pathsArrived);
    first.window->showMinimized();
    QTRY_VERIFY(first.window->isMinimized());

    auto second = s.program({});
    QVERIFY(SecondStartHandsOver(*second));
    QTRY_COMPARE(arrived.size(), 1);
    QCOMPARE(arrived[0][0].toStringList(), QStringList());
    QTRY_VERIFY(!first.window->isMinimized());
    QVERIFY(first.window->isVisible());
    QCOMPARE(first.rows(), QStringList{s.file("a.mp4")});
}

void TestInstanceChannel::staleSocketIsReplaced() {
    Setting s;
    QVERIFY(MakeStaleSocket(s.socket()));
    FirstWindow first(s.socket());
    QCOMPARE(first.outcome, InstanceChannel::Outcome::Listening);
    auto second = s.program({"a.mp4"});
    QVERIFY(SecondStartHandsOver(*second));
    QTRY_COMPARE(first.rows(), QStringList{s.file("a.mp4")});
}

// The program finds a socket file nobody answers on: it opens its window and takes the
// socket over, so the next start reaches it.
void TestInstanceChannel::programStartsOverAStaleSocket() {
    Setting s;
    QVERIFY(MakeStaleSocket(s.socket()));
    auto first = s.program({"a.mp4"});
    const bool reached = QTest::qWaitFor(
        [&] {
            return first->state() == QProcess::NotRunning ||
                   InstanceChannel::handOver(s.socket(), {}, std::chrono::milliseconds(200));
        },
        60000);
    const bool running = first->state() == QProcess::Running;
    first->terminate();
    first->waitForFinished();
    QVERIFY2(running, "the program ended instead of opening its window");
    QVERIFY(reached);
}

void TestInstanceChannel::pathsArrivingDuringARunAreAppendedNotConverted() {
    Setting s;
    clipvane::test::RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    InstanceChannel channel;
    QCOMPARE(channel.start(s.socket(), {}), InstanceChannel::Outcome::Listening);
    Wire(channel, w);
    const QStringList sources = {f.addSource(QStringLiteral("long.mpg"), "sleep 30000"),
                                 f.addSource(QStringLiteral("short.mpg"))};
    const QString late = f.media.filePath(QStringLiteral("late.mpg"));
    QFile lateFile(late);
    QVERIFY(lateFile.open(QIODevice::WriteOnly));
    lateFile.close();

    bool handedOver = false;
    bool appended = false;
    const clipvane::test::ActWhen handOver(
        "the long file", [&] { return !f.transcoded().isEmpty(); },
        [&] {
            auto second = s.program({late});
            handedOver = SecondStartHandsOver(*second);
            appended = QTest::qWaitFor(
                [&] { return part<JobListArea>(w, "ListView1")->rowCount() == 3; }, 10000);
        });
    const clipvane::test::ActWhen cancel(
        "the hand-over and the double-click interval",
        [&] { return appended && f.doubleClickIntervalPassed(); },
        [&] { QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton); });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    QVERIFY(handedOver);
    QVERIFY(appended);
    QVERIFY(cancel.acted());
    QCOMPARE(part<JobListArea>(w, "ListView1")->rows(), sources + QStringList{late});
    QCOMPARE(f.transcoded(), sources);
}

void TestInstanceChannel::badMessagesAreIgnored_data() {
    QTest::addColumn<QByteArray>("message");
    const QByteArray line = QByteArrayLiteral("clipvane-open 1\n");
    QTest::newRow("oversized") << LengthField(quint32(kHandOverLimit)) +
                                      QByteArray(256 * 1024, 'a');
    QTest::newRow("another first line")
        << LengthField(12) + QByteArrayLiteral("hello\n/a.mp4") + '\0';
    QTest::newRow("relative path")
        << LengthField(quint32(line.size() + 6)) + line + QByteArray("a.mp4\0", 6);
    QTest::newRow("more than the length field says")
        << EncodeHandOver({QStringLiteral("/a.mp4")}) + EncodeHandOver({QStringLiteral("/b")});
}

// A bad message is dropped without a reply and adds nothing; the window keeps taking
// hand-overs, also while another client sits on a message it never finishes.
void TestInstanceChannel::badMessagesAreIgnored() {
    QFETCH(QByteArray, message);
    Setting s;
    FirstWindow first(s.socket());
    QSignalSpy arrived(&first.channel, &InstanceChannel::pathsArrived);

    QLocalSocket silent;
    silent.connectToServer(s.socket());
    QVERIFY(silent.waitForConnected(5000));
    silent.write(LengthField(100) + QByteArrayLiteral("clipvane-open 1\n"));

    QLocalSocket bad;
    bad.connectToServer(s.socket());
    QVERIFY(bad.waitForConnected(5000));
    bad.write(message);
    // Dropped at once, well before a silent client would be dropped for taking too long.
    QTRY_COMPARE_WITH_TIMEOUT(bad.state(), QLocalSocket::UnconnectedState,
                              int(InstanceChannel::kReadTimeout.count() / 2));
    QCOMPARE(bad.readAll(), QByteArray());
    QCOMPARE(arrived.size(), 0);

    auto second = s.program({"b.mkv"});
    QVERIFY(SecondStartHandsOver(*second));
    QTRY_COMPARE(first.rows(), QStringList{s.file("b.mkv")});
}

// More paths than one message may hold reach the open window in several messages, all of
// them and in order; the later start opens no window of its own.
void TestInstanceChannel::handOverOverTheLimitGoesInParts() {
    Setting s;
    // A path near the longest the system allows, given often enough to pass the limit.
    QString folder = s.files.path();
    while (folder.size() < 3600)
        folder += u'/' + QString(200, u'd');
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/v.mp4");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const int copies = int(kHandOverLimit / path.size()) + 20;
    QStringList tooMany;
    for (int i = 0; i < copies; ++i)
        tooMany.append(path);
    QVERIFY(EncodeHandOver(tooMany).size() > kHandOverLimit);

    FirstWindow first(s.socket());
    QCOMPARE(first.outcome, InstanceChannel::Outcome::Listening);
    QSignalSpy arrived(&first.channel, &InstanceChannel::pathsArrived);
    auto second = s.program(tooMany);
    QVERIFY(SecondStartHandsOver(*second));
    QTRY_COMPARE_WITH_TIMEOUT(first.rows().size(), copies, 60000);
    QVERIFY(arrived.size() >= 2);
    QCOMPARE(first.rows(), tooMany);
}

// A window that is there but does not take the paths (it drops the message unanswered)
// gets no second window beside it: the later start says so and ends.
void TestInstanceChannel::windowThatTakesNothingGetsNoSecondWindow() {
    Setting s;
    QLocalServer deaf;
    QVERIFY(deaf.listen(s.socket()));
    QObject::connect(&deaf, &QLocalServer::newConnection, &deaf, [&deaf] {
        while (QLocalSocket* socket = deaf.nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
    auto second = s.program({"a.mp4"});
    // The program opens no window, so it ends; one that opened a window would still run.
    const bool ended =
        QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 60000);
    if (!ended) {
        second->kill();
        second->waitForFinished();
    }
    QVERIFY2(ended, "a second window opened");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 1);
}

QTEST_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
