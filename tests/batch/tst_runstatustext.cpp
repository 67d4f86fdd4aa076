// SPDX-License-Identifier: GPL-3.0-or-later
// The words of the run's status line and of each row's outcome.
#include "batch/FileOutcome.h"
#include "batch/RunStatusText.h"
#include "batch/RunSummary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace clipvane;

// Pins, word for word, the texts a batch run shows: a length of time, the line for the file at
// work, the closing summary and the outcome of one row; the run's overall fraction is checked as a
// number. Qt pairs a test with its _data method by name: that method declares typed columns and
// adds named rows, then the test runs once per row and takes the values with QFETCH, whose names
// and types must match the columns. The tests share no state, so their order does not matter.
class TestRunStatusText : public QObject {
    Q_OBJECT
private slots:
    void duration_data();
    void duration();
    void fileLine_data();
    void fileLine();
    void summary_data();
    void summary();
    void runFraction();
    void outcomes_data();
    void outcomes();
};

void TestRunStatusText::duration_data() {
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << qint64(0) << "0 s";
    QTest::newRow("under a minute") << qint64(59) << "59 s";
    QTest::newRow("a minute") << qint64(60) << "1 min 0 s";
    QTest::newRow("minutes") << qint64(723) << "12 min 3 s";
    // From an hour up the seconds are dropped, not rounded: 26 h 5 min 59 s shows as 26 h 5 min.
    // Hours run on past 24 without becoming days.
    QTest::newRow("an hour") << qint64(3600) << "1 h 0 min";
    QTest::newRow("over a day") << qint64(26 * 3600 + 5 * 60 + 59) << "26 h 5 min";
    QTest::newRow("negative is none") << qint64(-5) << "0 s";
}

void TestRunStatusText::duration() {
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(DurationText(seconds), expected);
}

void TestRunStatusText::fileLine_data() {
    // Position and duration are in microseconds, with -1 for not known; speed is source time
    // converted per second of real time, with 0.0 for not known. The percentage needs the first
    // two, the time left all three.
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("expected");

    const QString file = QStringLiteral("File 3 of 20: clip.avi");
    QTest::newRow("nothing known yet") << qint64(-1) << qint64(-1) << 0.0 << file;
    QTest::newRow("duration only") << qint64(-1) << qint64(100'000'000) << 0.0 << file;
    // 57 s of source remain, and 57 / 0.7125 = 80 s, told as 1 min 20 s.
    QTest::newRow("the example") << qint64(43'000'000) << qint64(100'000'000) << 0.7125
                                 << file + " · 43% · about 1 min 20 s left";
    QTest::newRow("speed unknown")
        << qint64(43'000'000) << qint64(100'000'000) << 0.0 << file + " · 43%";
    // 1 s of source at 40 times speed takes 0.025 s; rounding up keeps the line from saying 0 s
    // while work remains.
    QTest::newRow("fast: a part of a second rounds up")
        << qint64(99'000'000) << qint64(100'000'000) << 40.0 << file + " · 99% · about 1 s left";
    // The position can pass the stated duration, here by 0.04 s. The percentage stops at 100 and
    // the time left is dropped, although the speed is known.
    QTest::newRow("done") << qint64(100'040'000) << qint64(100'000'000) << 3.0 << file + " · 100%";
    QTest::newRow("a long film") << qint64(3'600'000'000) << qint64(4 * 3'600'000'000) << 1.0
                                 << file + " · 25% · about 3 h 0 min left";
    // 130.5 s is cut to 130 s, not rounded up.
    QTest::newRow("no duration: time converted")
        << qint64(130'500'000) << qint64(-1) << 1.0 << file + " · 2 min 10 s converted";
}

void TestRunStatusText::fileLine() {
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(double, speed);
    QFETCH(QString, expected);
    QCOMPARE(FileStatusText(3, 20, QStringLiteral("clip.avi"), {position, duration, speed}),
             expected);
}

void TestRunStatusText::summary_data() {
    QTest::addColumn<RunSummary>("summary");
    QTest::addColumn<QString>("expected");
    // The values are the files of the run, converted, failed, cancelled, milliseconds taken and,
    // where given, skipped. Files not started are what remains: 20 - 18 - 1 - 1 = 0 here, and that
    // part is then left out.
    QTest::newRow("the example") << RunSummary{20, 18, 1, 1, 723'000}
                                 << "20 files: 18 converted, 1 failed, 1 cancelled · 12 min 3 s";
    QTest::newRow("one file") << RunSummary{1, 1, 0, 0, 1'499}
                              << "1 file: 1 converted, 0 failed, 0 cancelled · 1 s";
    // 10 - 2 - 0 - 1 leaves 7 not started. Time goes to the nearest second: 61.6 s becomes 62 s,
    // while 1.499 s above becomes 1 s.
    QTest::newRow("stopped, with refusals")
        << RunSummary{10, 2, 0, 1, 61'600}
        << "10 files: 2 converted, 0 failed, 1 cancelled, 7 not started · 1 min 2 s";
    // Skipped files count as dealt with, so 10 - 2 - 7 leaves 1 not started.
    QTest::newRow("a rerun that skipped the finished ones")
        << RunSummary{10, 2, 0, 0, 5'000, 7}
        << "10 files: 2 converted, 0 failed, 0 cancelled, 7 skipped, 1 not started · 5 s";
}

void TestRunStatusText::summary() {
    QFETCH(RunSummary, summary);
    QFETCH(QString, expected);
    QCOMPARE(summary.text(), expected);
}

void TestRunStatusText::runFraction() {
    QCOMPARE(RunFraction(1, 4, {}), 0.0);
    // Files before the current one count whole and the current one adds its own part: (2 + 0.5) /
    // 4 = 0.625. With the duration unknown, as two lines below, it adds nothing.
    QCOMPARE(RunFraction(3, 4, {50'000'000, 100'000'000, 1.0}), 0.625);
    QCOMPARE(RunFraction(4, 4, {100'000'000, 100'000'000, 1.0}), 1.0);
    QCOMPARE(RunFraction(2, 4, {5'000'000, -1, 1.0}), 0.25);
    QCOMPARE(RunFraction(1, 0, {}), 0.0);
}

void TestRunStatusText::outcomes_data() {
    QTest::addColumn<ConvertResult>("result");
    QTest::addColumn<bool>("outputThere");
    QTest::addColumn<QString>("toolTip"); // "OUT" and "PARTIAL" stand for the output paths

    using K = ConvertResult::Kind;
    using O = ConversionOutcome::Kind;
    // Results built here carry exit code 1, even a finished one; of the rows below just the silent
    // failure shows it, having no words of its own.
    const auto converted = [](O kind, const QString& tail = {}) {
        ConvertResult r;
        r.kind = K::Converted;
        r.outcome.kind = kind;
        r.outcome.errorTail = tail;
        r.outcome.exitCode = 1;
        return r;
    };
    QTest::newRow("converted") << converted(O::Finished) << true << "/in/a.mov\nConverted to OUT";
    // Of the error tail the last line is told. The output file exists here, yet the row says not
    // converted: the outcome decides, not the file.
    QTest::newRow("failed, in the transcoder's words")
        << converted(O::Failed, "Input #0\nUnknown encoder 'nothing'") << true
        << "/in/a.mov\nNot converted: Unknown encoder 'nothing'";
    QTest::newRow("failed silently") << converted(O::Failed) << false
                                     << "/in/a.mov\nNot converted: the transcoder failed (exit "
                                        "code 1)";
    QTest::newRow("cancelled, partial result kept")
        << converted(O::Cancelled) << true
        << "/in/a.mov\nNot converted: cancelled; the partial result was kept as PARTIAL";
    // Both a problem and an error tail are set, and the problem wins: the chatter must not show.
    ConvertResult shortResult = converted(O::Failed, "Input #0\nsome chatter");
    shortResult.problem = QStringLiteral("the result is 36 s long, the source 60 s: the source "
                                         "is damaged or ends early");
    QTest::newRow("failed the check of its result")
        << shortResult << false
        << "/in/a.mov\nNot converted: the result is 36 s long, the source 60 s: the source is "
           "damaged or ends early";
    ConvertResult skipped;
    skipped.kind = K::Skipped;
    QTest::newRow("skipped") << skipped << true << "/in/a.mov\nSkipped: the result OUT exists";
    ConvertResult multiFile;
    multiFile.kind = K::Unsupported;
    multiFile.refusal = QStringLiteral("the extension \".m3u8\" writes several files");
    QTest::newRow("format of several files")
        << multiFile << false
        << "/in/a.mov\nNot started: the extension \".m3u8\" writes several files";
    QTest::newRow("cancelled, nothing kept")
        << converted(O::Cancelled) << false << "/in/a.mov\nNot converted: cancelled";
    ConvertResult refused;
    refused.kind = K::Refused;
    refused.refusal = QStringLiteral("Unable to locate ffmpeg.exe");
    QTest::newRow("refused") << refused << false
                             << "/in/a.mov\nNot started: Unable to locate ffmpeg.exe";
    ConvertResult noName;
    noName.kind = K::NoFreeName;
    QTest::newRow("no free name") << noName << false
                                  << "/in/a.mov\nNot started: no free output name";
}

void TestRunStatusText::outcomes() {
    QFETCH(ConvertResult, result);
    QFETCH(bool, outputThere);
    QFETCH(QString, toolTip);

    QTemporaryDir dir;
    // The paths are known only now, as they lie in this row's temporary folder; hence the
    // placeholders in the expected texts.
    result.destination = dir.filePath(QStringLiteral("a.avi"));
    const QString partial = dir.filePath(QStringLiteral("a.partial.avi"));
    if (outputThere) {
        const bool cancelled = result.outcome.kind == ConversionOutcome::Kind::Cancelled;
        if (cancelled)
            result.partial = partial;
        // A cancelled run leaves its file under the partial name, the others under the final one.
        // An empty file is enough, and the end of the block closes it before the outcome is read.
        QFile out(cancelled ? partial : result.destination);
        QVERIFY(out.open(QIODevice::WriteOnly));
    }
    QCOMPARE(FileOutcome::of(result).toolTip(QStringLiteral("/in/a.mov")),
             QString(toolTip)
                 .replace(QStringLiteral("PARTIAL"), partial)
                 .replace(QStringLiteral("OUT"), result.destination));
}

QTEST_GUILESS_MAIN(TestRunStatusText)
#include "tst_runstatustext.moc"
