// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/InstanceChannel.h"
#include "cli/ProgramStart.h"
#include "cli/StartArguments.h"
#include "support/TestClip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace clipvane;

Q_DECLARE_METATYPE(clipvane::StartMode)

namespace {

const QString kWorking = QStringLiteral("/home/user/videos");

// The libraries the dynamic loader loaded into one process, as the loader's own log
// (LD_DEBUG=libs,files, written to LD_DEBUG_OUTPUT.PID) tells them: each file name mapped to the
// file name of the one that needed or loaded it first.
QHash<QString, QString> LoadedLibraries(const QString& debugLog) {
    QHash<QString, QString> loadedBy;
    QFile file(debugLog);
    if (!file.open(QIODevice::ReadOnly))
        return loadedBy;
    static const QRegularExpression line(
        QStringLiteral(R"(file=(\S+) \[\d+\];\s+(?:needed|dynamically loaded) by (\S+))"));
    const QString text = QString::fromLocal8Bit(file.readAll());
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = QFileInfo(match.captured(1)).fileName();
        if (!loadedBy.contains(name))
            loadedBy.insert(name, QFileInfo(match.captured(2)).fileName());
    }
    return loadedBy;
}

// The desktop libraries in loaded: Qt's GUI side and its plugins, OpenGL and EGL; and X11,
// xcb, Wayland, fonts and keyboard maps, unless those came in for Debian's FFmpeg libraries
// (libavutil needs X11 for hardware decoding, libavformat reads Blu-ray menus with fonts),
// which the command reads media with.
QStringList DesktopLibraries(const QHash<QString, QString>& loaded) {
    static const QRegularExpression desktop(QStringLiteral(
        "^lib(Qt6(Gui|Widgets|OpenGL|XcbQpa|WaylandClient|DBus|Network)|EGL|GL|OpenGL|gbm|"
        "q(xcb|offscreen|wayland|minimal|eglfs))"));
    static const QRegularExpression x(
        QStringLiteral("^lib(X|xcb|wayland-|xkbcommon|fontconfig|freetype)"));
    static const QRegularExpression ffmpeg(QStringLiteral("^lib(av|sw|postproc)"));
    QStringList found;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        if (desktop.match(it.key()).hasMatch()) {
            found << it.key() + QStringLiteral(" (for ") + it.value() + u')';
        } else if (x.match(it.key()).hasMatch()) {
            QStringList chain{it.key()};
            bool forFfmpeg = false;
            for (QString by = it.value(); !by.isEmpty() && chain.size() < 64;
                 by = loaded.value(by)) {
                chain << by;
                forFfmpeg = forFfmpeg || ffmpeg.match(by).hasMatch();
            }
            if (!forFfmpeg)
                found << chain.join(QStringLiteral(" <- "));
        }
    }
    found.sort();
    return found;
}

// Without any display, and with a private folder for the carried transcoder.
QProcessEnvironment NoDisplay(const QString& temp) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("TEMP"), temp);
    return env;
}

} // namespace

class TestStartArguments : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void program_data();
    void program();
    void commandLoadsNoDesktopLibrary_data();
    void commandLoadsNoDesktopLibrary();
    void windowStartBecomesTheWindowProgram();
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
    QTest::newRow("only a letter, then letters, digits, +, . or -, makes a scheme")
        << QStringList{"svn+ssh://host/a.mp4", "x-y.z://b.mp4", "1a://c.mp4",
                       "a b://d.mp4",          "://e.mp4",      "dir/f://g.mp4"}
        << window
        << QStringList{"/home/user/videos/1a:/c.mp4", "/home/user/videos/a b:/d.mp4",
                       "/home/user/videos/:/e.mp4", "/home/user/videos/dir/f:/g.mp4"}
        << QStringList{"svn+ssh://host/a.mp4", "x-y.z://b.mp4"} << QString();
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
    QVERIFY(program.waitForFinished(60000));
    const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    if (out.isEmpty())
        QCOMPARE(stdOut, QString());
    else
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    QCOMPARE(stdErr, err);
}

// Everything that opens no window runs with Qt Core alone: the loader's log of the program
// names no desktop library. The conversion is a real one, with the carried ffmpeg (whose
// own process loads what it needs and is no part of the check).
void TestStartArguments::commandLoadsNoDesktopLibrary_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // Only a conversion reads media, and so loads FFmpeg's libraries at all.
    QTest::addColumn<bool>("readsMedia");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << false;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << false;
    QTest::newRow("usage error") << QStringList{"--frobnicate"} << kUsageErrorStatus << false;
    QTest::newRow("--list-profiles") << QStringList{"--list-profiles"} << 0 << false;
    QTest::newRow("--convert") << QStringList{"--convert",       "--profile", "MP3 Sound (MP3)",
                                              "--output-folder", "out",       "clip.avi"}
                               << 0 << true;
}

void TestStartArguments::commandLoadsNoDesktopLibrary() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(bool, readsMedia);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString temp = work.filePath(QStringLiteral("temp"));
    QVERIFY(QDir().mkpath(temp));
    QVERIFY(QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner));
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("out"))));
    if (arguments.contains(QStringLiteral("clip.avi"))) {
        QVERIFY(test::MakeTestClip(
            work.filePath(QStringLiteral("clip.avi")),
            {.size = QStringLiteral("160x120"),
             .seconds = 1,
             .codecArguments = {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}}));
    }

    QProcessEnvironment env = NoDisplay(temp);
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs,files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), work.filePath(QStringLiteral("loader")));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work.path());
    program.start(QStringLiteral(CLIPVANE_PROGRAM), arguments);
    QVERIFY(program.waitForStarted());
    const qint64 pid = program.processId();
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == status, program.readAllStandardError().constData());
    if (status == 0 && arguments.first() == QStringLiteral("--convert"))
        QVERIFY(QFileInfo::exists(work.filePath(QStringLiteral("out/clip.mp3"))));

    const QHash<QString, QString> loaded =
        LoadedLibraries(work.filePath(QStringLiteral("loader.%1").arg(pid)));
    // The log is read right: the program's own Qt library is in it.
    QVERIFY2(loaded.contains(QStringLiteral("libQt6Core.so.6")),
             qPrintable(QStringList(loaded.keyBegin(), loaded.keyEnd()).join(u' ')));
    const QStringList desktop = DesktopLibraries(loaded);
    QVERIFY2(desktop.isEmpty(), qPrintable(desktop.join(u'\n')));
    const bool ffmpegLoaded =
        std::any_of(loaded.keyBegin(), loaded.keyEnd(), [](const QString& name) {
            return name.startsWith(QLatin1String("libavformat"));
        });
    QCOMPARE(ffmpegLoaded, readsMedia);
}

// A start that opens the window replaces the command with the window program beside it,
// in the same process: the window comes up and takes what a later start hands over.
void TestStartArguments::windowStartBecomesTheWindowProgram() {
    QTemporaryDir runtime;
    QTemporaryDir home;
    QVERIFY(runtime.isValid() && home.isValid());
    QProcessEnvironment env = NoDisplay(home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs,files"));
    env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), home.filePath(QStringLiteral("loader")));
    // The window listens here once it is up.
    const QString socket = runtime.filePath(QStringLiteral("clipvane.socket"));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(CLIPVANE_PROGRAM), {home.path()});
    QVERIFY(program.waitForStarted());
    const QString exe = QStringLiteral("/proc/%1/exe").arg(program.processId());
    const bool windowUp = QTest::qWaitFor(
        [&] {
            if (program.state() != QProcess::Running)
                return true;
            return QFileInfo(QFile::symLinkTarget(exe)).fileName() == WindowProgramName() &&
                   InstanceChannel::handOver(socket, {}, std::chrono::milliseconds(200));
        },
        60000);
    const bool running = program.state() == QProcess::Running;
    const QHash<QString, QString> loaded =
        LoadedLibraries(home.filePath(QStringLiteral("loader.%1").arg(program.processId())));
    program.terminate();
    program.waitForFinished();
    QVERIFY2(running, "the program ended instead of opening its window");
    QVERIFY(windowUp);
    QVERIFY(loaded.contains(QStringLiteral("libQt6Widgets.so.6")));
}

QTEST_GUILESS_MAIN(TestStartArguments)
#include "tst_startarguments.moc"
