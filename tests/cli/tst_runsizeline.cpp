// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a command-line run on a terminal tells how large the results are, beside
// the lines a script reads; elsewhere, and when nothing was converted, it says nothing.
#include "batch/SizeEstimate.h"
#include "support/TestClip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using namespace clipvane;
using namespace clipvane::test;

namespace {

// A terminal of the test's own: the program's error output goes to its far end, and
// what the program wrote is read back from this end.
class Terminal {
public:
    Terminal() {
        m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd >= 0 && (::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0)
            m_far = QString::fromLocal8Bit(::ptsname(m_fd));
    }
    ~Terminal() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    QString farEnd() const { return m_far; }

    // Everything written so far.
    QByteArray written() {
        QByteArray text;
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, got);
        }
        return text;
    }

private:
    int m_fd = -1;
    QString m_far;
};

} // namespace

class TestRunSizeLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sizeLine_data();
    void sizeLine();

private:
    QTemporaryDir m_work;
    QStringList m_clips;
    QString m_notMedia;
};

void TestRunSizeLine::initTestCase() {
    QVERIFY(m_work.isValid());
    for (const int tone : {440, 660}) {
        const QString clip = m_work.filePath(QStringLiteral("clip%1.mp4").arg(tone));
        TestClip made;
        made.tone = tone;
        made.size = QStringLiteral("160x120");
        QVERIFY(MakeTestClip(clip, made));
        m_clips << clip;
    }
    m_notMedia = m_work.filePath(QStringLiteral("notes.txt"));
    QFile notes(m_notMedia);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    QVERIFY(notes.write("not a film\n") > 0);
}

void TestRunSizeLine::sizeLine_data() {
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("withFailure"); // a file that is no media beside the clips
    QTest::addColumn<bool>("told");
    QTest::newRow("terminal") << true << QStringList() << false << true;
    // Only the converted files and their sources count.
    QTest::newRow("terminal, one failed") << true << QStringList() << true << true;
    QTest::newRow("terminal, json") << true << QStringList{"--json"} << false << true;
    QTest::newRow("terminal, quiet") << true << QStringList{"--quiet"} << false << false;
    QTest::newRow("pipe") << false << QStringList() << false << false;
}

void TestRunSizeLine::sizeLine() {
    QFETCH(bool, terminal);
    QFETCH(QStringList, options);
    QFETCH(bool, withFailure);
    QFETCH(bool, told);

    const QString out = m_work.filePath(QString::fromLatin1(QTest::currentDataTag()));
    const QString temp = out + QStringLiteral("-temp");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(QDir().mkpath(temp));
    QVERIFY(QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner));
    Terminal tty;
    QVERIFY(tty.isOpen());
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TEMP"), temp);
    program.setProcessEnvironment(env);
    program.setStandardInputFile(QProcess::nullDevice());
    if (terminal)
        program.setStandardErrorFile(tty.farEnd());
    QStringList sources = m_clips;
    if (withFailure)
        sources.insert(1, m_notMedia);
    program.start(QStringLiteral(CLIPVANE_PROGRAM),
                  QStringList{"--convert", "--profile", "MP3 Sound (MP3)", "--output-folder", out} +
                      options + sources);
    QVERIFY(program.waitForFinished(120000));
    const QString errors =
        QString::fromUtf8(terminal ? tty.written() : program.readAllStandardError());
    const QString output = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(program.exitCode() == (withFailure ? 1 : 0), qPrintable(output + errors));

    qint64 results = 0;
    qint64 clips = 0;
    for (const QString& clip : std::as_const(m_clips)) {
        const QFileInfo result(out + u'/' + QFileInfo(clip).completeBaseName() + ".mp3");
        QVERIFY2(result.size() > 0, qPrintable(result.filePath()));
        results += result.size();
        clips += QFileInfo(clip).size();
    }
    const QString line =
        QStringLiteral("clipvane: the results take ") + SizeEstimate::resultsText(results, clips);
    QVERIFY2(errors.contains(line) == told, qPrintable(errors));
    QVERIFY2(errors.contains(QLatin1String("the results take")) == told, qPrintable(errors));
    // The lines of the files are as they were: one a file, on standard output.
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), sources.size());
}

QTEST_GUILESS_MAIN(TestRunSizeLine)
#include "tst_runsizeline.moc"
