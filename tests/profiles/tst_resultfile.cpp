// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/LocalName.h"
#include "engine/Avc.h"
#include "profiles/ConvertFLV.h"
#include "profiles/OutputName.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ResultFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profiles/ProfileCases.h"
#include "support/ActWhen.h"
#include "support/RemoveTree.h"
#include "support/RunToEnd.h"

using namespace clipvane;
using namespace clipvane::test;

namespace {

void write(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Every entry of a folder, hidden ones included.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// How many entries a folder holds, hidden ones and names that are not UTF-8 included.
int EntryCount(const QByteArray& folder) {
    int count = 0;
    if (DIR* listing = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(listing))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ++count;
        ::closedir(listing);
    }
    return count;
}

// A process id that belonged to a process of this machine that has ended.
qint64 EndedPid() {
    QProcess done;
    done.start(QStringLiteral("true"), {});
    if (!done.waitForStarted(30000))
        return -1;
    const qint64 pid = done.processId();
    if (!done.waitForFinished(30000))
        return -1;
    return pid > 0 ? pid : -1;
}

} // namespace

// The file one conversion writes: a hidden temporary beside the reserved name, settled
// into exactly one visible file or none.
class TestResultFile : public QObject {
    Q_OBJECT

private slots:
    void temporaryNamesTellTheirOwner_data();
    void temporaryNamesTellTheirOwner();
    void foreignNamesAreNotTemporaries_data();
    void foreignNamesAreNotTemporaries();
    void settling_data();
    void settling();
    void partialNamesAreFree();
    void longNamesAreShortenedNotLost_data();
    void longNamesAreShortenedNotLost();
    void staleTemporariesOfEndedRunsAreRemoved();
    void linkPlantedAtTheReservedNameIsLeftAlone();
    void realTranscoderWritesOneFile_data();
    void realTranscoderWritesOneFile();
    void resultIsHeldToTheSourcesLength_data();
    void resultIsHeldToTheSourcesLength();
};

void TestResultFile::temporaryNamesTellTheirOwner_data() {
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("host");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<QString>("name"); // the expected temporary, or "" to check only length
    QTest::newRow("plain") << "clip.avi"
                           << "box" << qint64(4242) << ".clip.avi.clipvane-box-4242-7.tmp";
    QTest::newRow("host with dashes, name with the tag")
        << "a.clipvane-x-1-2.tmp"
        << "my-laptop-2" << qint64(17) << ".a.clipvane-x-1-2.tmp.clipvane-my-laptop-2-17-7.tmp";
    QTest::newRow("name at the length limit") << QString(250, u'\u00e9') + ".avi"
                                              << "box" << qint64(99) << "";
}

void TestResultFile::temporaryNamesTellTheirOwner() {
    QFETCH(QString, result);
    QFETCH(QString, host);
    QFETCH(qint64, pid);
    QFETCH(QString, name);
    const QString temporary = ResultFile::temporaryName(result, host, pid, 7);
    if (!name.isEmpty())
        QCOMPARE(temporary, name);
    QVERIFY(temporary.startsWith(u'.'));
    QVERIFY(QFile::encodeName(temporary).size() <= 255);
    const std::optional<ResultFile::Owner> owner = ResultFile::ownerOf(temporary);
    QVERIFY(owner);
    QCOMPARE(*owner, (ResultFile::Owner{host, pid}));
}

void TestResultFile::foreignNamesAreNotTemporaries_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("a result") << "clip.avi";
    QTest::newRow("not hidden") << "clip.avi.clipvane-box-1-2.tmp";
    QTest::newRow("no pid") << ".clip.avi.clipvane-box-2.tmp";
    QTest::newRow("pid not a number") << ".clip.avi.clipvane-box-x1-2.tmp";
    QTest::newRow("pid zero") << ".clip.avi.clipvane-box-0-2.tmp";
    QTest::newRow("no host") << ".clip.avi.clipvane--1-2.tmp";
    QTest::newRow("other suffix") << ".clip.avi.clipvane-box-1-2.tmp.bak";
    QTest::newRow("huge pid") << ".clip.avi.clipvane-box-99999999999999999999-2.tmp";
}

void TestResultFile::foreignNamesAreNotTemporaries() {
    QFETCH(QString, name);
    QVERIFY(!ResultFile::ownerOf(name));
}

// What stays in the folder after each way a conversion can end.
void TestResultFile::settling_data() {
    QTest::addColumn<QString>("end");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("committed") << "commit" << QByteArray("whole") << QStringList{"clip.avi"};
    QTest::newRow("failed") << "discard" << QByteArray("half") << QStringList{};
    QTest::newRow("cancelled") << "partial" << QByteArray("half")
                               << QStringList{"clip.partial.avi"};
    QTest::newRow("cancelled before writing") << "partial" << QByteArray() << QStringList{};
    QTest::newRow("abandoned") << "nothing" << QByteArray("half") << QStringList{};
}

void TestResultFile::settling() {
    QFETCH(QString, end);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, left);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString destination = out.filePath("clip.avi");
    FileIdentity reservation;
    QCOMPARE(OutputName::reserve(destination, nullptr, &reservation), OutputName::Claim::Reserved);
    QString settled;
    {
        ResultFile result;
        QString error;
        QVERIFY2(result.open(destination, reservation, &error), qPrintable(error));
        // Written through the descriptor's path, as the transcoder does.
        QFile through(result.writePath());
        QVERIFY(through.open(QIODevice::WriteOnly));
        through.write(written);
        through.close();
        QCOMPARE(entries(out.path()),
                 QStringList({QFileInfo(result.temporaryPath()).fileName(), "clip.avi"}));
        QCOMPARE(read(destination), QByteArray()); // the name holds nothing yet
        if (end == "commit")
            settled = result.commit(&error);
        else if (end == "partial")
            settled = result.keepPartial();
        else if (end == "discard")
            result.discard();
    }
    QCOMPARE(entries(out.path()), left);
    if (!left.isEmpty()) {
        QCOMPARE(settled, out.filePath(left.first()));
        QCOMPARE(read(settled), written);
    }
}

void TestResultFile::partialNamesAreFree() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    write(out.filePath("clip.partial.avi"), "an earlier one");
    const QString destination = out.filePath("clip.avi");
    FileIdentity reservation;
    QCOMPARE(OutputName::reserve(destination, nullptr, &reservation), OutputName::Claim::Reserved);
    ResultFile result;
    QVERIFY(result.open(destination, reservation, nullptr));
    QCOMPARE(::write(result.descriptor(), "new", 3), ssize_t(3));
    QCOMPARE(result.keepPartial(), out.filePath("clip.partial0.avi"));
    QCOMPARE(read(out.filePath("clip.partial.avi")), QByteArray("an earlier one"));
    QCOMPARE(read(out.filePath("clip.partial0.avi")), QByteArray("new"));
    QCOMPARE(entries(out.path()), QStringList({"clip.partial.avi", "clip.partial0.avi"}));
}

// A result name near the file system's limit of 255 bytes has no room for ".partial" or
// a number: the stem gives way, so that what was written is kept rather than removed.
void TestResultFile::longNamesAreShortenedNotLost_data() {
    QTest::addColumn<QByteArray>("name");     // the reserved result's name, as bytes
    QTest::addColumn<QString>("end");         // "partial", or "commit" after the name was taken
    QTest::addColumn<QByteArray>("expected"); // the name the written data ends up under
    const QByteArray a(251, 'a');
    QTest::newRow("cancelled, 255 bytes") << a + ".avi"
                                          << "partial" << QByteArray(243, 'a') + ".partial.avi";
    // 83 three-byte characters: a stem is never cut inside a character.
    const QByteArray wide = QString(83, QChar(0x9577)).toUtf8();
    QTest::newRow("cancelled, three-byte characters")
        << wide + ".avi"
        << "partial" << wide.left(81 * 3) + ".partial.avi";
    // Bytes that are not UTF-8 count as one byte each.
    QTest::newRow("cancelled, bytes that are not UTF-8")
        << QByteArray(200, 'a') + QByteArray(51, '\xff') + ".avi"
        << "partial" << QByteArray(200, 'a') + QByteArray(43, '\xff') + ".partial.avi";
    QTest::newRow("converted, another file put at the reserved name")
        << a + ".avi"
        << "commit" << QByteArray(250, 'a') + "0.avi";
}

void TestResultFile::longNamesAreShortenedNotLost() {
    QFETCH(QByteArray, name);
    QFETCH(QString, end);
    QFETCH(QByteArray, expected);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QByteArray folder = QFile::encodeName(out.path()) + '/';
    const auto removeTree = qScopeGuard([&out] { RemoveTree(QFile::encodeName(out.path())); });
    const QString destination = LocalNameFromBytes(folder + name);
    FileIdentity reservation;
    QCOMPARE(OutputName::reserve(destination, nullptr, &reservation), OutputName::Claim::Reserved);
    ResultFile result;
    QString error;
    QVERIFY2(result.open(destination, reservation, &error), qPrintable(error));
    QCOMPARE(::write(result.descriptor(), "written", 7), ssize_t(7));
    QString settled;
    if (end == "commit") {
        // Someone else's file now stands at the reserved name; it stays as it is.
        QCOMPARE(::unlink((folder + name).constData()), 0);
        const int theirs = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(theirs >= 0);
        QCOMPARE(::write(theirs, "theirs", 6), ssize_t(6));
        ::close(theirs);
        settled = result.commit(&error);
        QVERIFY2(!settled.isEmpty(), qPrintable(error));
    } else {
        settled = result.keepPartial();
    }
    QCOMPARE(LocalNameBytes(settled), folder + expected);
    if (end == "commit")
        QCOMPARE(read(destination), QByteArray("theirs"));
    QFile kept;
    const int fd = ::open((folder + expected).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QVERIFY(kept.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(kept.readAll(), QByteArray("written"));
    // Nothing else is left beside it: no temporary, no reservation (only theirs).
    QCOMPARE(EntryCount(folder), end == "commit" ? 2 : 1);
}

void TestResultFile::staleTemporariesOfEndedRunsAreRemoved() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const qint64 ended = EndedPid();
    QVERIFY(ended > 0);
    const QString host = ResultFile::hostTag();
    const QString stale = ResultFile::temporaryName("a.avi", host, ended, 1);
    const QString mine = ResultFile::temporaryName("b.avi", host, ::getpid(), 1);
    const QString running = ResultFile::temporaryName("c.avi", host, ::getppid(), 1);
    const QString elsewhere = ResultFile::temporaryName("d.avi", host + "-other", ended, 1);
    const QString linked = ResultFile::temporaryName("e.avi", host, ended, 2);
    // The dead run's reservation of its own result's name goes with it; one made after the
    // run died (newer than its temporary) stays, as does one of a run still going.
    const QString reserved = ResultFile::temporaryName("f.avi", host, ended, 3);
    const QString remade = ResultFile::temporaryName("g.avi", host, ended, 4);
    write(out.filePath("f.avi"), "");
    write(out.filePath("c.avi"), "");
    for (const QString& name : {stale, mine, running, elsewhere, reserved, remade})
        write(out.filePath(name), "x");
    write(out.filePath("g.avi"), "");
    const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 60, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(out.filePath("g.avi")).constData(), later, 0),
             0);
    write(out.filePath("target"), "kept");
    QVERIFY(QFile::link(out.filePath("target"), out.filePath(linked)));
    write(out.filePath("a.avi"), "a result");

    QCOMPARE(ResultFile::removeStaleTemporaries(out.path()), 3);
    QStringList expected{mine, running, elsewhere, linked, "a.avi", "c.avi", "g.avi", "target"};
    expected.sort();
    QCOMPARE(entries(out.path()), expected);
    QCOMPARE(read(out.filePath("target")), QByteArray("kept"));
}

// Someone with write access to a shared output folder replaces the reserved name with a
// link while the transcoder works: neither the link nor the file it points to is
// written; the result takes the next free name.
void TestResultFile::linkPlantedAtTheReservedNameIsLeftAlone() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString source = work.filePath("clip.flv");
    write(source, "hold\n"); // fake_pace waits for clip.flv.go before it finishes
    const QString program = work.filePath("ffmpeg.exe");
    QVERIFY(QFile::copy(QStringLiteral(CLIPVANE_FAKES_DIR "/fake_pace"), program));
    const QString victim = work.filePath("victim");
    write(victim, "precious");
    const QString reserved = work.filePath("out/clip.avi");

    Avc avc(nullptr, nullptr);
    avc.setTranscoderPath(program);
    ProfileFormValues values = firstStartValues();
    values.Option3 = true;
    values.Text2 = work.filePath("out");
    // Once the transcoder has begun writing its temporary, swap the name and release it.
    const ActWhen plant(
        "the transcoder's first output",
        [&] {
            const QFileInfoList hidden =
                QDir(work.filePath("out")).entryInfoList(QDir::Files | QDir::Hidden);
            for (const QFileInfo& file : hidden)
                if (file.fileName().startsWith('.') && file.size() > 0)
                    return true;
            return false;
        },
        [&] {
            QVERIFY(QFile::remove(reserved));
            QVERIFY(QFile::link(victim, reserved));
            write(source + ".go", "");
        });
    const ConvertResult result =
        ConvertFLV(source, "AVI (MPEG4-XviD-Best Quality)", values, avc, ConvertFLVMessages{});
    QVERIFY(plant.acted());
    QCOMPARE(result.kind, ConvertResult::Kind::Converted);
    QCOMPARE(result.outcome.kind, ConversionOutcome::Kind::Finished);
    QCOMPARE(read(victim), QByteArray("precious"));
    QVERIFY(QFileInfo(reserved).isSymLink());
    QCOMPARE(QFileInfo(reserved).symLinkTarget(), victim);
    QCOMPARE(result.destination, work.filePath("out/clip0.avi"));
    QCOMPARE(read(result.destination), QByteArray("partial\nconverted\n"));
    QCOMPARE(entries(work.filePath("out")), QStringList({"clip.avi", "clip0.avi"}));
}

// The real FFmpeg, with names and extensions that would make it write other files.
void TestResultFile::realTranscoderWritesOneFile_data() {
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QStringList>("before"); // files already in the output folder
    QTest::addColumn<QString>("result");     // the one file added, or "" for none
    QTest::addColumn<QByteArray>("magic");   // how the result begins

    QTest::newRow("picture from a source with %d in its name")
        << "f%d.mp4"
        << ".png" << QStringList{"f1.png", "f2.png"} << "f%d.png" << QByteArray("\x89PNG");
    QTest::newRow("playlist refused before anything is written")
        << "clip.mp4"
        << ".m3u8" << QStringList{"clip0.ts", "clip1.ts"} << "" << QByteArray();
    QTest::newRow("manifest refused before anything is written")
        << "clip.mp4"
        << ".mpd" << QStringList{"init-stream0.m4s"} << "" << QByteArray();
}

void TestResultFile::realTranscoderWritesOneFile() {
    QFETCH(QString, sourceName);
    QFETCH(QString, extension);
    QFETCH(QStringList, before);
    QFETCH(QString, result);
    QFETCH(QByteArray, magic);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString made = work.filePath("made.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral(CLIPVANE_FFMPEG),
                 {"-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                  "testsrc=size=160x120:rate=10:duration=2", "-c:v", "mpeg4", made});
    QVERIFY(ffmpeg.waitForFinished(120000));
    QCOMPARE(ffmpeg.exitCode(), 0);
    const QString source = work.filePath(sourceName);
    QVERIFY(QFile::rename(made, source));
    const QString out = work.filePath("out");
    for (const QString& name : before)
        write(out + u'/' + name, "somebody's " + name.toUtf8());

    Avc avc(nullptr, nullptr);
    avc.setTranscoderPath(QStringLiteral(CLIPVANE_FFMPEG));
    ProfileFormValues values = firstStartValues();
    values.Combo9 = extension;
    values.Option3 = true;
    values.Text2 = out;
    const ConvertResult converted =
        ConvertFLV(source, "Custom Format", values, avc, ConvertFLVMessages{});

    QStringList expected = before;
    if (!result.isEmpty()) {
        expected << result;
        QCOMPARE(converted.kind, ConvertResult::Kind::Converted);
        QCOMPARE(converted.outcome.kind, ConversionOutcome::Kind::Finished);
        QCOMPARE(converted.destination, out + u'/' + result);
        QVERIFY(read(converted.destination).startsWith(magic));
    } else {
        QCOMPARE(converted.kind, ConvertResult::Kind::Unsupported);
        QVERIFY2(converted.refusal.contains(extension), qPrintable(converted.refusal));
    }
    expected.sort();
    QCOMPARE(entries(out), expected);
    for (const QString& name : before)
        QCOMPARE(read(out + u'/' + name), "somebody's " + name.toUtf8());
}

// FFmpeg ends with success on a source whose data stops before the length its header
// tells; the result is then short, and that is told as a failure, leaving nothing.
// The result of a whole source lasts as long as the source, or as long as the one stream
// it carries of it; one of a source whose data ends early is shorter, and fails.
void TestResultFile::resultIsHeldToTheSourcesLength_data() {
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("videoSeconds");
    QTest::addColumn<int>("audioSeconds");
    QTest::addColumn<int>("percent"); // how much of the source's bytes are kept
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("result"); // the file left, or "" when it failed
    QTest::addColumn<QString>("reason");
    QTest::newRow("whole source") << "mp4" << 10 << 10 << 100 << "Custom Format"
                                  << "clip.avi"
                                  << "";
    QTest::newRow("cut to 60 %") << "mp4" << 10 << 10 << 60 << "Custom Format"
                                 << ""
                                 << "the result is 6 s long, the source 10 s: the source is "
                                    "damaged or ends early";
    // The length of one stream: read from the index in MP4, from a tag in Matroska.
    QTest::newRow("pictures of a film whose sound runs on")
        << "mp4" << 6 << 10 << 100 << "Animated GIF (64x48) GIF"
        << "clip.gif"
        << "";
    QTest::newRow("sound of a film whose pictures run on")
        << "mp4" << 10 << 6 << 100 << "MP3 Sound (MP3)"
        << "clip.mp3"
        << "";
    QTest::newRow("pictures of a Matroska film whose sound runs on")
        << "mkv" << 6 << 10 << 100 << "Animated GIF (64x48) GIF"
        << "clip.gif"
        << "";
    QTest::newRow("sound of a Matroska film whose pictures run on")
        << "mkv" << 10 << 6 << 100 << "WAVE Sound (WAV)"
        << "clip.wav"
        << "";
}

void TestResultFile::resultIsHeldToTheSourcesLength() {
    QFETCH(QString, container);
    QFETCH(int, videoSeconds);
    QFETCH(int, audioSeconds);
    QFETCH(int, percent);
    QFETCH(QString, profile);
    QFETCH(QString, result);
    QFETCH(QString, reason);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString whole = work.filePath("whole." + container);
    QStringList arguments{
        "-nostdin",  "-hide_banner",
        "-loglevel", "error",
        "-f",        "lavfi",
        "-i",        QStringLiteral("testsrc=size=160x120:rate=10:duration=%1").arg(videoSeconds),
        "-f",        "lavfi",
        "-i",        QStringLiteral("sine=duration=%1").arg(audioSeconds),
        "-c:v",      "mpeg4",
        "-q:v",      "5",
        "-c:a",      "mp2"};
    // The index at the front, so the header tells the whole length whatever follows it.
    if (container == "mp4")
        arguments << "-movflags"
                  << "+faststart";
    QVERIFY(RunToEnd(QStringLiteral(CLIPVANE_FFMPEG), arguments << whole));
    const QByteArray bytes = read(whole);
    const QString source = work.filePath("clip." + container);
    write(source, bytes.left(bytes.size() * percent / 100));

    Avc avc(nullptr, nullptr);
    avc.setTranscoderPath(QStringLiteral(CLIPVANE_FFMPEG));
    ProfileFormValues values = firstStartValues();
    values.Option3 = true;
    values.Text2 = work.filePath("out");
    const ConvertResult converted = ConvertFLV(source, profile, values, avc, ConvertFLVMessages{});
    QCOMPARE(converted.kind, ConvertResult::Kind::Converted);
    QCOMPARE(converted.problem, reason);
    QCOMPARE(converted.outcome.kind, reason.isEmpty() ? ConversionOutcome::Kind::Finished
                                                      : ConversionOutcome::Kind::Failed);
    QCOMPARE(entries(work.filePath("out")), result.isEmpty() ? QStringList() : QStringList{result});
}

QTEST_GUILESS_MAIN(TestResultFile)
#include "tst_resultfile.moc"
