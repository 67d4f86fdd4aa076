// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Failure.h"
#include "engine/TranscoderFolder.h"
#include "support/FakeSource.h"
#include "support/ScopedEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace clipvane;

namespace {

// Mode 0700 in Qt's flags. QFile::permissions also reports the User flags for whoever runs the
// test, so comparisons below mask those out first.
constexpr QFileDevice::Permissions kPrivate =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Reads through the device, so it works for a resource path as well as for a file on disk. A file
// that cannot be opened gives an empty array, which never equals a real 32-byte digest.
QByteArray Sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

} // namespace

class TestTranscoderFolder : public QObject {
    Q_OBJECT

private slots:
    // QTest runs init and cleanup around each data row, so every row gets fresh folders and can
    // change modes or variables without disturbing the next.
    void init();
    void cleanup();

    void isPrivateFolder_data();
    void isPrivateFolder();
    void folderChoice_data();
    void folderChoice();
    void carriedTranscoderIsInTheBinary();
    void placeWritesARunnableTranscoder_data();
    void placeWritesARunnableTranscoder();
    void placeLeavesAnExistingFileAlone();
    void placeIntoUnwritableFolderFails();
    void withoutRuntimeFolderAPrivateOneIsMade();
    void foldersOfKilledRunsAreRemoved();

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QTemporaryDir> m_runtime;
    // Optional so that init can set the variables once the folders exist, and cleanup can end them
    // before the folders they name are deleted.
    std::optional<test::ScopedEnv> m_tempVariable;
    std::optional<test::ScopedEnv> m_runtimeVariable;
};

void TestTranscoderFolder::init() {
    m_temp = std::make_unique<QTemporaryDir>();
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid() && m_runtime->isValid());
    // Both variables point at folders only the owner can enter, so by default TEMP is acceptable
    // and the runtime folder is there to fall back on.
    m_tempVariable.emplace("TEMP", QFile::encodeName(m_temp->path()));
    m_runtimeVariable.emplace("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

void TestTranscoderFolder::cleanup() {
    m_tempVariable.reset();
    m_runtimeVariable.reset();
    // A test may have left the folder read-only or open to the group, even by failing halfway. The
    // owner's rights are put back so that the folder and its contents can be deleted.
    QFile::setPermissions(m_temp->path(), kPrivate);
    m_temp.reset();
    m_runtime.reset();
}

void TestTranscoderFolder::isPrivateFolder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<bool>("isPrivate");

    // The mode is octal and is applied only to the kinds "folder" and "foreign"; the other rows
    // carry it as a filler. What counts is write access for others: 0755 passes, while 0770 and
    // 0703 each have one write bit too many.
    QTest::newRow("owner only") << "folder" << 0700 << true;
    QTest::newRow("others may read") << "folder" << 0755 << true;
    QTest::newRow("group may write") << "folder" << 0770 << false;
    QTest::newRow("others may write") << "folder" << 0703 << false;
    // The sticky bit stops users from deleting each other's files but still lets anyone create new
    // ones, so such a folder is not private.
    QTest::newRow("shared like /tmp") << "folder" << 01777 << false;
    QTest::newRow("someone else's") << "foreign" << 0700 << false;
    QTest::newRow("a file") << "file" << 0700 << false;
    QTest::newRow("missing") << "missing" << 0700 << false;
    QTest::newRow("empty text") << "empty" << 0700 << false;
}

void TestTranscoderFolder::isPrivateFolder() {
    QFETCH(QString, kind);
    QFETCH(int, permissions);
    QFETCH(bool, isPrivate);

    // For the kind "missing" nothing is ever created under this name.
    QString path = m_temp->filePath(QStringLiteral("candidate"));
    if (kind == QLatin1String("folder") || kind == QLatin1String("foreign")) {
        QVERIFY(QDir().mkdir(path));
        // The mode is set by chmod after mkdir, because the umask would strip bits such as group
        // write from a mode given at creation.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(permissions)), 0);
        if (kind == QLatin1String("foreign")) {
            // Only root may give a folder away, so for other users this row is skipped. The mode
            // stays 0700, which leaves the owner as the only reason for refusal.
            if (::geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
    } else if (kind == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("empty")) {
        path.clear();
    }
    QCOMPARE(IsPrivateFolder(path), isPrivate);
}

void TestTranscoderFolder::folderChoice_data() {
    QTest::addColumn<QString>("temp"); // "private", "group-writable" or "unset"
    QTest::addColumn<bool>("usesTemp");
    QTest::newRow("private TEMP is used") << "private" << true;
    QTest::newRow("group-writable TEMP is refused") << "group-writable" << false;
    QTest::newRow("no TEMP") << "unset" << false;
}

void TestTranscoderFolder::folderChoice() {
    QFETCH(QString, temp);
    QFETCH(bool, usesTemp);
    // The owner keeps full access, so TEMP would still work as a place to write. It can be refused
    // only for what the group may do.
    if (temp == QLatin1String("group-writable"))
        QVERIFY(QFile::setPermissions(m_temp->path(), kPrivate | QFileDevice::WriteGroup |
                                                          QFileDevice::ReadGroup |
                                                          QFileDevice::ExeGroup));
    else if (temp == QLatin1String("unset"))
        qunsetenv("TEMP");

    // When TEMP is refused or absent, the choice falls to XDG_RUNTIME_DIR, which init has set to
    // the second folder.
    const QString expected = usesTemp ? m_temp->path() : m_runtime->path();
    QCOMPARE(TranscoderFolder(), expected);
    QCOMPARE(TranscoderPath(), expected + QStringLiteral("/ffmpeg.exe"));
}

void TestTranscoderFolder::carriedTranscoderIsInTheBinary() {
    // The ":/" path is a Qt resource compiled into the program. Existence and size are checked
    // ahead of the digest, so a missing or cut-off resource is reported as such.
    QFile carried(QStringLiteral(":/transcoder/ffmpeg"));
    QVERIFY(carried.exists());
    QCOMPARE(carried.size(), QFileInfo(QStringLiteral(CLIPVANE_FFMPEG)).size());
    QCOMPARE(Sha256Of(carried.fileName()), Sha256Of(QStringLiteral(CLIPVANE_FFMPEG)));
}

void TestTranscoderFolder::placeWritesARunnableTranscoder_data() {
    QTest::addColumn<bool>("ownFolder");
    QTest::newRow("the shared folder") << false;
    QTest::newRow("a run's own folder") << true;
}

// Whichever way it is written, the transcoder is the carried one, private, runnable, and
// alone in its folder; a run's own folder goes with the run.
void TestTranscoderFolder::placeWritesARunnableTranscoder() {
    QFETCH(bool, ownFolder);
    // Optional so that the test can end the object itself and then look at what is left on disk.
    std::optional<PrivateTranscoder> own;
    QString path = m_temp->filePath(QStringLiteral("ffmpeg.exe"));
    if (ownFolder) {
        own.emplace();
        path = own->path();
        QCOMPARE(QFileInfo(own->folder()).absolutePath(), m_temp->path());
    } else {
        // Writes to the folder TranscoderFolder() picks, which is TEMP here because init made it
        // private.
        PlaceTranscoder();
    }
    QCOMPARE(QFile::permissions(path) &
                 ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             kPrivate);
    QCOMPARE(Sha256Of(path), Sha256Of(QStringLiteral(CLIPVANE_FFMPEG)));
    // Hidden files are listed too, so a partly written or temporary file left behind would fail
    // the test.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"ffmpeg.exe"});

    // Running the file proves more than its mode bits do. The exit status is checked before the
    // code, as the code means nothing after a crash.
    QProcess run;
    run.start(path, {QStringLiteral("-hide_banner"), QStringLiteral("-version")});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(run.readAllStandardOutput().startsWith("ffmpeg version"));

    if (ownFolder) {
        // The name is copied first, since the object that knows it is gone after reset(). The
        // transcoder has finished by then, so nothing is running from the folder.
        const QString folder = own->folder();
        own.reset();
        QVERIFY(!QFileInfo::exists(folder));
    }
}

void TestTranscoderFolder::placeLeavesAnExistingFileAlone() {
    const QString path = m_temp->filePath(QStringLiteral("ffmpeg.exe"));
    QFile existing(path);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("already here");
    // Closing flushes the text to disk before PlaceTranscoder looks, and lets the same QFile be
    // opened again for reading.
    existing.close();
    // The file's content is plainly not a transcoder, yet it must stay: a file already under that
    // name is neither replaced nor reported as a failure.
    PlaceTranscoder();
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("already here"));
}

void TestTranscoderFolder::placeIntoUnwritableFolderFails() {
    // Root writes through permission bits, so it gets a folder no one can write to.
    QString folder = m_temp->path();
    if (::geteuid() == 0)
        folder = QStringLiteral("/proc");
    else
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    qputenv("TEMP", QFile::encodeName(folder));
    // A folder its owner cannot write to is still private, so it is still chosen. The failure must
    // therefore come from placing the file, not from a quiet move to the runtime folder.
    QCOMPARE(TranscoderFolder(), folder);
    try {
        PlaceTranscoder();
        QFAIL("PlaceTranscoder wrote into an unwritable folder");
    } catch (const Failure& failure) {
        // The message has to name the folder in quotes, so that the user can tell which one to put
        // right.
        QVERIFY2(failure.description().contains(QLatin1Char('"') + folder + QLatin1Char('"')),
                 qPrintable(failure.description()));
    }
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/ffmpeg.exe")));
}

// With no runtime folder set, a folder of a fixed name another user made first in the
// shared temporary folder neither blocks the run nor is used: the program makes a new
// private folder of its own there, keeps it for the process, and removes it at the end.
void TestTranscoderFolder::withoutRuntimeFolderAPrivateOneIsMade() {
    QTemporaryDir shared;
    QTemporaryDir media; // made before the temporary folder is redirected
    QVERIFY(shared.isValid() && media.isValid());
    // Mode 01777 makes this folder behave like a system's shared temporary folder: anyone may
    // create entries in it.
    QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QString planted =
        shared.filePath(QStringLiteral("runtime-") + qEnvironmentVariable("USER", "user"));
    QVERIFY(QDir().mkdir(planted));
    // Set by chmod so the umask cannot narrow it. The test owns this folder itself, so its open
    // mode is what marks it as unusable.
    QCOMPARE(::chmod(QFile::encodeName(planted).constData(), 0777), 0);
    // With both variables gone, only the general temporary folder is left, which Qt takes from
    // TMPDIR on Unix.
    qunsetenv("TEMP");
    qunsetenv("XDG_RUNTIME_DIR");
    test::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(shared.path()));

    const QString folder = TranscoderFolder();
    QCOMPARE(QFileInfo(folder).absolutePath(), shared.path());
    QVERIFY(folder != planted);
    QVERIFY(IsPrivateFolder(folder));
    QCOMPARE(QFile::permissions(folder) &
                 ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             kPrivate);
    // A second call must give the same folder; otherwise the path asked for and the place written
    // to could differ within one run.
    QCOMPARE(TranscoderFolder(), folder);
    PlaceTranscoder();
    QVERIFY(QFileInfo(folder + QStringLiteral("/ffmpeg.exe")).isExecutable());
    QCOMPARE(QDir(planted).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

    // The folder goes with the process that made it.
    QFile source(media.filePath(QStringLiteral("clip.mp4")));
    QVERIFY(test::WriteFakeSource(source.fileName()));
    // Removal happens when a process ends, and this one is still running, so a separate run of the
    // program is needed to see it.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TEMP"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), shared.path());
    child.setProcessEnvironment(env);
    // The result goes beside the source, in the media folder, so the listing of the shared folder
    // below sees only what the program itself leaves there.
    child.start(QStringLiteral(CLIPVANE_PROGRAM),
                {QStringLiteral("--convert"), QStringLiteral("--profile"),
                 QStringLiteral("MP3 Sound (MP3)"), QStringLiteral("--beside-source"),
                 QStringLiteral("--transcoder"), QStringLiteral(CLIPVANE_FAKES_DIR "/fake_pace"),
                 source.fileName()});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(QFile::exists(media.filePath(QStringLiteral("clip.mp3"))));
    // Two entries remain: this process's own folder, still in use, and the planted one. A folder
    // left by the child would be a third. The listing is sorted by name, so the expected order
    // relies on the made folder sorting before "runtime-".
    QCOMPARE(QDir(shared.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList({QFileInfo(folder).fileName(), QFileInfo(planted).fileName()}));
}

// Only the folders of runs on this machine whose process is gone are removed: not a live
// run's, not another machine's (a TEMP shared between machines), not anything else.
void TestTranscoderFolder::foldersOfKilledRunsAreRemoved() {
    // The id of a process that has ended and been reaped.
    QProcess ran;
    ran.start(QStringLiteral("true"), {});
    QVERIFY(ran.waitForStarted());
    // The id has to be read while the process is still known to QProcess, because processId()
    // gives 0 once it has finished.
    const QString deadId = QString::number(ran.processId());
    QVERIFY(ran.waitForFinished());

    const QString prefix = RunFolderPrefix();
    const QDir folder(m_temp->path());
    // Four near misses: the test's parent, which is alive; a dead id under another machine's name;
    // a dead id under an unrelated name; and the right prefix followed by something that is not a
    // number.
    const QStringList kept = {
        prefix + QString::number(::getppid()) + QStringLiteral("-live01"),
        QStringLiteral("clipvane-run-elsewhere-") + deadId + QStringLiteral("-other1"),
        QStringLiteral("unrelated-") + deadId, prefix + QStringLiteral("x-1")};
    const QString killed = prefix + deadId + QStringLiteral("-dead01");
    // Each folder gets a file, as a real run's would have, so removal has to cope with a folder
    // that is not empty.
    for (const QString& name : kept + QStringList{killed}) {
        QVERIFY(folder.mkdir(name));
        QFile inside(folder.filePath(name + QStringLiteral("/ffmpeg.exe")));
        QVERIFY(inside.open(QIODevice::WriteOnly));
    }
    // A link under a run folder's name is not followed into what it names.
    const QString target = folder.filePath(QStringLiteral("target"));
    QVERIFY(folder.mkdir(QStringLiteral("target")));
    const QString link = prefix + deadId + QStringLiteral("-link01");
    // The link's name fits a dead run exactly, so only its being a link can spare it. Both the
    // link and its target are expected to remain.
    QVERIFY(QFile::link(target, folder.filePath(link)));

    RemoveAbandonedRunFolders(folder.path());
    QStringList expected = kept + QStringList{QStringLiteral("target"), link};
    // The listing comes back ordered by name, so the expected names are sorted before the two are
    // compared.
    expected.sort();
    QCOMPARE(folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
             expected);
}

QTEST_GUILESS_MAIN(TestTranscoderFolder)
#include "tst_transcoderfolder.moc"
