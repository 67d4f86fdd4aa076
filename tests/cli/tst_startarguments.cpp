// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StartArguments.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace clipvane;

// Checks how command-line arguments become a start mode, a path list, a refusal list and a
// message, first by calling the parser directly and then by running the built program as a child
// process. The process tests take the display variables away, and two of them also make the
// dynamic loader write a log, which is read into a map from each library to whatever first pulled
// it in. That map shows whether a command stayed free of graphical libraries or really became the
// window program. The tables hand their values to the tests by column name, so names and types
// must agree on both sides.
Q_DECLARE_METATYPE(clipvane::StartMode)

namespace {

// Relative arguments are resolved against this folder. The expected paths in parse_data() spell it
// out, so a change here needs the same change in those rows.
const QString kWorking = QStringLiteral("/home/user/videos");

} // namespace

class TestStartArguments : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void program_data();
    void program();
};

void TestStartArguments::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StartMode>("mode");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QString>("message");

    const StartMode window = StartMode::Window;
    QTest::newRow("no arguments") << QStringList{} << window << QStringList{} << QStringList{}
                                  << QString();
    QTest::newRow("absolute paths as they stand, in order")
        << QStringList{"/b/z.mp4", "/a//y.avi", "/c/folder/"} << window
        << QStringList{"/b/z.mp4", "/a//y.avi", "/c/folder/"} << QStringList{} << QString();
    QTest::newRow("relative paths against the working folder")
        << QStringList{"a.mp4", "./sub/../folder", "../b.mkv"} << window
        << QStringList{"/home/user/videos/a.mp4", "/home/user/videos/folder", "/home/user/b.mkv"}
        << QStringList{} << QString();
    QTest::newRow("file URLs decoded")
        << QStringList{"file:///home/user/My%20Clip.mp4", "file://localhost/srv/x%C3%A9.avi",
                       "FILE:///tmp/a%23b.mov"}
        << window << QStringList{"/home/user/My Clip.mp4", "/srv/xé.avi", "/tmp/a#b.mov"}
        << QStringList{} << QString();
    QTest::newRow("other schemes and hosts refused, the rest kept")
        << QStringList{"http://example.org/a.mp4",  "/a.mp4",         "smb://server/share/b.avi",
                       "file://server/share/c.avi", "trash:///d.avi", ""}
        << window << QStringList{"/a.mp4"}
        << QStringList{"http://example.org/a.mp4", "smb://server/share/b.avi",
                       "file://server/share/c.avi", "trash:///d.avi", ""}
        << QString();
    QTest::newRow("a colon in a plain name is no scheme")
        << QStringList{"clip:1.mp4"} << window << QStringList{"/home/user/videos/clip:1.mp4"}
        << QStringList{} << QString();
    QTest::newRow("a name starting with a colon is a file, not a resource")
        << QStringList{":clip.mp4", ":/transcoder/ffmpeg"} << window
        << QStringList{"/home/user/videos/:clip.mp4", "/home/user/videos/:/transcoder/ffmpeg"}
        << QStringList{} << QString();
    QTest::newRow("file: without an absolute local path is a name")
        << QStringList{"file::x.mp4", "file:x.mp4", "file:a b.mp4", "file:///c.mp4"} << window
        << QStringList{"/home/user/videos/file::x.mp4", "/home/user/videos/file:x.mp4",
                       "/home/user/videos/file:a b.mp4", "/c.mp4"}
        << QStringList{} << QString();
    QTest::newRow("-- ends the options")
        << QStringList{"--", "-x.avi", "--help", "/a.mp4"} << window
        << QStringList{"/home/user/videos/-x.avi", "/home/user/videos/--help", "/a.mp4"}
        << QStringList{} << QString();
    QTest::newRow("a lone dash is a path")
        << QStringList{"-"} << window << QStringList{"/home/user/videos/-"} << QStringList{}
        << QString();
    QTest::newRow("a name starting with a dash before --")
        << QStringList{"-x.avi"} << StartMode::UsageError << QStringList{} << QStringList{}
        << QStringLiteral("clipvane: Unknown option 'x.avi'. Try 'clipvane --help'.\n");
    QTest::newRow("unknown long option")
        << QStringList{"/a.mp4", "--bogus"} << StartMode::UsageError << QStringList{}
        << QStringList{}
        << QStringLiteral("clipvane: Unknown option 'bogus'. Try 'clipvane --help'.\n");
    QTest::newRow("version") << QStringList{"--version"} << StartMode::Version << QStringList{}
                             << QStringList{}
                             << QStringLiteral("Clipvane %1\n").arg(ProgramVersion());
    QTest::newRow("a conversion starts no window")
        << QStringList{"--convert", "--profile", "MP3 Sound (MP3)", "--beside-source", "a.mp4"}
        << StartMode::Convert << QStringList{} << QStringList{} << QString();
    QTest::newRow("the profile list starts no window")
        << QStringList{"--list-profiles"} << StartMode::Convert << QStringList{} << QStringList{}
        << QString();
    QTest::newRow("a conversion option without --convert")
        << QStringList{"--profile", "MP3 Sound (MP3)", "/a.mp4"} << StartMode::UsageError
        << QStringList{} << QStringList{}
        << QStringLiteral("clipvane: --convert or --list-profiles is missing.\n");
    QTest::newRow("help wins over paths")
        << QStringList{"/a.mp4", "-h"} << StartMode::Help << QStringList{} << QStringList{}
        << QStringLiteral("Usage: clipvane [options] [PATH...]\n");
}

void TestStartArguments::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(StartMode, mode);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, refused);
    QFETCH(QString, message);

    // The parser gets the list as a process does, with the program's own name first.
    arguments.prepend(QStringLiteral("/usr/bin/clipvane"));
    const StartArguments start = ParseStartArguments(arguments, kWorking);
    QCOMPARE(start.mode, mode);
    QCOMPARE(start.paths, paths);
    QCOMPARE(start.refused, refused);
    if (mode == StartMode::Help)
        QVERIFY2(start.message.startsWith(message), qPrintable(start.message));
    else
        QCOMPARE(start.message, message);
}

// out holds only the beginning of the expected output, while err is the complete text. An empty
// out means that nothing at all may be printed.
void TestStartArguments::program_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << QStringLiteral("Usage: clipvane [options] [PATH...]") << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringLiteral("Clipvane %1\n").arg(ProgramVersion())
                               << QString();
    // An error leaves standard output empty, so a script that reads it gets no stray text, and the
    // status tells the failure apart from success.
    QTest::newRow("unknown option")
        << QStringList{"--frobnicate", "/a.mp4"} << kUsageErrorStatus << QString()
        << QStringLiteral("clipvane: Unknown option 'frobnicate'. Try 'clipvane --help'.\n");
}

// The program itself, with no display of any kind: these starts must never reach one.
void TestStartArguments::program() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(CLIPVANE_PROGRAM), arguments);
    // This is also false when the program could not be started. A failed check leaves the
    // function, and the QProcess destructor then kills a child that is still running.
    QVERIFY(program.waitForFinished(60000));
    const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
    // The exit code means something only after a normal end, so a crash has to be ruled out first.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    // Any text starts with an empty string, so startsWith() would accept unexpected output here.
    if (out.isEmpty())
        QCOMPARE(stdOut, QString());
    else
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    // The comparison is exact, so even a stray warning from Qt or the loader fails the row.
    QCOMPARE(stdErr, err);
}

// The tests need an event loop for QProcess and qWaitFor() but no display, and this main gives
// them a QCoreApplication.
QTEST_GUILESS_MAIN(TestStartArguments)
#include "tst_startarguments.moc"
