// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConvertCommand.h"
#include "cli/ConvertOptions.h"
#include "cli/TerminalText.h"
#include "core/LocalName.h"
#include "engine/ConverterSettings.h"
#include "profiles/Catalogue.h"
#include "profiles/ProfileDescription.h"
#include "profiles/ProfileTable.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "profiles/PresetStore.h"
#include "profiles/ProfileCases.h"
#include "support/FakeSource.h"
#include "support/Probe.h"
#include "support/RecordedArguments.h"
#include "support/RemoveTree.h"
#include "support/RunToEnd.h"
#include "support/TestClip.h"

using namespace clipvane;
using namespace clipvane::test;

namespace {

const QString kXvid = QStringLiteral("AVI (MPEG4-XviD-Best Quality)");

QString fake(const char* name) {
    return QStringLiteral(CLIPVANE_FAKES_DIR "/") + QString::fromLatin1(name);
}

struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
    QStringList lines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

// Whether files in folder can carry extended attributes of the user's own.
bool KeepsExtendedAttributes(const QString& folder) {
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.attributes"));
    const int file = ::open(probe.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    const bool kept = ::fsetxattr(file, "user.probe", "1", 1, 0) == 0;
    ::close(file);
    ::unlink(probe.constData());
    return kept;
}

// How many chapters ffprobe finds in a file; -1 when it cannot read it.
int chapterCount(const QString& file) {
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(QStringLiteral(CLIPVANE_FFPROBE),
                {"-v", "error", "-show_chapters", "-of", "json", file});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        return -1;
    return static_cast<int>(
        QJsonDocument::fromJson(probe.readAllStandardOutput())["chapters"].toArray().size());
}

ConvertOptions::Read readOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    ConvertOptions::addTo(parser);
    if (!parser.parse(QStringList{QStringLiteral("clipvane")} + arguments))
        return {std::nullopt, parser.errorText()};
    return ConvertOptions::read(parser);
}

} // namespace

// `clipvane --convert` as scripts use it: the real program started as a child process,
// with stand-in transcoders and with the real ffmpeg.
class TestConvertCommand : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void options_data();
    void options();
    void customFormatStartsFromFirstStartValues();
    void keepDatesChoice_data();
    void keepDatesChoice();
    void progressLine_data();
    void progressLine();
    void escapedForTerminal_data();
    void escapedForTerminal();

    void exitStatus_data();
    void exitStatus();
    void linesAndJson();
    void filesFromStandardInput();
    void folderWithExtension();
    void keepFoldersKeepsTheTree();
    void namesAreWhatTheySay();
    void namesThatAreNotUtf8KeepTheirBytes();
    void signalCancelsOwnConversions_data();
    void signalCancelsOwnConversions();
    void killedProgramTakesItsTranscoderAlong();
    void ignoredSignalsStayIgnored_data();
    void ignoredSignalsStayIgnored();
    void transcoderKilledFromOutsideIsToldSo();
    void jobsRunAtOnceAndNamesStayDistinct();
    void skipExistingFinishesOnlyWhatIsMissing();
    void skipExistingTellsSameNamedSourcesApart();
    void withoutDisplayAndRealTranscoder();
    void presetsByNameAndByFile();
    void verboseListShowsTheGroups();
    void notKeptIsTold_data();
    void notKeptIsTold();
    void resultsKeepTheirSourcesDates_data();
    void resultsKeepTheirSourcesDates();
    void parallelCallsIntoOneFolder();

private:
    QProcessEnvironment environment() const;
    QProcess* start(const QStringList& arguments, const QProcessEnvironment& env);
    Ran run(const QStringList& arguments, const QByteArray& input = {});
    Ran run(const QStringList& arguments, const QProcessEnvironment& env,
            const QByteArray& input = {});
    QString source(const QString& name, const QByteArray& order = "ok");
    QStringList started() const;
    QStringList stillRunningFrom(const QString& folder) const;

    std::unique_ptr<QTemporaryDir> m_work;
    QString m_temp; // the private transcoder folder
    QString m_media;
    QString m_out;
    std::unique_ptr<QProcess> m_process;
};

void TestConvertCommand::init() {
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    m_temp = m_work->filePath("temp");
    m_media = m_work->filePath("media");
    m_out = m_work->filePath("out");
    QVERIFY(QDir().mkpath(m_temp));
    QVERIFY(QDir().mkpath(m_media));
    QVERIFY(QDir().mkpath(m_out));
    QVERIFY(QFile::setPermissions(m_temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner));
}

void TestConvertCommand::cleanup() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
    m_process.reset();
    // A name that is not UTF-8 is beyond QTemporaryDir's own removal.
    test::RemoveTree(QFile::encodeName(m_work->path()));
    m_work.reset();
}

QProcessEnvironment TestConvertCommand::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TEMP", m_temp);
    env.insert("CLIPVANE_FAKE_LOG", m_work->filePath("log"));
    // The user's presets are this test's own.
    env.insert("XDG_CONFIG_HOME", m_work->filePath("config"));
    return env;
}

QProcess* TestConvertCommand::start(const QStringList& arguments, const QProcessEnvironment& env) {
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setWorkingDirectory(m_work->path());
    m_process->start(QStringLiteral(CLIPVANE_PROGRAM), arguments);
    return m_process.get();
}

Ran TestConvertCommand::run(const QStringList& arguments, const QByteArray& input) {
    return run(arguments, environment(), input);
}

Ran TestConvertCommand::run(const QStringList& arguments, const QProcessEnvironment& env,
                            const QByteArray& input) {
    QProcess* process = start(arguments, env);
    if (!process->waitForStarted())
        return {};
    process->write(input);
    process->closeWriteChannel();
    Ran ran;
    if (!process->waitForFinished(120000) || process->exitStatus() != QProcess::NormalExit)
        return ran;
    ran.exitCode = process->exitCode();
    ran.out = QString::fromUtf8(process->readAllStandardOutput());
    ran.err = QString::fromUtf8(process->readAllStandardError());
    return ran;
}

// A source whose first line tells fake_pace what to do.
QString TestConvertCommand::source(const QString& name, const QByteArray& order) {
    const QString path = m_media + u'/' + name;
    WriteFakeSource(path, order);
    return path;
}

// The sources the stand-in transcoders were started with, in order.
QStringList TestConvertCommand::started() const {
    QFile file(m_work->filePath("log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Processes whose command line names something inside folder.
QStringList TestConvertCommand::stillRunningFrom(const QString& folder) const {
    QStringList found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = cmdline.readAll();
        if (text.contains(QFile::encodeName(folder)) &&
            !text.startsWith(QFile::encodeName(QStringLiteral(CLIPVANE_PROGRAM))))
            found << pid + u' ' + QString::fromLocal8Bit(text).replace(QChar(0), u' ');
    }
    return found;
}

// Every usage error is found before any work; the request carries what was asked for.
void TestConvertCommand::options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // a part of it; empty: accepted

    const QString out = QDir::tempPath();
    const QStringList base{"--convert", "--profile", kXvid, "--output-folder", out};
    QTest::newRow("accepted") << base + QStringList{"a.mp4"} << "";
    QTest::newRow("beside the sources")
        << QStringList{"--convert", "--profile", kXvid, "--beside-source", "a.mp4"} << "";
    QTest::newRow("list only") << QStringList{"--list-profiles"} << "";
    QTest::newRow("list with a conversion")
        << QStringList{"--list-profiles"} + base + QStringList{"a.mp4"} << "cannot be combined";
    QTest::newRow("no profile") << QStringList{"--convert", "--beside-source", "a.mp4"}
                                << "No profile";
    QTest::newRow("unknown profile")
        << QStringList{"--convert", "--profile", "Zune", "--beside-source", "a.mp4"}
        << "Unknown profile \"Zune\". See --list-profiles";
    QTest::newRow("profile in other case")
        << QStringList{"--convert", "--profile", "custom format", "--beside-source", "a.mp4"}
        << "Unknown profile \"custom format\"";
    QTest::newRow("no output choice")
        << QStringList{"--convert", "--profile", kXvid, "a.mp4"} << "Where should the results go?";
    QTest::newRow("both output choices")
        << base + QStringList{"--beside-source", "a.mp4"} << "not both";
    QTest::newRow("missing output folder")
        << QStringList{"--convert", "--profile", kXvid, "--output-folder", "/no/such/dir", "a"}
        << "Folder does not exist: /no/such/dir";
    QTest::newRow("no paths") << base << "No files to convert";
    QTest::newRow("list file instead of paths") << base + QStringList{"--files-from", "-"} << "";
    QTest::newRow("custom value with a named profile")
        << base + QStringList{"--video-codec", "h264", "a.mp4"} << "--video-codec applies to";
    QTest::newRow("custom switch with a named profile")
        << base + QStringList{"--mono", "a.mp4"} << "--mono applies to";
    QTest::newRow("mono and stereo")
        << QStringList{"--convert", "--profile", "Custom Format", "--beside-source", "--mono",
                       "--stereo",  "a"}
        << "either --mono or --stereo";
    QTest::newRow("jobs not a number")
        << base + QStringList{"--jobs", "two", "a"} << "--jobs needs a whole number";
    QTest::newRow("jobs negative")
        << base + QStringList{"--jobs", "-1", "a"} << "--jobs needs a whole number";
    QTest::newRow("jobs one per core") << base + QStringList{"--jobs", "0", "a"} << "";
    QTest::newRow("empty extension")
        << base + QStringList{"--extension", ".", "a"} << "--extension needs";
    QTest::newRow("unknown option") << base + QStringList{"--fast", "a"} << "Unknown option";
    QTest::newRow("no conversion asked for") << QStringList{"--profile", kXvid} << "--convert";
    QTest::newRow("tree kept") << base + QStringList{"--keep-folders", "a"} << "";
    QTest::newRow("tree kept beside the sources")
        << QStringList{"--convert", "--profile", kXvid, "--beside-source", "--keep-folders", "a"}
        << "--keep-folders applies to --output-folder only";
    QTest::newRow("list by group") << QStringList{"--list-profiles", "--verbose"} << "";
    QTest::newRow("verbose conversion")
        << base + QStringList{"--verbose", "a"} << "--verbose applies to --list-profiles only";
    QTest::newRow("both date choices") << base + QStringList{"--keep-dates", "--no-keep-dates", "a"}
                                       << "either --keep-dates or --no-keep-dates";
}

void TestConvertCommand::options() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const ConvertOptions::Read read = readOptions(arguments);
    if (error.isEmpty()) {
        QVERIFY2(read.request, qPrintable(read.error));
        QVERIFY(read.request->jobs >= 1);
    } else {
        QVERIFY(!read.request);
        QVERIFY2(read.error.contains(error), qPrintable(read.error));
    }
}

// Values not given are the first-start values of the custom boxes, whatever a window on
// this machine remembers; given ones replace them one by one.
void TestConvertCommand::customFormatStartsFromFirstStartValues() {
    const QStringList base{"--convert", "--profile", "Custom Format", "--beside-source", "a"};
    const ConvertOptions::Read plain = readOptions(base);
    QVERIFY2(plain.request, qPrintable(plain.error));
    ProfileFormValues expected = firstStartValues();
    expected.Option4 = true;
    QCOMPARE(plain.request->values, expected);

    const ConvertOptions::Read given = readOptions(base + QStringList{"--video-codec",
                                                                      "h264",
                                                                      "--video-bitrate",
                                                                      "800",
                                                                      "--frame-rate",
                                                                      "25",
                                                                      "--frame-size",
                                                                      "640x480",
                                                                      "--output-extension",
                                                                      ".mp4",
                                                                      "--audio-codec",
                                                                      "aac",
                                                                      "--audio-bitrate",
                                                                      "96",
                                                                      "--sample-rate",
                                                                      "48000",
                                                                      "--mono",
                                                                      "--same-quality",
                                                                      "--deinterlace",
                                                                      "--jobs",
                                                                      "3"});
    QVERIFY2(given.request, qPrintable(given.error));
    expected = ProfileFormValues{"h264",    "800",  "aac",     "96",  "48000", "25",
                                 "640x480", ".mp4", true,      true,  true,    false,
                                 false,     true,   QString(), false, true,    QString()};
    QCOMPARE(given.request->values, expected);
    QCOMPARE(given.request->jobs, 3);
}

// Results keep their sources' dates unless told not to, with any profile and a preset
// too: the choice is no custom value, and a preset file holds none.
void TestConvertCommand::keepDatesChoice_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("kept");
    const QStringList named{"--convert", "--profile", kXvid, "--beside-source", "a"};
    const QStringList custom{"--convert", "--profile", "Custom Format", "--beside-source", "a"};
    QTest::newRow("named, by default") << named << true;
    QTest::newRow("named, asked for") << named + QStringList{"--keep-dates"} << true;
    QTest::newRow("named, turned off") << named + QStringList{"--no-keep-dates"} << false;
    QTest::newRow("custom, by default") << custom << true;
    QTest::newRow("custom, turned off") << custom + QStringList{"--no-keep-dates"} << false;
    QTest::newRow("preset, turned off")
        << QStringList{"--convert",       "--preset-file",   "PRESET",
                       "--beside-source", "--no-keep-dates", "a"}
        << false;
    QTest::newRow("preset, by default")
        << QStringList{"--convert", "--preset-file", "PRESET", "--beside-source", "a"} << true;
}

void TestConvertCommand::keepDatesChoice() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, kept);
    const PresetStore store(m_work->filePath("presets"));
    store.save(QStringLiteral("Mine"), firstStartValues());
    arguments.replaceInStrings(QStringLiteral("PRESET"), store.pathFor(QStringLiteral("Mine")));
    const ConvertOptions::Read read = readOptions(arguments);
    QVERIFY2(read.request, qPrintable(read.error));
    QCOMPARE(read.request->values.KeepDates, kept);
}

void TestConvertCommand::progressLine_data() {
    QTest::addColumn<int>("file");
    QTest::addColumn<int>("total");
    QTest::addColumn<double>("done");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("just started") << 1 << 20 << 0.0 << qint64(0) << "File 1 of 20, 0%";
    QTest::newRow("too early to tell") << 1 << 20 << 0.2 << qint64(900) << "File 1 of 20, 20%";
    QTest::newRow("a quarter") << 5 << 20 << 0.25 << qint64(30000)
                               << "File 5 of 20, 25%, 1:30 left";
    QTest::newRow("hours") << 2 << 3 << 0.1 << qint64(3600000) << "File 2 of 3, 10%, 9:00:00 left";
    QTest::newRow("over the end") << 3 << 3 << 1.2 << qint64(5000)
                                  << "File 3 of 3, 100%, 0:00 left";
}

void TestConvertCommand::progressLine() {
    QFETCH(int, file);
    QFETCH(int, total);
    QFETCH(double, done);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, text);
    QCOMPARE(ProgressLine(file, total, done, elapsedMs), text);
}

// Control characters in a name are written as escapes, and only they (and the backslash).
void TestConvertCommand::escapedForTerminal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain, with non-ASCII letters and a colon")
        << QStringLiteral("/v/Cl\u00e9 \u65e5\u672c:1.mp4")
        << QStringLiteral("/v/Cl\u00e9 \u65e5\u672c:1.mp4");
    QTest::newRow("line breaks") << QStringLiteral("a\nconverted: b\r\n")
                                 << QStringLiteral("a\\nconverted: b\\r\\n");
    QTest::newRow("tab and backslash") << QStringLiteral("a\tb\\n") << QStringLiteral("a\\tb\\\\n");
    QTest::newRow("terminal escape") << QStringLiteral("\x1b]0;title\x07\x1b[2K")
                                     << QStringLiteral("\\x1b]0;title\\x07\\x1b[2K");
    QTest::newRow("NUL, DEL and C1 controls")
        << QStringView(u"a\u0000b\u007f\u0085\u009b", 6).toString()
        << QStringLiteral("a\\x00b\\x7f\\xc2\\x85\\xc2\\x9b");
    QTest::newRow("bytes of a name that is not UTF-8")
        << LocalNameFromBytes("caf\xe9 \x85\xc3\xa9") << QStringLiteral("caf\\xe9 \\x85\u00e9");
    QTest::newRow("replacement character kept")
        << QStringLiteral("a\ufffdb") << QStringLiteral("a\ufffdb");
}

void TestConvertCommand::escapedForTerminal() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(EscapedForTerminal(text), expected);
}

// The exit status as scripts read it, from the program itself.
void TestConvertCommand::exitStatus_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArrayList>("orders"); // one source each
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a part of the error output

    const QStringList plain{"--profile", kXvid, "--output-folder", "out"};
    QTest::newRow("all converted") << plain << QByteArrayList{"ok", "ok"} << 0 << "";
    QTest::newRow("one failed") << plain << QByteArrayList{"ok", "fail Unknown encoder 'x'"} << 1
                                << "";
    QTest::newRow("unknown profile")
        << QStringList{"--profile", "Zune", "--output-folder", "out"} << QByteArrayList{"ok"} << 2
        << "clipvane: Unknown profile \"Zune\". See --list-profiles for the names.";
    QTest::newRow("no output choice") << QStringList{"--profile", kXvid} << QByteArrayList{"ok"}
                                      << 2 << "--output-folder DIR or --beside-source";
    QTest::newRow("unknown option")
        << plain + QStringList{"--fast"} << QByteArrayList{"ok"} << 2 << "Unknown option 'fast'";
}

void TestConvertCommand::exitStatus() {
    QFETCH(QStringList, options);
    QFETCH(QByteArrayList, orders);
    QFETCH(int, status);
    QFETCH(QString, message);

    QStringList arguments =
        QStringList{"--convert", "--quiet", "--transcoder", fake("fake_pace")} + options;
    for (int i = 0; i < orders.size(); ++i)
        arguments << source(QStringLiteral("clip%1.mp4").arg(i), orders.at(i));
    const Ran ran = run(arguments);
    QCOMPARE(ran.exitCode, status);
    QVERIFY2(ran.err.contains(message), qPrintable(ran.err));
    if (status == 2) {
        QVERIFY(ran.out.isEmpty());
        QVERIFY(started().isEmpty());
    }
    // The run's own transcoder folder is gone with the run.
    QVERIFY(QDir(m_temp).isEmpty());
}

// One line (or JSON object) per file, as each finishes: a failed file's output is removed,
// a missing file or a URL of another machine is told without starting a transcoder, and a
// file:// URL names its local file; a file that is no media is told so, and no transcoder
// is started for it.
void TestConvertCommand::linesAndJson() {
    const QString good = source("good.mp4");
    const QString bad = source("bad.mp4", "fail Unknown encoder 'nothing'");
    const QString notes = m_media + "/notes.mp4";
    {
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Shopping list: milk, bread.\n");
    }
    const QString missing = m_media + "/missing.mp4";
    const QString byUrl = source("by url #1.mp4");
    const QString remote = QStringLiteral("smb://server/share/clip.mp4");
    const QStringList arguments{"--convert",
                                "--profile",
                                kXvid,
                                "--output-folder",
                                m_out,
                                "--transcoder",
                                fake("fake_pace"),
                                good,
                                bad,
                                notes,
                                missing,
                                QUrl::fromLocalFile(byUrl).toString(QUrl::FullyEncoded),
                                remote};

    const Ran text = run(arguments);
    QCOMPARE(text.exitCode, 1);
    QCOMPARE(text.lines(), QStringList({
                               "failed: " + remote + ": not a local file",
                               "failed: " + missing + ": no such file",
                               "converted: " + good + " \u2192 " + m_out + "/good.avi",
                               "failed: " + bad + ": Unknown encoder 'nothing'",
                               "failed: " + notes + ": not a video or sound file",
                               "converted: " + byUrl + " \u2192 " + m_out + "/by url #1.avi",
                           }));
    QCOMPARE(QDir(m_out).entryList(QDir::Files, QDir::Name),
             QStringList({"by url #1.avi", "good.avi"}));
    QVERIFY2(text.err.isEmpty(), qPrintable(text.err)); // not a terminal: no progress line
    QVERIFY(!started().contains(notes));

    const Ran json = run(arguments + QStringList{"--json"});
    QCOMPARE(json.exitCode, 1);
    QList<QJsonObject> objects;
    for (const QString& line : json.lines()) {
        QJsonParseError error;
        objects << QJsonDocument::fromJson(line.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
    }
    QCOMPARE(
        objects,
        QList<QJsonObject>({
            {{"status", "failed"}, {"source", remote}, {"reason", "not a local file"}},
            {{"status", "failed"}, {"source", missing}, {"reason", "no such file"}},
            {{"status", "converted"}, {"source", good}, {"output", m_out + "/good0.avi"}},
            {{"status", "failed"}, {"source", bad}, {"reason", "Unknown encoder 'nothing'"}},
            {{"status", "failed"}, {"source", notes}, {"reason", "not a video or sound file"}},
            {{"status", "converted"}, {"source", byUrl}, {"output", m_out + "/by url #10.avi"}},
        }));
}

// A list longer than the argument limit comes on standard input, one path per line; a
// relative line is read against the working folder, also one that starts with ":".
void TestConvertCommand::filesFromStandardInput() {
    const QString a = source("a clip.mp4");
    const QString b = source("sub/b.mp4");
    const QString colon = m_work->path() + "/:colon.mp4";
    QVERIFY(WriteFakeSource(colon));
    const QByteArray list =
        QFile::encodeName(a) + "\r\n\n" + QFile::encodeName(b) + "\n:colon.mp4\n";
    const Ran ran = run({"--convert", "--profile", kXvid, "--beside-source", "--transcoder",
                         fake("fake_pace"), "--files-from", "-"},
                        list);
    QCOMPARE(ran.exitCode, 0);
    QCOMPARE(ran.lines(),
             QStringList({"converted: " + a + " \u2192 " + m_media + "/a clip.avi",
                          "converted: " + b + " \u2192 " + m_media + "/sub/b.avi",
                          "converted: " + colon + " \u2192 " + m_work->path() + "/:colon.avi"}));
    QCOMPARE(started(), QStringList({a, b, colon}));
}

// A folder is walked as "Add All" walks it; without --extension it is a usage error.
void TestConvertCommand::folderWithExtension() {
    const QString top = source("tree/top.mp4");
    const QString deep = source("tree/sub/deep.MP4");
    source("tree/other.avi");
    const QStringList arguments{
        "--convert",       "--profile",      kXvid, "--output-folder", m_out, "--transcoder",
        fake("fake_pace"), m_media + "/tree"};

    const Ran refused = run(arguments);
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("is a folder: give --extension EXT"), qPrintable(refused.err));

    const Ran ran = run(arguments + QStringList{"--extension", "mp4"});
    QCOMPARE(ran.exitCode, 0);
    QCOMPARE(started(), QStringList({top, deep}));
    QCOMPARE(QDir(m_out).entryList(QDir::Files, QDir::Name), QStringList({"deep.avi", "top.avi"}));
}

// Names are what they say: a list and an output folder whose names start with ":" are in
// the working folder, not built into the program; a file named "file:x.mp4" is converted;
// and a name holding line breaks and a line of its own stays inside its file's one line.
void TestConvertCommand::namesAreWhatTheySay() {
    // QDir would take these names for built-in resources too, so the paths are joined here.
    const QString work = m_work->path() + u'/';
    QVERIFY(QDir().mkdir(work + ":out"));
    WriteFakeSource(work + "file:x.mp4", "ok");
    const QString listed = source("listed.mp4");
    QFile list(work + ":list");
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QFile::encodeName(listed) + '\n');
    list.close();
    const QString forged = source("a\nconverted: x.mp4 \u2192 y.avi\r\x1b[2K.mp4");

    const Ran ran = run({"--convert", "--profile", kXvid, "--output-folder", ":out", "--transcoder",
                         fake("fake_pace"), "--files-from", ":list", "file:x.mp4", forged});
    const QString out = work + ":out";
    const QStringList lines = ran.lines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), "converted: " + work + "file:x.mp4" + " \u2192 " + out + "/file:x.avi");
    const QString escaped = m_media + "/a\\nconverted: x.mp4 \u2192 y.avi\\r\\x1b[2K";
    QVERIFY2(lines.at(1) == "converted: " + escaped + ".mp4 \u2192 " + out + "/" +
                                escaped.section(u'/', -1) + ".avi" ||
                 lines.at(1).startsWith("failed: " + escaped + ".mp4: "),
             qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), "converted: " + listed + " \u2192 " + out + "/listed.avi");
    QCOMPARE(ran.exitCode, lines.at(1).startsWith("failed: ") ? 1 : 0);
}

// A name whose bytes are not UTF-8, from a list, a file:// URL or a folder's walk, is
// converted as the file it names, never as the one its replacement characters would name;
// the result's name keeps the same bytes, the text lines write each such byte as "\xHH"
// and --json as "\udcHH", from which a reader gets the bytes back.
void TestConvertCommand::namesThatAreNotUtf8KeepTheirBytes() {
    const QByteArray media = QFile::encodeName(m_media);
    const QByteArray out = QFile::encodeName(m_out);
    const auto writeFile = [](const QByteArray& path, const QByteArray& contents) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        const bool written =
            fd >= 0 &&
            ::write(fd, contents.constData(), size_t(contents.size())) == ssize_t(contents.size());
        if (fd >= 0)
            ::close(fd);
        return written;
    };
    const auto writeClip = [&writeFile](const QByteArray& path) {
        return writeFile(path, TinyClipBytes());
    };
    const auto exists = [](const QByteArray& path) {
        return ::access(path.constData(), F_OK) == 0;
    };
    // The files the names would decode to, with a replacement character.
    const QString twin = source(QStringLiteral("a\ufffd.mp4"));
    source(QStringLiteral("walk/d\ufffd/c\ufffd.mp4"));
    QVERIFY(writeClip(media + "/a\xff.mp4"));
    QVERIFY(writeClip(media + "/b\xfe.mp4"));
    QVERIFY(::mkdir((media + "/walk/d\xfe").constData(), 0700) == 0);
    QVERIFY(writeClip(media + "/walk/d\xfe/c\xfd.mp4"));

    const Ran ran = run({"--convert", "--profile", kXvid, "--output-folder", m_out, "--transcoder",
                         fake("fake_pace"), "--extension", "mp4", "--files-from", "-",
                         "file://" + m_media + "/b%FE.mp4", m_media + "/walk/d\ufffd"},
                        media + "/a\xff.mp4\n" + media + "/walk/d\xfe\n");
    QCOMPARE(ran.exitCode, 0);
    QStringList lines = ran.lines();
    lines.sort();
    QCOMPARE(
        lines,
        (QStringList{
            "converted: " + m_media + "/a\\xff.mp4 \u2192 " + m_out + "/a\\xff.avi",
            "converted: " + m_media + "/b\\xfe.mp4 \u2192 " + m_out + "/b\\xfe.avi",
            "converted: " + m_media + "/walk/d\\xfe/c\\xfd.mp4 \u2192 " + m_out + "/c\\xfd.avi",
            "converted: " + m_media + "/walk/d\ufffd/c\ufffd.mp4 \u2192 " + m_out + "/c\ufffd.avi",
        }));
    for (const char* name : {"/a\xff.avi", "/b\xfe.avi", "/c\xfd.avi"})
        QVERIFY2(exists(out + name), name);
    QVERIFY(!QFile::exists(m_out + "/a\ufffd.avi"));
    // Each source with such a name reached the transcoder through a descriptor.
    const QStringList started = this->started();
    QCOMPARE(started.size(), 4);
    QCOMPARE(started.filter(QRegularExpression("^/proc/self/fd/\\d+$")).size(), 3);
    QVERIFY(!started.contains(twin));

    // The transcoder's messages name the descriptor it was given; a reason names the file.
    QVERIFY(writeClip(media + "/e\xe8.mp4"));
    QVERIFY(writeFile(media + "/e\xe8.mp4.order", "fail Error opening input file {input}.\n"));
    const Ran failed = run({"--convert", "--profile", kXvid, "--output-folder", m_out,
                            "--transcoder", fake("fake_pace"), "--files-from", "-"},
                           media + "/e\xe8.mp4\n");
    QCOMPARE(failed.exitCode, 1);
    QCOMPARE(failed.lines(), QStringList{"failed: " + m_media +
                                         "/e\\xe8.mp4: Error opening input "
                                         "file " +
                                         m_media + "/e\\xe8.mp4."});

    // The real transcoder, and the bytes back from --json.
    QVERIFY(MakeTestClip(m_media + "/clip.mp4", TestClip{}));
    QVERIFY(::rename((media + "/clip.mp4").constData(), (media + "/\xe9t\xe9.mp4").constData()) ==
            0);
    const QString real = m_work->filePath("real");
    QVERIFY(QDir().mkpath(real));
    const Ran json = run({"--convert", "--profile", kXvid, "--output-folder", real, "--json",
                          "--quiet", "--files-from", "-"},
                         media + "/\xe9t\xe9.mp4\n");
    QCOMPARE(json.exitCode, 0);
    const QJsonObject line = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(line["status"].toString(), QStringLiteral("converted"));
    QCOMPARE(LocalNameBytes(line["source"].toString()), media + "/\xe9t\xe9.mp4");
    const QByteArray result = QFile::encodeName(real) + "/\xe9t\xe9.avi";
    QCOMPARE(LocalNameBytes(line["output"].toString()), result);
    QVERIFY(::link(result.constData(), QFile::encodeName(real + "/probe.avi").constData()) == 0);
    const QJsonObject avi = ProbeFile(real + "/probe.avi");
    QCOMPARE(avi["streams"].toArray().at(0)["codec_name"].toString(), QStringLiteral("mpeg4"));
}

// A signal cancels the program's own conversions, keeps what they wrote under a name that
// says it is partial (never under the result's name), leaves no transcoder running and no
// transcoder file, tells the files it never reached as cancelled, and ends with 128 + the
// signal's number.
void TestConvertCommand::signalCancelsOwnConversions_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("json");
    QTest::newRow("SIGINT") << SIGINT << 130 << false;
    QTest::newRow("SIGTERM") << SIGTERM << 143 << false;
    QTest::newRow("SIGINT, --json") << SIGINT << 130 << true;
}

void TestConvertCommand::signalCancelsOwnConversions() {
    QFETCH(int, signal);
    QFETCH(int, status);
    QFETCH(bool, json);
    const QString longOne = source("long.mp4", "sleep 60000");
    const QString next = source("next.mp4");
    QStringList arguments{"--convert",    "--profile",      kXvid, "--output-folder", m_out,
                          "--transcoder", fake("fake_pace")};
    if (json)
        arguments << "--json";
    QProcess* process = start(arguments + QStringList{longOne, next}, environment());
    QVERIFY(process->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(started(), QStringList{longOne}, 20000);
    // The transcoder writes a hidden temporary beside the reserved name.
    const auto written = [this] {
        const QFileInfoList hidden = QDir(m_out).entryInfoList(QDir::Files | QDir::Hidden);
        return std::any_of(hidden.cbegin(), hidden.cend(), [](const QFileInfo& file) {
            return file.fileName().startsWith(u'.') && file.size() > 0;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(written(), 20000);
    QCOMPARE(QFileInfo(m_out + "/long.avi").size(), 0);

    QCOMPARE(::kill(static_cast<pid_t>(process->processId()), signal), 0);
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), status);
    const QString partial = m_out + "/long.partial.avi";
    const QString expected =
        json ? QStringLiteral("{\"output\":\"%1\",\"source\":\"%2\",\"status\":\"cancelled\"}\n"
                              "{\"source\":\"%3\",\"status\":\"cancelled\"}\n")
                   .arg(partial, longOne, next)
             : "cancelled: " + longOne + " \u2192 " + partial + "\ncancelled: " + next + "\n";
    QCOMPARE(QString::fromUtf8(process->readAllStandardOutput()), expected);
    QCOMPARE(started(), QStringList{longOne}); // the next file was not started

    // Only the partial file is left: no reservation, no temporary.
    QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"long.partial.avi"});
    QFile kept(partial);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("partial\n"));
    QVERIFY(QDir(m_temp).isEmpty());
    QCOMPARE(stillRunningFrom(m_temp), QStringList());
}

// A tree of three levels with the same names at every level comes out as the same tree,
// a file given on its own goes to the output folder itself, and a rerun with
// --skip-existing finds every result in its place.
void TestConvertCommand::keepFoldersKeepsTheTree() {
    QStringList sources;
    for (const char* name : {"trip/intro.mp4", "trip/a/intro.mp4", "trip/a/b/intro.mp4",
                             "trip/b/intro.mp4", "trip/a/b/c/intro.mp4"})
        sources << source(QString::fromLatin1(name));
    const QString single = source("single/intro.mp4");
    const QStringList arguments{
        "--convert",       "--profile",   kXvid, "--output-folder", m_out, "--transcoder",
        fake("fake_pace"), "--extension", "mp4", "--keep-folders"};
    const Ran ran = run(arguments + QStringList{m_media + "/trip", single});
    QCOMPARE(ran.exitCode, 0);
    const QStringList results = {"intro.avi", "a/intro.avi", "b/intro.avi", "a/b/intro.avi",
                                 "a/b/c/intro.avi"};
    QStringList expected;
    for (const QString& result : results)
        expected << m_out + u'/' + result;
    expected << m_out + "/intro0.avi";
    QStringList lines;
    // Files in natural order, each folder's own before its sub-folders', level by level.
    const QStringList order = {sources[0], sources[1], sources[3], sources[2], sources[4], single};
    for (qsizetype i = 0; i < order.size(); ++i)
        lines << "converted: " + order[i] + " \u2192 " + expected[i];
    QCOMPARE(ran.lines(), lines);
    for (const QString& result : std::as_const(expected)) {
        QFile file(result);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(result));
        QCOMPARE(file.readAll(), TinyClipBytes());
    }
    QStringList everything;
    QDirIterator walk(m_out, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        everything << walk.next().mid(m_out.size() + 1);
    everything.sort();
    QCOMPARE(everything,
             QStringList({"a", "a/b", "a/b/c", "a/b/c/intro.avi", "a/b/intro.avi", "a/intro.avi",
                          "b", "b/intro.avi", "intro.avi", "intro0.avi"}));

    const Ran again = run(arguments + QStringList{"--skip-existing", "--json", m_media + "/trip"});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.lines().size(), 5);
    for (const QString& line : again.lines())
        QVERIFY2(line.contains("\"status\":\"skipped\""), qPrintable(line));
    QVERIFY(again.out.contains(m_out + "/a/b/c/intro.avi"));
}

// A rerun with --skip-existing converts nothing that has a result: the same files stay,
// every source is told as skipped with its result, and the run counts as a success.
void TestConvertCommand::skipExistingFinishesOnlyWhatIsMissing() {
    const QString one = source("one.mp4");
    const QString two = source("two.mp4");
    const QStringList arguments{
        "--convert",       "--profile",      kXvid, "--output-folder", m_out, "--transcoder",
        fake("fake_pace"), "--skip-existing"};
    const Ran first = run(arguments + QStringList{one});
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.lines(), QStringList{"converted: " + one + " \u2192 " + m_out + "/one.avi"});

    const Ran second = run(arguments + QStringList{one, two});
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(second.lines(), QStringList({"skipped: " + one + " \u2192 " + m_out + "/one.avi",
                                          "converted: " + two + " \u2192 " + m_out + "/two.avi"}));
    const QStringList files{"one.avi", "two.avi"};
    QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);

    const Ran third = run(arguments + QStringList{"--json", one, two});
    QCOMPARE(third.exitCode, 0);
    QCOMPARE(
        third.lines(),
        QStringList({QStringLiteral("{\"output\":\"%1\",\"source\":\"%2\",\"status\":\"skipped\"}")
                         .arg(m_out + "/one.avi", one),
                     QStringLiteral("{\"output\":\"%1\",\"source\":\"%2\",\"status\":\"skipped\"}")
                         .arg(m_out + "/two.avi", two)}));
    QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    // Each source reached a transcoder once, in the run that converted it.
    QCOMPARE(started(), QStringList({one, two}));

    // Without the option a rerun converts again, to a free name.
    const Ran again = run(arguments.mid(0, arguments.size() - 1) + QStringList{one});
    QCOMPARE(again.lines(), QStringList{"converted: " + one + " \u2192 " + m_out + "/one0.avi"});
}

// Sources with the same name (a camera's clip of the same number in two of its folders)
// share a result name. A rerun that skips what exists tells their results apart by the
// source each result is marked with: the one whose result was never made is converted,
// not reported as done.
void TestConvertCommand::skipExistingTellsSameNamedSourcesApart() {
    if (!KeepsExtendedAttributes(m_out))
        QSKIP("the test folder's file system keeps no extended attributes");
    QVERIFY(QDir().mkpath(m_media + "/100CAM") && QDir().mkpath(m_media + "/101CAM"));
    const QString first = source("100CAM/clip.mp4");
    const QString second = source("101CAM/clip.mp4");
    const QStringList arguments{
        "--convert",       "--profile",      kXvid, "--output-folder", m_out, "--transcoder",
        fake("fake_pace"), "--skip-existing"};
    // A run that got as far as the first one, then the rerun.
    QCOMPARE(run(arguments + QStringList{first}).exitCode, 0);
    const Ran rerun = run(arguments + QStringList{first, second});
    QCOMPARE(rerun.exitCode, 0);
    QCOMPARE(rerun.lines(),
             QStringList({"skipped: " + first + " \u2192 " + m_out + "/clip.avi",
                          "converted: " + second + " \u2192 " + m_out + "/clip0.avi"}));
    const Ran third = run(arguments + QStringList{second, first});
    QCOMPARE(third.lines(), QStringList({"skipped: " + second + " \u2192 " + m_out + "/clip0.avi",
                                         "skipped: " + first + " \u2192 " + m_out + "/clip.avi"}));
    QCOMPARE(started(), QStringList({first, second}));
    // The same file reached through a link is the same source.
    QVERIFY(QFile::link(m_media + "/100CAM", m_media + "/camera"));
    const QString linked = m_media + "/camera/clip.mp4";
    QCOMPARE(run(arguments + QStringList{linked}).lines(),
             QStringList{"skipped: " + linked + " \u2192 " + m_out + "/clip.avi"});

    // A source whose result name is its own name gets a numbered one, and is skipped by it.
    const QString film = source("100CAM/film.avi");
    const QStringList beside{
        "--convert",       "--profile",       kXvid, "--beside-source", "--transcoder",
        fake("fake_pace"), "--skip-existing", film};
    QCOMPARE(run(beside).lines(),
             QStringList{"converted: " + film + " \u2192 " + m_media + "/100CAM/film0.avi"});
    QCOMPARE(run(beside).lines(),
             QStringList{"skipped: " + film + " \u2192 " + m_media + "/100CAM/film0.avi"});

    // A result without a mark (made before results were marked) counts at its own name.
    const QString earlier = source("earlier.mp4");
    QFile made(m_out + "/earlier.avi");
    QVERIFY(made.open(QIODevice::WriteOnly) && made.write("converted before") > 0);
    made.close();
    QCOMPARE(run(arguments + QStringList{earlier}).lines(),
             QStringList{"skipped: " + earlier + " \u2192 " + m_out + "/earlier.avi"});
    QCOMPARE(started(), QStringList({first, second, film}));
}

// However the program ends, even by SIGKILL, which it cannot catch, its transcoder ends
// with it instead of converting on unsupervised.
void TestConvertCommand::killedProgramTakesItsTranscoderAlong() {
    const QString longOne = source("long.mp4", "sleep 60000");
    QProcess* process = start({"--convert", "--profile", kXvid, "--output-folder", m_out,
                               "--transcoder", fake("fake_pace"), longOne},
                              environment());
    QVERIFY(process->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(started(), QStringList{longOne}, 20000);
    QCOMPARE(stillRunningFrom(m_temp).size(), 1);

    QCOMPARE(::kill(static_cast<pid_t>(process->processId()), SIGKILL), 0);
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitStatus(), QProcess::CrashExit);
    QTRY_COMPARE_WITH_TIMEOUT(stillRunningFrom(m_temp), QStringList(), 1000);

    // The killed run could not remove its folder, its temporary or the empty file that
    // reserved its result's name; the next run does, and a rerun that skips what exists
    // converts the file again, to its own name.
    QCOMPARE(QDir(m_temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden).size(), 2);
    WriteFakeSource(longOne, "ok");
    const QString next = source("next.mp4");
    const Ran rerun = run({"--convert", "--profile", kXvid, "--output-folder", m_out,
                           "--transcoder", fake("fake_pace"), "--skip-existing", longOne, next});
    QCOMPARE(rerun.exitCode, 0);
    QCOMPARE(rerun.lines(), QStringList({"converted: " + longOne + " \u2192 " + m_out + "/long.avi",
                                         "converted: " + next + " \u2192 " + m_out + "/next.avi"}));
    QCOMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"long.avi", "next.avi"}));
    QVERIFY(QDir(m_temp).isEmpty());
}

// A signal that was ignored when the program started (`nohup` ignores SIGHUP) does not end
// the run; one that was not cancels it as usual.
void TestConvertCommand::ignoredSignalsStayIgnored_data() {
    QTest::addColumn<bool>("underNohup");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");
    QTest::newRow("nohup") << true << 0 << "converted: ";
    QTest::newRow("plain") << false << 129 << "cancelled: ";
}

void TestConvertCommand::ignoredSignalsStayIgnored() {
    QFETCH(bool, underNohup);
    QFETCH(int, status);
    QFETCH(QString, line);
    const QString held = source("held.mp4", "hold");
    const QStringList arguments{"--convert",    "--profile",       kXvid, "--output-folder", m_out,
                                "--transcoder", fake("fake_pace"), held};
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment());
    m_process->setWorkingDirectory(m_work->path());
    // nohup replaces itself with the program, which keeps its process id.
    if (underNohup)
        m_process->start(QStringLiteral("nohup"),
                         QStringList{QStringLiteral(CLIPVANE_PROGRAM)} + arguments);
    else
        m_process->start(QStringLiteral(CLIPVANE_PROGRAM), arguments);
    QVERIFY(m_process->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(started(), QStringList{held}, 20000);

    QCOMPARE(::kill(static_cast<pid_t>(m_process->processId()), SIGHUP), 0);
    // An ignored signal leaves nothing to wait for: the conversion is let go on and must
    // then end as converted, not cancelled.
    QFile go(held + ".go");
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    QVERIFY(m_process->waitForFinished(20000));
    QCOMPARE(m_process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_process->exitCode(), status);
    const QString out = QString::fromUtf8(m_process->readAllStandardOutput());
    QVERIFY2(out.startsWith(line + held), qPrintable(out));
}

// A transcoder killed from outside is told as killed, not by the last thing it printed.
void TestConvertCommand::transcoderKilledFromOutsideIsToldSo() {
    const QString longOne = source("long.mp4", "sleep 60000");
    QProcess* process = start({"--convert", "--profile", kXvid, "--output-folder", m_out,
                               "--transcoder", fake("fake_pace"), longOne},
                              environment());
    QVERIFY(process->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(started(), QStringList{longOne}, 20000);
    const QStringList running = stillRunningFrom(m_temp);
    QCOMPARE(running.size(), 1);
    QCOMPARE(::kill(running.first().section(u' ', 0, 0).toInt(), SIGKILL), 0);
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitCode(), 1);
    QCOMPARE(QString::fromUtf8(process->readAllStandardOutput()),
             "failed: " + longOne + ": the transcoder was stopped by signal 9\n");
}

// Two jobs convert at once (each stand-in waits until both have started), and two sources
// of the same name get distinct results.
void TestConvertCommand::jobsRunAtOnceAndNamesStayDistinct() {
    const QString first = source("one/clip.mp4", "meet 2");
    const QString second = source("two/clip.mp4", "meet 2");
    const Ran ran = run({"--convert", "--profile", kXvid, "--output-folder", m_out, "--jobs", "2",
                         "--transcoder", fake("fake_pace"), first, second});
    QCOMPARE(ran.exitCode, 0);
    QCOMPARE(ran.lines().size(), 2);
    QStringList outputs;
    for (const QString& line : ran.lines())
        outputs << line.section(QStringLiteral(" \u2192 "), 1);
    outputs.sort();
    QCOMPARE(outputs, QStringList({m_out + "/clip.avi", m_out + "/clip0.avi"}));
    for (const QString& output : outputs) {
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), test::TinyClipBytes());
    }
}

// No display at all: the profile list and a real conversion with the carried ffmpeg,
// a named profile and a custom format.
void TestConvertCommand::withoutDisplayAndRealTranscoder() {
    QProcessEnvironment env = environment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");

    // Names only, one a line, every line one --profile takes: the classic profiles, then
    // those for today's devices.
    const Ran list = run({"--list-profiles"}, env);
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.out.split(u'\n'),
             Catalogue::profiles() + Catalogue::todayProfiles() + QStringList{QString()});

    const QString clip = m_media + "/clip.mp4";
    TestClip small;
    small.size = QStringLiteral("320x240");
    small.seconds = 1;
    QVERIFY(MakeTestClip(clip, small));
    const Ran named =
        run({"--convert", "--profile", kXvid, "--output-folder", m_out, "--quiet", clip}, env);
    QCOMPARE(named.exitCode, 0);
    QCOMPARE(named.lines(), QStringList{"converted: " + clip + " \u2192 " + m_out + "/clip.avi"});
    const QJsonObject avi = ProbeFile(m_out + "/clip.avi");
    QCOMPARE(avi["streams"].toArray().at(0)["codec_name"].toString(), QStringLiteral("mpeg4"));

    const Ran custom =
        run({"--convert", "--profile", "Custom Format", "--output-folder", m_out,
             "--output-extension", ".mkv", "--mono", "--audio-codec", "mp3", "--json", clip},
            env);
    QCOMPARE(custom.exitCode, 0);
    const QJsonObject mkv = ProbeFile(m_out + "/clip.mkv");
    const QJsonArray streams = mkv["streams"].toArray();
    QCOMPARE(streams.size(), 2);
    QCOMPARE(streams.at(1)["codec_name"].toString(), QStringLiteral("mp3"));
    QCOMPARE(streams.at(1)["channels"].toInt(), 1);
    QVERIFY(QDir(m_temp).isEmpty());
}

// The README's GNU parallel recipe on this machine alone: three calls at once into one
// folder, on sources of the same name, give three results and overwrite nothing.
// The user's presets, by name as the window saved them and as a file passed on: listed
// after the profiles, converting as "Custom Format" with their values, refused whole when
// their file cannot be used.
void TestConvertCommand::presetsByNameAndByFile() {
    ProfileFormValues phone;
    phone.Combo2 = QStringLiteral("mpeg4");
    phone.Combo3 = QStringLiteral("300");
    phone.Combo4 = QStringLiteral("aac");
    phone.Combo5 = QStringLiteral("64");
    phone.Combo6 = QStringLiteral("22050");
    phone.Combo8 = QStringLiteral("176x144");
    phone.Combo9 = QStringLiteral(".mp4");
    phone.Option1 = true;
    const PresetStore store(m_work->filePath("config/Quillmere/Clipvane presets"));
    store.save(QStringLiteral("Old phone"), phone);

    const Ran list = run({"--list-profiles"});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.out.split(u'\n'), Catalogue::profiles() + Catalogue::todayProfiles() +
                                        (QStringList{"Old phone", QString()}));

    const QString clip = m_media + "/clip.mkv";
    QVERIFY(
        MakeTestClip(clip, {.size = "320x240", .rate = "25", .seconds = 1, .codecArguments = {}}));
    const Ran named =
        run({"--convert", "--profile", "Old phone", "--output-folder", m_out, "--quiet", clip});
    QCOMPARE(named.exitCode, 0);
    QCOMPARE(named.lines(), QStringList{"converted: " + clip + " \u2192 " + m_out + "/clip.mp4"});
    const QJsonArray streams = ProbeFile(m_out + "/clip.mp4")["streams"].toArray();
    QCOMPARE(streams.size(), 2);
    for (const QJsonValue& stream : streams) {
        if (stream["codec_type"].toString() == QLatin1String("video")) {
            QCOMPARE(stream["codec_name"].toString(), QStringLiteral("mpeg4"));
            QCOMPARE(stream["width"].toInt(), 176);
        } else {
            QCOMPARE(stream["codec_name"].toString(), QStringLiteral("aac"));
            QCOMPARE(stream["channels"].toInt(), 1);
        }
    }

    // The same file passed on, with one value changed on the command line.
    const QString shared = m_work->filePath("from a colleague.preset");
    QVERIFY(QFile::copy(store.pathFor(QStringLiteral("Old phone")), shared));
    const Ran byFile = run({"--convert", "--preset-file", shared, "--stereo", "--output-folder",
                            m_out, "--quiet", clip});
    QCOMPARE(byFile.exitCode, 0);
    const QJsonArray again = ProbeFile(m_out + "/clip0.mp4")["streams"].toArray();
    QCOMPARE(again.size(), 2);
    for (const QJsonValue& stream : again)
        if (stream["codec_type"].toString() == QLatin1String("audio"))
            QCOMPARE(stream["channels"].toInt(), 2);

    const auto refused = [&](const QStringList& arguments, const QString& message) {
        const Ran ran = run(QStringList{"--convert"} + arguments +
                            QStringList{"--output-folder", m_out, "--quiet", clip});
        QCOMPARE(ran.exitCode, 2);
        QVERIFY2(ran.err.contains(message), qPrintable(ran.err));
        QVERIFY(ran.out.isEmpty());
    };
    QFile damaged(shared);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("version = 1\nvideo-codec = mpeg4 -f image2\n");
    damaged.close();
    refused({"--preset-file", shared},
            "The preset file " + shared + " cannot be used: it is damaged");
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("version = 3\n");
    damaged.close();
    refused({"--preset-file", shared}, "newer version of Clipvane");
    QVERIFY(QFile::copy(shared, store.pathFor(QStringLiteral("Newer"))));
    refused({"--profile", "Newer"}, "The preset \"Newer\" cannot be used: it was made by a newer");
    refused({"--profile", "Old phone", "--preset-file", shared}, "not both");
    refused({"--preset-file", m_work->filePath("none.preset")}, "cannot be read");
    QCOMPARE(QDir(m_out).entryList(QDir::Files).size(), 2);
}

// For a person: each group under its heading, each profile's name with what it makes
// below it; "Custom Format" as a conversion would start it, a preset by its own values, a
// preset that cannot be used with the reason.
void TestConvertCommand::verboseListShowsTheGroups() {
    ProfileFormValues phone = firstStartValues();
    phone.Combo2 = QStringLiteral("h264");
    phone.Combo8 = QStringLiteral("176x144");
    phone.Combo9 = QStringLiteral(".mp4");
    const PresetStore store(m_work->filePath("config/Quillmere/Clipvane presets"));
    store.save(QStringLiteral("Old phone"), phone);
    store.save(QStringLiteral("Broken"), phone);
    QFile broken(store.pathFor(QStringLiteral("Broken")));
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("version = 1\nvideo-codec = mpeg4 -f image2\n");
    broken.close();

    const Ran ran = run({"--list-profiles", "--verbose"});
    QCOMPARE(ran.exitCode, 0);
    QVERIFY2(ran.err.isEmpty(), qPrintable(ran.err));

    // The text read back into groups of (name, what it makes).
    using Entry = std::pair<QString, QString>;
    QList<std::pair<QString, QList<Entry>>> groups;
    const QStringList lines = ran.out.split(u'\n');
    QCOMPARE(lines.last(), QString());
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.isEmpty()) {
            // Groups are parted by one empty line.
            QVERIFY(!groups.isEmpty() && !lines.at(i + 1).startsWith(u' '));
        } else if (line.startsWith(QStringLiteral("    "))) {
            QVERIFY2(!groups.isEmpty() && !groups.last().second.isEmpty(), qPrintable(line));
            QVERIFY2(groups.last().second.last().second.isEmpty(), qPrintable(line));
            groups.last().second.last().second = line.mid(4);
        } else if (line.startsWith(QStringLiteral("  "))) {
            QVERIFY2(!groups.isEmpty(), qPrintable(line));
            groups.last().second.append({line.mid(2), QString()});
        } else {
            QVERIFY2(line.endsWith(u':'), qPrintable(line));
            groups.append({line, {}});
        }
    }

    const auto described = [](const QStringList& names) {
        QList<Entry> entries;
        for (const QString& name : names)
            entries.append({name, ProfileDescription::of(name, firstStartValues())});
        return entries;
    };
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups.at(0).first, QStringLiteral("Profiles:"));
    QCOMPARE(groups.at(0).second, described(Catalogue::profiles()));
    QCOMPARE(groups.at(1).first, QStringLiteral("Profiles for today's devices:"));
    QCOMPARE(groups.at(1).second, described(Catalogue::todayProfiles()));
    QCOMPARE(groups.at(2).first, QStringLiteral("Your presets:"));
    const QList<Entry>& presets = groups.at(2).second;
    QCOMPARE(presets.size(), 2);
    QCOMPARE(presets.at(0).first, QStringLiteral("Broken"));
    QVERIFY2(presets.at(0).second.startsWith("Cannot be used: it is damaged"),
             qPrintable(presets.at(0).second));
    QCOMPARE(presets.at(1),
             Entry("Old phone", ProfileDescription::of(Catalogue::customFormat(), phone)));
    for (const auto& group : std::as_const(groups))
        for (const Entry& entry : group.second)
            QVERIFY2(!entry.second.isEmpty(), qPrintable(entry.first));
    // The preset is told by its own values, not by those "Custom Format" starts from.
    QVERIFY(presets.at(1).second !=
            ProfileDescription::of(Catalogue::customFormat(), firstStartValues()));
}

// What a result's format could not keep of its source is told in the file's JSON object,
// and in a note on standard error beside the text line, which stays as scripts read it.
void TestConvertCommand::notKeptIsTold_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("notKept");
    QTest::newRow("AVI holds no chapters") << kXvid << ".avi" << QStringList{"chapters"};
    QTest::newRow("Matroska keeps them") << "MKV AV1 (smallest)"
                                         << ".mkv" << QStringList{};
}

void TestConvertCommand::notKeptIsTold() {
    QFETCH(QString, profile);
    QFETCH(QString, extension);
    QFETCH(QStringList, notKept);

    const QString chapters = m_work->filePath("chapters.txt");
    QFile meta(chapters);
    QVERIFY(meta.open(QIODevice::WriteOnly));
    meta.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=One\n"
               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Two\n");
    meta.close();
    const QString plain = m_media + "/plain.mkv";
    QVERIFY(
        MakeTestClip(plain, {.size = "320x240", .rate = "25", .seconds = 1, .codecArguments = {}}));
    const QString clip = m_media + "/clip.mkv";
    QVERIFY(RunToEnd(QStringLiteral(CLIPVANE_FFMPEG),
                     {"-nostdin", "-v", "error", "-y", "-i", plain, "-f", "ffmetadata", "-i",
                      chapters, "-map", "0", "-map_chapters", "1", "-c", "copy", clip}));
    QCOMPARE(chapterCount(clip), 2);

    const QStringList arguments{"--convert", "--profile", profile, "--output-folder", m_out, clip};
    const Ran json = run(arguments + QStringList{"--json"});
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(json.lines().size(), 1);
    const QJsonObject object = QJsonDocument::fromJson(json.lines().first().toUtf8()).object();
    const QString result = m_out + "/clip" + extension;
    QCOMPARE(object["status"].toString(), QStringLiteral("converted"));
    QCOMPARE(object["output"].toString(), result);
    // Like "output" and "reason", the key is there only when it has something to say.
    QCOMPARE(object.contains("not_kept"), !notKept.isEmpty());
    QStringList told;
    for (const QJsonValue& value : object["not_kept"].toArray())
        told << value.toString();
    QCOMPARE(told, notKept);
    QVERIFY2(json.err.isEmpty(), qPrintable(json.err));
    QCOMPARE(chapterCount(result) == 2, notKept.isEmpty());

    const Ran text = run(arguments);
    QCOMPARE(text.exitCode, 0);
    const QString second = m_out + "/clip0" + extension;
    QCOMPARE(text.lines(), QStringList{"converted: " + clip + " \u2192 " + second});
    QCOMPARE(text.err, notKept.isEmpty()
                           ? QString()
                           : "clipvane: not kept in " + second + ": " + notKept.join(", ") + "\n");
    QVERIFY(run(arguments + QStringList{"--quiet"}).err.isEmpty());
}

// A result takes its source's modification time unless --no-keep-dates says otherwise.
void TestConvertCommand::resultsKeepTheirSourcesDates_data() {
    QTest::addColumn<QStringList>("choice");
    QTest::addColumn<bool>("kept");
    QTest::newRow("by default") << QStringList{} << true;
    QTest::newRow("--keep-dates") << QStringList{"--keep-dates"} << true;
    QTest::newRow("--no-keep-dates") << QStringList{"--no-keep-dates"} << false;
}

void TestConvertCommand::resultsKeepTheirSourcesDates() {
    QFETCH(QStringList, choice);
    QFETCH(bool, kept);
    const QString clip = m_media + "/clip.mp4";
    QVERIFY(
        MakeTestClip(clip, {.size = "320x240", .rate = "25", .seconds = 1, .codecArguments = {}}));
    const QDateTime taken(QDate(2019, 6, 2), QTime(14, 30, 5), Qt::UTC);
    {
        QFile source(clip);
        QVERIFY(source.open(QIODevice::ReadWrite));
        QVERIFY(source.setFileTime(taken, QFileDevice::FileModificationTime));
    }
    QCOMPARE(QFileInfo(clip).lastModified().toUTC(), taken);

    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    const Ran ran =
        run(QStringList{"--convert", "--profile", kXvid, "--output-folder", m_out, clip} + choice);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(2);
    QVERIFY2(ran.exitCode == 0, qPrintable(ran.out + ran.err));
    const QDateTime written = QFileInfo(m_out + "/clip.avi").lastModified().toUTC();
    if (kept) {
        QCOMPARE(written, taken);
    } else {
        QVERIFY2(written >= before && written <= after, qPrintable(written.toString(Qt::ISODate)));
    }
    // The source itself is left as it was.
    QCOMPARE(QFileInfo(clip).lastModified().toUTC(), taken);
}

void TestConvertCommand::parallelCallsIntoOneFolder() {
    const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
    QVERIFY2(!parallel.isEmpty(), "GNU parallel is missing (tools/install-deps.sh installs it)");
    QStringList sources;
    for (const char* folder : {"a", "b", "c"})
        sources << source(QString::fromLatin1(folder) + "/clip.mp4", "meet 3");

    QProcess process;
    process.setProcessEnvironment(environment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(parallel,
                  QStringList{"--will-cite", "--quote", "-j3", QStringLiteral(CLIPVANE_PROGRAM),
                              "--convert", "--profile", kXvid, "--output-folder", m_out,
                              "--transcoder", fake("fake_pace"), "--quiet", ":::"} +
                      sources);
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QDir(m_out).entryList(QDir::Files, QDir::Name),
             QStringList({"clip.avi", "clip0.avi", "clip1.avi"}));
    for (const QString& name : QDir(m_out).entryList(QDir::Files)) {
        QFile file(m_out + u'/' + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), test::TinyClipBytes());
    }
    QCOMPARE(
        QString::fromUtf8(process.readAllStandardOutput()).count(QStringLiteral("converted: ")), 3);
    QVERIFY(QDir(m_temp).isEmpty());
}

QTEST_GUILESS_MAIN(TestConvertCommand)
#include "tst_convertcommand.moc"
