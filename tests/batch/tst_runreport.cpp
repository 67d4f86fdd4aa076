// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/FileOutcome.h"
#include "batch/RunReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace clipvane;

// The words that end a run, and the clean-up of a failed conversion's output.
class TestRunReport : public QObject {
    Q_OBJECT
private slots:
    void reasonOfEveryEnding_data();
    void reasonOfEveryEnding();
    void messageListsFailuresAndCutsALongList_data();
    void messageListsFailuresAndCutsALongList();
    void reasonNamesTheFileOnce_data();
    void reasonNamesTheFileOnce();
    void partialOutputIsRemovedOnlyWhenTheConversionMadeIt();
};

namespace {

// Kind::Converted says that the transcoder was run, not that it succeeded; how it ended is in
// outcome.kind. Failed and cancelled conversions are therefore built here too.
ConvertResult converted(ConversionOutcome::Kind kind, const QString& tail = QString(),
                        int exitCode = 0) {
    ConvertResult result;
    result.kind = ConvertResult::Kind::Converted;
    result.outcome.kind = kind;
    result.outcome.errorTail = tail;
    result.outcome.exitCode = exitCode;
    return result;
}

} // namespace

// An empty reason stands for success; reasonOfEveryEnding() relies on that to decide whether a
// failure must be listed.
void TestRunReport::reasonOfEveryEnding_data() {
    QTest::addColumn<ConvertResult>("result");
    QTest::addColumn<QString>("reason");

    QTest::newRow("finished") << converted(ConversionOutcome::Kind::Finished) << QString();
    // The tail is ignored here: a cancelled job was ended on request, so what the transcoder last
    // printed is not the reason.
    QTest::newRow("cancelled") << converted(ConversionOutcome::Kind::Cancelled, "frame= 9\n")
                               << "cancelled";
    // The tail ends in blank lines and has progress output further up; the reason is the last line
    // that is not empty.
    QTest::newRow("failed: the transcoder's last line")
        << converted(ConversionOutcome::Kind::Failed,
                     "Input #0, avi\nframe=    2 fps=0.0\nUnknown encoder 'nothing'\n\n", 1)
        << "Unknown encoder 'nothing'";
    // With no output to quote, the exit code is the only thing left to tell.
    QTest::newRow("failed silently") << converted(ConversionOutcome::Kind::Failed, QString(), 134)
                                     << "the transcoder failed (exit code 134)";
    // The endings from here on never reached the transcoder, so outcome keeps its defaults and
    // kind alone selects the words. A refusal brings its own text, which is shown as it is.
    ConvertResult refused;
    refused.kind = ConvertResult::Kind::Refused;
    refused.refusal = QStringLiteral("Unable to locate ffmpeg.exe");
    QTest::newRow("refused") << refused << "Unable to locate ffmpeg.exe";
    ConvertResult unknown;
    unknown.kind = ConvertResult::Kind::UnknownProfile;
    QTest::newRow("unknown profile") << unknown << "the profile is not defined";
    ConvertResult noName;
    noName.kind = ConvertResult::Kind::NoFreeName;
    QTest::newRow("no free name") << noName << "no free output name";
}

void TestRunReport::reasonOfEveryEnding() {
    QFETCH(ConvertResult, result);
    QFETCH(QString, reason);
    QCOMPARE(RunReport::reasonFor(result), reason);

    RunReport report;
    report.add(QStringLiteral("/v/a.avi"), result);
    // add() takes any result and keeps only those with a reason, so a cancelled file is listed
    // among the failures as well.
    if (reason.isEmpty())
        QVERIFY(report.failures().isEmpty());
    else
        QCOMPARE(report.failures(), QList<RunFailure>({{QStringLiteral("/v/a.avi"), reason}}));
}

void TestRunReport::messageListsFailuresAndCutsALongList_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<QString>("message");

    QTest::newRow("none") << 0 << "Done.";
    QTest::newRow("one") << 1 << "Done.\n\nThis file was not converted:\nclip1.avi: why 1";
    QTest::newRow("two") << 2
                         << "Done.\n\n2 files were not converted:\nclip1.avi: why 1\n"
                            "clip2.avi: why 2";
    QString ten = QStringLiteral("Done.\n\n10 files were not converted:");
    // arg() replaces both %1 in one call, giving "clip3.avi: why 3" for 3.
    for (int i = 1; i <= 10; ++i)
        ten += QStringLiteral("\nclip%1.avi: why %1").arg(i);
    QTest::newRow("ten, all listed") << 10 << ten;
    // The first ten are listed and the rest only counted: 13 - 10 = 3. The heading still gives the
    // full number, so it is the one part of the earlier text that changes.
    QString thirteen = ten;
    thirteen.replace(QStringLiteral("10 files"), QStringLiteral("13 files"));
    thirteen += QStringLiteral("\n... and 3 more");
    QTest::newRow("thirteen, three counted") << 13 << thirteen;
}

void TestRunReport::messageListsFailuresAndCutsALongList() {
    QFETCH(int, failures);
    QFETCH(QString, message);
    RunReport report;
    // A finished file leaves no trace in the message, neither in the list nor in the number.
    report.add(QStringLiteral("/v/fine.avi"), converted(ConversionOutcome::Kind::Finished));
    for (int i = 1; i <= failures; ++i)
        report.addFailure(QStringLiteral("/v/clip%1.avi").arg(i), QStringLiteral("why %1").arg(i));
    QCOMPARE(report.message(), message);
}

// The reason stands after the file's name wherever it is shown; the transcoder's own
// complaint about the source, which starts with the source's path, does not name it again.
void TestRunReport::reasonNamesTheFileOnce_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("reason");

    const QString invalid = QStringLiteral("Invalid data found when processing input");
    // Only the last line becomes the reason, and the path with its ": " is cut from the front of
    // it.
    QTest::newRow("the source's path")
        << "/home/u/notvideo.mp4"
        << "[mov,mp4 @ 0x55d0] moov atom not found\n/home/u/notvideo.mp4: " + invalid + "\n"
        << invalid;
    QTest::newRow("the source's name only") << "/home/u/notvideo.mp4"
                                            << "notvideo.mp4: " + invalid << invalid;
    // Cutting at the first ": " would leave "b.mp4: " before the reason, so the source has to be
    // matched as a whole.
    QTest::newRow("a path holding \": \"") << "/home/u/a: b.mp4"
                                           << "/home/u/a: b.mp4: " + invalid << invalid;
    // Another file named: that name tells something.
    QTest::newRow("the result's path") << "/home/u/clip.mp4"
                                       << "/home/u/ro/clip.avi: Permission denied"
                                       << "/home/u/ro/clip.avi: Permission denied";
    // The last part of the path equals the source's name, but the folder differs; matching on the
    // name alone would hide which file is meant.
    QTest::newRow("another file of the same name") << "/home/u/clip.mp4"
                                                   << "/home/u/other/clip.mp4: Permission denied"
                                                   << "/home/u/other/clip.mp4: Permission denied";
}

void TestRunReport::reasonNamesTheFileOnce() {
    QFETCH(QString, source);
    QFETCH(QString, tail);
    QFETCH(QString, reason);

    const ConvertResult result = converted(ConversionOutcome::Kind::Failed, tail, 1);
    // The source is passed here so that its name can be recognised; without it there is nothing to
    // match the line against.
    QCOMPARE(RunReport::reasonFor(result, source), reason);
    RunReport report;
    report.add(source, result);
    // If there were no slash, lastIndexOf() would give -1 and the whole string would be taken.
    const QString name = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    QCOMPARE(report.message(), QStringLiteral("Done.\n\nThis file was not converted:\n") + name +
                                   QStringLiteral(": ") + reason);
    // The tooltip opens with the full path, the message with the bare name; the reason behind them
    // must be the same in both.
    QCOMPARE(FileOutcome::of(result, source).toolTip(source),
             source + QStringLiteral("\nNot converted: ") + reason);
}

// Every refusal below is checked with a file that a simpler rule would have deleted. Apart from
// old.avi, what is offered was made after the time taken here, so its age alone would not save it.
void TestRunReport::partialOutputIsRemovedOnlyWhenTheConversionMadeIt() {
    QTemporaryDir dir;
    // Taken before any file is written, as it plays the part of the conversion's start.
    const QDateTime before = QDateTime::currentDateTime();
    const auto write = [&](const QString& name) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("partial");
    };
    write(QStringLiteral("made.avi"));
    // The plain case: a regular file, newer than the start and different from the source.
    QVERIFY(RemovePartialOutput(dir.filePath("made.avi"), dir.filePath("src.mpg"), before));
    QVERIFY(!QFile::exists(dir.filePath("made.avi")));

    // A file older than the conversion was not written by it.
    write(QStringLiteral("old.avi"));
    QFile old(dir.filePath("old.avi"));
    QVERIFY(old.open(QIODevice::ReadWrite));
    // Sets the file back to an hour before the start; left as written, it would count as made by
    // the conversion.
    QVERIFY(old.setFileTime(before.addSecs(-3600), QFileDevice::FileModificationTime));
    old.close();
    QVERIFY(!RemovePartialOutput(dir.filePath("old.avi"), dir.filePath("src.mpg"), before));
    QVERIFY(QFile::exists(dir.filePath("old.avi")));

    // Never the source, never through a link, never a folder.
    write(QStringLiteral("src.mpg"));
    // The same file spelled in two ways, so comparing the paths as plain text would not recognise
    // the source.
    QVERIFY(!RemovePartialOutput(dir.filePath("src.mpg"), dir.filePath("./src.mpg"), before));
    QVERIFY(QFile::exists(dir.filePath("src.mpg")));
    // The link leads to src.mpg, while x.mpg is named as the source below, so it is the link
    // itself that must be refused and not a match with the source.
    QVERIFY(QFile::link(dir.filePath("src.mpg"), dir.filePath("link.avi")));
    QVERIFY(!RemovePartialOutput(dir.filePath("link.avi"), dir.filePath("x.mpg"), before));
    // exists() follows links, so this holds only while both the link and the file behind it are
    // still there.
    QVERIFY(QFile::exists(dir.filePath("link.avi")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.avi")));
    QVERIFY(!RemovePartialOutput(dir.filePath("folder.avi"), dir.filePath("x.mpg"), before));
    // An empty path, as when no output was ever named, is refused like the others.
    QVERIFY(!RemovePartialOutput(QString(), dir.filePath("x.mpg"), before));
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestRunReport)
#include "tst_runreport.moc"
