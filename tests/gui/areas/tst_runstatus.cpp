// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunFixture.h"

#include "batch/RunSummary.h"
#include "batch/SizeEstimate.h"
#include "engine/Avc.h"
#include "gui/Caption.h"
#include "gui/Form1.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/RunArea.h"
#include "gui/areas/RunStatusLine.h"
#include "support/ActWhen.h"
#include "support/WindowPart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace clipvane;
using clipvane::test::ActWhen;
using clipvane::test::part;
using clipvane::test::RunFixture;

// What a run tells beside the progress bar: the status line during and after it, the
// marks on the rows it passed, "Stop", and a close that ends a run.
class TestRunStatus : public QObject {
    Q_OBJECT
private slots:
    void statusLineFollowsTheRun();
    void rowsAreMarkedWithHowTheirFileEnded();
    void stopEndsTheRunAfterTheCurrentFile();
    void closingDuringARunKeepsOnlyThePartialFile();
    void skipExistingLeavesFinishedFilesAlone();
};

namespace {

using Kind = FileOutcome::Kind;

QStringList marksOf(const JobListArea& list) {
    QStringList marks;
    for (int row = 0; row < list.rowCount(); ++row) {
        const std::optional<Kind> mark = list.rowMark(row);
        marks << (mark ? QString::number(static_cast<int>(*mark)) : QStringLiteral("-"));
    }
    return marks;
}

QString toolTipOf(const JobListArea& list, int row) {
    return list.topLevelItem(row)->toolTip(0);
}

// "N files: ... · 3 s": the counts exactly, the wall time as whatever it took, and what
// the results take when the run converted any.
void expectSummary(const QString& text, const QString& counts) {
    const QRegularExpression form(QRegularExpression::escape(counts) +
                                  QStringLiteral(" · (\\d+ s|\\d+ min \\d+ s)( · [^·]+)?$"));
    QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
}

} // namespace

void TestRunStatus::statusLineFollowsTheRun() {
    RunFixture f;
    QVERIFY(f.placeFake("fake_progress"));
    Form1& w = f.start();
    RunStatusLine& status = *part<RunStatusLine>(w, "RunStatusLine");
    // Read as its text: no fixed name of its own hides it (see tst_accessiblenames).
    QVERIFY(status.findChild<QLabel*>(QStringLiteral("RunStatus"))->accessibleName().isEmpty());
    QCOMPARE(status.stopButton()->accessibleName(), QStringLiteral("Stop"));
    QVERIFY(status.stopButton()->isHidden());

    // 43% of 100 s at half speed: 57 s of source take 114 s more.
    const QString clip =
        f.addSource(QStringLiteral("clip.avi"),
                    "err Input #0, avi, from 'clip.avi':\\n  Duration: 00:01:40.00, start: 0\\n\n"
                    "drain\nout out_time_us=43000000\\nspeed=0.5x\\nprogress=continue\\n\ndrain");
    // A stream: no duration, so the time converted so far.
    const QString live =
        f.addSource(QStringLiteral("live.ts"),
                    "err   Duration: N/A, start: 1.400000, bitrate: N/A\\n\ndrain\n"
                    "out out_time_us=130000000\\nspeed=1x\\nprogress=continue\\n\ndrain");
    QStringList seen;
    bool stopShown = false;
    const auto record = [&] {
        if (seen.isEmpty() || seen.last() != status.text())
            seen << status.text();
        stopShown = stopShown || status.stopButton()->isVisible();
    };
    connect(part<RunArea>(w, "RunArea"), &RunArea::fileStarted, &w, record);
    connect(part<RunArea>(w, "RunArea"), &RunArea::fileProgressed, &w, record);
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    QCOMPARE(seen, (QStringList{"File 1 of 2: clip.avi",
                                "File 1 of 2: clip.avi · 43% · about 1 min 54 s left",
                                "File 1 of 2: clip.avi · 100%", "File 2 of 2: live.ts",
                                "File 2 of 2: live.ts · 2 min 10 s converted"}));
    QVERIFY(stopShown);
    QVERIFY(status.stopButton()->isHidden());
    expectSummary(status.text(), QStringLiteral("2 files: 2 converted, 0 failed, 0 cancelled"));
    // Then what the results take against their sources.
    qint64 results = 0;
    for (const QFileInfo& result : QDir(f.out.path()).entryInfoList(QDir::Files))
        results += result.size();
    QVERIFY(results > 0);
    QVERIFY2(status.text().endsWith(QStringLiteral(" · ") +
                                    SizeEstimate::resultsText(results, QFileInfo(clip).size() +
                                                                           QFileInfo(live).size())),
             qPrintable(status.text()));
    // The bar itself keeps its own texts.
    QCOMPARE(part<QProgressBar>(w, "ProgressBar1")->format(), QStringLiteral("Progress Bar"));
}

void TestRunStatus::rowsAreMarkedWithHowTheirFileEnded() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    JobListArea& list = *part<JobListArea>(w, "ListView1");
    const QStringList sources = {
        f.addSource(QStringLiteral("good.mpg")),
        f.addSource(QStringLiteral("bad.mpg"), "fail Unknown encoder 'nothing'"),
        f.addSource(QStringLiteral("long.mpg"), "sleep 30000"),
        f.addSource(QStringLiteral("later.mpg")),
    };
    // While the third file converts: a row is added (it joins the run), the profile box is
    // emptied (so the fourth and the added file are refused) and "Cancel" ends the third.
    // The first two files end at once, so the click waits out the double-click interval
    // too, or it would not count.
    const ActWhen interfere(
        "the third file and the double-click interval",
        [&] { return f.transcoded().size() == 3 && f.doubleClickIntervalPassed(); },
        [&] {
            list.append(f.media.filePath(QStringLiteral("added.mpg")));
            part<QComboBox>(w, "Combo1")->setCurrentIndex(-1);
            QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
        });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QVERIFY(interfere.acted());

    const QString n = QString::number(static_cast<int>(Kind::NotStarted));
    QCOMPARE(marksOf(list),
             (QStringList{QString::number(static_cast<int>(Kind::Converted)),
                          QString::number(static_cast<int>(Kind::Failed)),
                          QString::number(static_cast<int>(Kind::Cancelled)), n, n}));
    QCOMPARE(toolTipOf(list, 0), sources[0] + "\nConverted to " + f.out.filePath("good.avi"));
    QCOMPARE(toolTipOf(list, 1), sources[1] + "\nNot converted: Unknown encoder 'nothing'");
    QCOMPARE(toolTipOf(list, 2), sources[2] +
                                     "\nNot converted: cancelled; the partial result was kept as " +
                                     f.out.filePath("long.partial.avi"));
    QCOMPARE(toolTipOf(list, 3), sources[3] + "\nNot started: the profile is not defined");
    QVERIFY2(toolTipOf(list, 4).startsWith(list.rowText(4) + "\nNot started: "),
             qPrintable(toolTipOf(list, 4)));
    QVERIFY(!list.topLevelItem(0)->icon(0).isNull());
    // The rows' texts stay the source paths.
    QCOMPARE(list.rows().mid(0, 4), sources);
    expectSummary(part<RunStatusLine>(w, "RunStatusLine")->text(),
                  QStringLiteral("5 files: 1 converted, 1 failed, 1 cancelled, 2 not started"));

    // A new run clears the marks before its first file.
    QVERIFY(f.placeFake());
    QVERIFY(part<FormatFrames>(w, "FormatFrames")
                ->selectProfile(QStringLiteral("AVI (MPEG4-DivX-Compatible)")));
    QStringList marksAtStart;
    connect(part<RunArea>(w, "RunArea"), &RunArea::fileStarted, &w, [&](int index) {
        if (index == 1)
            marksAtStart = marksOf(list);
    });
    list.topLevelItem(2)->setText(0, sources[0]);
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QCOMPARE(marksAtStart, QStringList(5, QStringLiteral("-")));
    QCOMPARE(list.rowMark(0), std::optional<Kind>(Kind::Converted));
    QCOMPARE(list.rowMark(2), std::optional<Kind>(Kind::Converted));
    QCOMPARE(toolTipOf(list, 2), sources[0] + "\nConverted to " + f.out.filePath("good1.avi"));
}

void TestRunStatus::stopEndsTheRunAfterTheCurrentFile() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QStringList sources = {f.addSource(QStringLiteral("one.mpg")),
                                 f.addSource(QStringLiteral("long.mpg"), "sleep 30000"),
                                 f.addSource(QStringLiteral("three.mpg")),
                                 f.addSource(QStringLiteral("four.mpg"))};
    const ActWhen stop(
        "the second file", [&] { return f.transcoded().size() == 2; },
        [&] {
            QVERIFY(part<RunStatusLine>(w, "RunStatusLine")->stopButton()->isVisible());
            QTest::mouseClick(part<RunStatusLine>(w, "RunStatusLine")->stopButton(),
                              Qt::LeftButton);
        });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QVERIFY(stop.acted());
    QVERIFY(clock.elapsed() < 15000);

    QCOMPARE(f.transcoded(), sources.mid(0, 2));
    // The rows the run never reached say so.
    const QString stopped = QString::number(static_cast<int>(Kind::Stopped));
    QCOMPARE(marksOf(*part<JobListArea>(w, "ListView1")),
             (QStringList{QString::number(static_cast<int>(Kind::Converted)),
                          QString::number(static_cast<int>(Kind::Cancelled)), stopped, stopped}));
    for (int row : {2, 3})
        QCOMPARE(toolTipOf(*part<JobListArea>(w, "ListView1"), row),
                 sources[row] + "\nNot converted: the run was stopped");
    // Stopped, not lost: the cancelled file keeps its partial result, as with "Cancel",
    // under a name that says so.
    QCOMPARE(f.output(QStringLiteral("long.partial.avi")), QByteArray("partial\n"));
    QVERIFY(!QFileInfo::exists(f.out.filePath(QStringLiteral("long.avi"))));
    expectSummary(part<RunStatusLine>(w, "RunStatusLine")->text(),
                  QStringLiteral("4 files: 1 converted, 0 failed, 1 cancelled, 2 not started"));
    QVERIFY(part<RunStatusLine>(w, "RunStatusLine")->stopButton()->isHidden());
    QCOMPARE(f.messages(),
             QStringList{QStringLiteral("Done.\n\nThis file was not converted:\nlong.mpg: "
                                        "cancelled; the partial result was kept as "
                                        "long.partial.avi")});
    QCOMPARE(CaptionOf(part<QPushButton>(w, "PushButton5")), QStringLiteral("Start Converting"));
}

// Closing the window cancels the file as "Cancel" does: what was written is kept under a
// name that says it is partial, never under the result's own name.
void TestRunStatus::closingDuringARunKeepsOnlyThePartialFile() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QString kept = f.out.filePath(QStringLiteral("long.avi"));
    f.addSource(QStringLiteral("long.mpg"), "sleep 30000");
    f.addSource(QStringLiteral("two.mpg"));
    const ActWhen closeWindow(
        "the first file", [&] { return !f.transcoded().isEmpty(); },
        [&] {
            QVERIFY(QFile::exists(kept));
            w.close();
        });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QVERIFY(closeWindow.acted());
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(!QFile::exists(kept));
    QCOMPARE(QDir(f.out.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("long.partial.avi")});
    QCOMPARE(f.output(QStringLiteral("long.partial.avi")), QByteArray("partial\n"));
    f.h.window.reset();
}

// With "Skip files whose result already exists" a rerun converts only what is missing; the
// box starts off and is remembered.
void TestRunStatus::skipExistingLeavesFinishedFilesAlone() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& first = f.start();
    QVERIFY(!part<QCheckBox>(first, "SkipExisting")->isChecked());
    QCOMPARE(part<QCheckBox>(first, "SkipExisting")->accessibleName(),
             QStringLiteral("Skip files whose result already exists"));
    const QString one = f.addSource(QStringLiteral("one.mpg"));
    QTest::mouseClick(part<QPushButton>(first, "PushButton5"), Qt::LeftButton);
    QCOMPARE(f.transcoded(), QStringList{one});
    part<QCheckBox>(first, "SkipExisting")->click();

    Form1& w = f.h.restart();
    QVERIFY(f.placeFake()); // the first run removed its transcoder at its end
    QVERIFY(part<QCheckBox>(w, "SkipExisting")->isChecked());
    part<QRadioButton>(w, "Option3")->setChecked(true);
    part<QLineEdit>(w, "Text2")->setText(f.out.path());
    part<JobListArea>(w, "ListView1")->clearRows();
    part<JobListArea>(w, "ListView1")->append(one);
    const QString two = f.addSource(QStringLiteral("two.mpg"));
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    QCOMPARE(f.transcoded(), QStringList({one, two}));
    QCOMPARE(QDir(f.out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"one.avi", "two.avi"}));
    QCOMPARE(marksOf(*part<JobListArea>(w, "ListView1")),
             (QStringList{QString::number(static_cast<int>(Kind::Skipped)),
                          QString::number(static_cast<int>(Kind::Converted))}));
    QCOMPARE(toolTipOf(*part<JobListArea>(w, "ListView1"), 0),
             one + "\nSkipped: the result " + f.out.filePath("one.avi") + " exists");
    expectSummary(part<RunStatusLine>(w, "RunStatusLine")->text(),
                  QStringLiteral("2 files: 1 converted, 0 failed, 0 cancelled, 1 skipped"));
    QCOMPARE(f.messages().last(), QStringLiteral("Done."));
}

QTEST_MAIN(TestRunStatus)
#include "tst_runstatus.moc"
