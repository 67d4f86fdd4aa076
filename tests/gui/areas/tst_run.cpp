// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunFixture.h"

#include "engine/Avc.h"
#include "engine/TranscoderFolder.h"
#include "gui/Caption.h"
#include "gui/Form1.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/OutputFolderArea.h"
#include "gui/areas/RunArea.h"
#include "support/ActWhen.h"
#include "support/WindowPart.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <unistd.h>

using namespace clipvane;
using clipvane::test::ActWhen;
using clipvane::test::part;
using clipvane::test::RunFixture;

// The batch run on the real window, with a stand-in transcoder whose pace each source
// sets: what the window shows during and after a run, cancelling, failures in the end
// message, refusals, list edits and closing during a run.
class TestRun : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls these slots in the order they are declared. Each one builds a RunFixture of
    // its own, so no list, folder or window carries over from one to the next.
    void oneRowShowsProgressThenTheIdleLook();
    void eachRowStartsWithItsShareOfTheFiles();
    void cancelEndsTheCurrentFileOnly();
    void failedFilesAreListedAndTheirOutputRemoved();
    void theProfileIsReadAnewForEachFile();
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
    // row.
    void refusalsLeaveTheButtonReady_data();
    void refusalsLeaveTheButtonReady();
    void listEditsAndASecondRunAreRefusedDuringARun();
    void rowsVanishingUnderTheRunAreNotRead();
    void closingDuringARunEndsAfterTheCurrentFile();
    void anUnwritableTranscoderFolderStopsTheRun();
    void theSharedTranscoderGoingDoesNotStopARun();
};

namespace {

// What the window looked like at one moment of a run.
struct Look {
    QString caption;
    // True while the window itself shows the wait cursor.
    bool busy = false;
    int value = 0;
    // The bar's format string, which carries the status wording, not a percentage.
    QString text;
};

// Widgets are found by object name, so renaming one in the window breaks these lookups.
Look lookOf(const Form1& w) {
    return {CaptionOf(part<QPushButton>(w, "PushButton5")), w.cursor().shape() == Qt::WaitCursor,
            part<QProgressBar>(w, "ProgressBar1")->value(),
            part<QProgressBar>(w, "ProgressBar1")->format()};
}

// The process id of the stand-in transcoder converting source, or 0.
qint64 FindTranscoderPid(const QString& source) {
    // The listing also holds folders that are no process; most have no cmdline to open, and their
    // names convert to 0 below.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        // A process may end between the listing and this open, so a failure only means moving on
        // to the next one.
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // The kernel separates the arguments with zero bytes. Splitting there makes the source
        // match as one whole argument, so a path that merely begins with it does not count.
        const QList<QByteArray> arguments = cmdline.readAll().split('\0');
        if (pid.toLongLong() != ::getpid() && arguments.contains(QFile::encodeName(source)))
            return pid.toLongLong();
    }
    return 0;
}

// A failed check here marks the running test as failed but returns only from this helper; the
// caller goes on with its next line.
void expectIdle(const Form1& w) {
    const Look look = lookOf(w);
    QCOMPARE(look.caption, QStringLiteral("Start Converting"));
    QCOMPARE(part<QPushButton>(w, "PushButton5")->accessibleName(),
             QStringLiteral("Start Converting"));
    QVERIFY(!look.busy);
    QCOMPARE(look.value, 0);
    QCOMPARE(look.text, QStringLiteral("Progress Bar"));
    // A stopped timer and phase 0 together show that the button animation was ended and reset, not
    // just halted at some frame.
    QVERIFY(!part<QTimer>(w, "Timer1")->isActive());
    QCOMPARE(part<RunArea>(w, "RunArea")->animationPhase(), 0);
}

// Records what the progress bar paints while a row starts ("Processing: ...").
class PaintRecorder : public QObject {
public:
    // The bar must outlive the recorder. Tests declare the recorder after the fixture, so it is
    // destroyed first, and Qt then drops the filter by itself.
    explicit PaintRecorder(QProgressBar* bar)
        : m_bar(bar) {
        bar->installEventFilter(this);
    }
    // Value and format in the order painted, with immediate repeats folded into one entry.
    QList<std::pair<int, QString>> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The filter runs before the bar handles the event, so value and format are the ones about
        // to be drawn. A state that is set and replaced without a paint is never recorded, which
        // is the point of watching paints rather than setters.
        if (event->type() == QEvent::Paint &&
            m_bar->format().startsWith(QStringLiteral("Processing: "))) {
            const std::pair<int, QString> now{m_bar->value(), m_bar->format()};
            // The same state may be painted several times, for instance after an expose; only a
            // change makes a new entry.
            if (seen.isEmpty() || seen.last() != now)
                seen.append(now);
        }
        // Returning false passes the event on, so the bar still paints.
        return false;
    }

private:
    QProgressBar* m_bar;
};

} // namespace

// The source is held open so that the look during the run can be sampled from inside the
// converter's own signal, then released so the run can end.
void TestRun::oneRowShowsProgressThenTheIdleLook() {
    RunFixture f;
    QVERIFY(f.placeFake());
    QFile placed(TranscoderPath());
    QVERIFY(placed.open(QIODevice::ReadOnly));
    // Kept to prove later that the run did not overwrite a transcoder that was already there.
    const QByteArray fakeBytes = placed.readAll();
    placed.close();

    Form1& w = f.start();
    expectIdle(w);
    // With "hold" the conversion goes on until release() is called for this source, so the number
    // of ticks before the sample does not depend on the machine's speed.
    const QString source = f.addSource(QStringLiteral("clip.mpg"), "hold");

    QList<int> ticks;
    QStringList tickTexts;
    Look during;
    QByteArray transcoderDuring;
    // The look during the run is taken at the third tick; then the transcoder may finish.
    connect(part<Avc>(w, "AVC1"), &Avc::Converting, &w, [&] {
        // Recorded before the early return, so ticks after the third are kept as well.
        ticks.append(part<QProgressBar>(w, "ProgressBar1")->value());
        tickTexts.append(part<QProgressBar>(w, "ProgressBar1")->format());
        // Only the third tick samples and releases; a check for three or more would sample again
        // on later ticks.
        if (ticks.size() != 3)
            return;
        during = lookOf(w);
        QFile file(TranscoderPath());
        if (file.open(QIODevice::ReadOnly))
            transcoderDuring = file.readAll();
        QVERIFY(f.release(source));
    });
    // The click returns only when the whole run is over, since the run happens inside the button's
    // handler. That is why the checks follow directly, and why anything done during a run has to
    // be set up before the click.
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    QCOMPARE(during.caption, QStringLiteral("Cancel"));
    QVERIFY(during.busy);
    QVERIFY(during.text.startsWith(QStringLiteral("Please wait... ")));
    // The present transcoder is used as it stands, and removed at the end.
    QCOMPARE(transcoderDuring, fakeBytes);
    QCOMPARE(f.transcoded(), QStringList{source});
    QVERIFY(!QFile::exists(TranscoderPath()));

    // More than three ticks are fine: the converter may tick again between the release and the end
    // of the file.
    QVERIFY2(ticks.size() >= 3, qPrintable(QString::number(ticks.size())));
    // The bar goes round in four steps: ticks 0 to 4 give 25, 50, 75, 100 and 25 again.
    for (int i = 0; i < ticks.size(); ++i)
        QCOMPARE(ticks[i], (i % 4 + 1) * 25);
    // The counter need not start at zero for this run, so the first number is worked back from the
    // last. With a count of 7 after 3 ticks, the ticks were 5, 6 and 7, and 7 - 3 + 1 gives 5.
    QCOMPARE(tickTexts.first(),
             QStringLiteral("Please wait... %1").arg(Avc::tickCount() - ticks.size() + 1));

    expectIdle(w);
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(f.h.reports().first().title, QStringLiteral("Clipvane"));
    QCOMPARE(f.output(QStringLiteral("clip.avi")), test::TinyClipBytes());
}

// The value shown as a row starts is its position over the number of rows: the second of four
// gives 2 / 4, or 50.
void TestRun::eachRowStartsWithItsShareOfTheFiles() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    for (const char* name : {"a.mpg", "b.mpg", "c.mpg", "d.mpg"})
        f.addSource(QString::fromLatin1(name));
    // Has to exist before the click, as the click does not return until the run is over.
    PaintRecorder painted(part<QProgressBar>(w, "ProgressBar1"));
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    const QList<std::pair<int, QString>> expected = {
        {25, QStringLiteral("Processing: a.mpg")},
        {50, QStringLiteral("Processing: b.mpg")},
        {75, QStringLiteral("Processing: c.mpg")},
        {100, QStringLiteral("Processing: d.mpg")},
    };
    // The full comparison also fails if a row's start is never painted, is painted out of order or
    // has an extra state in between.
    QCOMPARE(painted.seen, expected);
    QCOMPARE(f.transcoded().size(), 4);
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
    expectIdle(w);
}

// Cancelling ends one conversion, not the batch: the rows after it are still converted.
void TestRun::cancelEndsTheCurrentFileOnly() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QStringList sources = {f.addSource(QStringLiteral("long.mpg"), "sleep 30000"),
                                 f.addSource(QStringLiteral("two.mpg")),
                                 f.addSource(QStringLiteral("three.mpg"))};
    // The condition is watched while the click below is still inside the run. The wait for the
    // double-click interval makes the second click count as a click of its own, not as half of a
    // double click.
    const ActWhen cancel(
        "the first file and the double-click interval",
        [&] { return !f.transcoded().isEmpty() && f.doubleClickIntervalPassed(); },
        [&] { QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton); });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    // Without this, a condition that was never met would show up only as confusing differences
    // further down.
    QVERIFY(cancel.acted());
    // Waiting for the long source to finish by itself would go over this limit, so staying under
    // it shows that the cancel cut the file short.
    QVERIFY(clock.elapsed() < 15000);

    QCOMPARE(f.transcoded(), sources);
    // The cancelled file stays as far as it got, under a name that says so, and its
    // result's name is left free; the others are complete.
    QCOMPARE(f.output(QStringLiteral("long.partial.avi")), QByteArray("partial\n"));
    QVERIFY(!QFileInfo::exists(f.out.filePath(QStringLiteral("long.avi"))));
    QCOMPARE(f.output(QStringLiteral("two.avi")), test::TinyClipBytes());
    QCOMPARE(f.output(QStringLiteral("three.avi")), test::TinyClipBytes());
    QCOMPARE(f.messages(),
             QStringList{QStringLiteral("Done.\n\nThis file was not converted:\nlong.mpg: "
                                        "cancelled; the partial result was kept as "
                                        "long.partial.avi")});
    expectIdle(w);
}

// A failure does not stop the batch. Unlike a cancelled file, whose partial result is kept, a
// failed one leaves no output.
void TestRun::failedFilesAreListedAndTheirOutputRemoved() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    f.addSource(QStringLiteral("good.mpg"));
    f.addSource(QStringLiteral("bad.mpg"), "fail Unknown encoder 'nothing'");
    f.addSource(QStringLiteral("worse.mpg"), "fail Invalid data found when processing input");
    f.addSource(QStringLiteral("fine.mpg"));
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    QCOMPARE(f.transcoded().size(), 4);
    // Failures are listed in row order under a heading that counts them; a single one gets the
    // singular wording seen in the cancel test.
    QCOMPARE(f.messages(),
             QStringList{QStringLiteral("Done.\n\n2 files were not converted:\n"
                                        "bad.mpg: Unknown encoder 'nothing'\n"
                                        "worse.mpg: Invalid data found when processing input")});
    QCOMPARE(f.h.reports().first().extra, QStringLiteral("warning"));
    QVERIFY(!QFile::exists(f.out.filePath(QStringLiteral("bad.avi"))));
    QVERIFY(!QFile::exists(f.out.filePath(QStringLiteral("worse.avi"))));
    QCOMPARE(f.output(QStringLiteral("good.avi")), test::TinyClipBytes());
    QCOMPARE(f.output(QStringLiteral("fine.avi")), test::TinyClipBytes());
    expectIdle(w);
}

// The profile is looked up as each file starts, so a change during the run applies from the next
// file on.
void TestRun::theProfileIsReadAnewForEachFile() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QString first = f.addSource(QStringLiteral("first.mpg"), "hold");
    f.addSource(QStringLiteral("second.mpg"));
    // Another profile is picked while the first file converts.
    const ActWhen pick(
        "the first file", [&] { return !f.transcoded().isEmpty(); },
        [&] {
            QVERIFY(part<FormatFrames>(w, "FormatFrames")
                        ->selectProfile(QStringLiteral("MP3 Sound (MP3)")));
            // Released only after the new profile is selected; the other way round, the second
            // file could start with the old one.
            QVERIFY(f.release(first));
        });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QVERIFY(pick.acted());
    // The extensions tell which profile was used. The listing is sorted by name, so the order is
    // fixed.
    QCOMPARE(QDir(f.out.path()).entryList(QDir::Files),
             QStringList({QStringLiteral("first.avi"), QStringLiteral("second.mp3")}));
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});

    // A profile box that names no profile converts nothing; the run goes on and says so.
    f.h.dialogs.calls.clear();
    // Index -1 leaves the box without a current text, hence the two spaces in the message where
    // the name would stand.
    part<QComboBox>(w, "Combo1")->setCurrentIndex(-1);
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    const QString unknown = QStringLiteral("Error:  is not defined. Email Author.");
    QCOMPARE(f.messages(), QStringList({unknown, unknown,
                                        QStringLiteral("Done.\n\n2 files were not converted:\n"
                                                       "first.mpg: the profile is not defined\n"
                                                       "second.mpg: the profile is not defined")}));
    // Still the two from the first run: an undefined profile starts no transcoder.
    QCOMPARE(f.transcoded().size(), 2);
    expectIdle(w);
}

void TestRun::refusalsLeaveTheButtonReady_data() {
    QTest::addColumn<bool>("withRow");
    // True picks output beside the sources, false the folder named in the box.
    QTest::addColumn<bool>("beside");
    QTest::addColumn<QString>("folder");
    // An empty message marks the case where the run is expected to go ahead.
    QTest::addColumn<QString>("message");

    const QString noFolder = QStringLiteral("Folder does not exist. Please select another folder.");
    // The folder box is empty here too, yet the message is about the list, so the list is checked
    // before the folder.
    QTest::newRow("empty list") << false << false << QString() << "No files added.";
    QTest::newRow("empty list, beside the sources")
        << false << true << QString() << "No files added.";
    QTest::newRow("folder missing") << true << false << "/no/such/folder" << noFolder;
    QTest::newRow("folder box empty") << true << false << "" << noFolder;
    // FILE is a marker that the test replaces with a real path, since the media folder exists only
    // once the fixture is built.
    QTest::newRow("folder box names a file") << true << false << "FILE" << noFolder;
    // The folder box is not consulted when the output goes beside the sources, so a wrong entry
    // there is no reason to refuse.
    QTest::newRow("beside the sources, folder box wrong")
        << true << true << "/no/such/folder" << QString();
}

void TestRun::refusalsLeaveTheButtonReady() {
    QFETCH(bool, withRow);
    QFETCH(bool, beside);
    QFETCH(QString, folder);
    QFETCH(QString, message);

    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    if (withRow)
        f.addSource(QStringLiteral("clip.mpg"));
    // This file exists by now, because the row using the marker also adds clip.mpg.
    if (folder == QLatin1String("FILE"))
        folder = f.media.filePath(QStringLiteral("clip.mpg"));
    part<QLineEdit>(w, "Text2")->setText(folder);
    (beside ? part<QRadioButton>(w, "Option4") : part<QRadioButton>(w, "Option3"))
        ->setChecked(true);
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    if (message.isEmpty()) {
        QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
        QCOMPARE(f.transcoded().size(), 1);
        QVERIFY(QFile::exists(f.media.filePath(QStringLiteral("clip.avi"))));
        // The rest checks a refusal and the recovery from it, which do not apply to a run that
        // went ahead.
        return;
    }
    QCOMPARE(f.messages(), QStringList{message});
    QCOMPARE(f.h.reports().first().title, QStringLiteral("Clipvane"));
    expectIdle(w);
    // Nothing else happened: no transcoder started, the placed one left alone.
    QVERIFY(f.transcoded().isEmpty());
    QVERIFY(QFile::exists(TranscoderPath()));

    // The next click starts a run once the cause is mended.
    if (!withRow)
        f.addSource(QStringLiteral("clip.mpg"));
    part<QLineEdit>(w, "Text2")->setText(f.out.path());
    f.h.dialogs.calls.clear();
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
    // One in all, so the refused click added nothing.
    QCOMPARE(f.transcoded().size(), 1);
}

// Removing and clearing are refused while a run is on, but adding is allowed. All the edits are
// tried inside one action while the first file converts.
void TestRun::listEditsAndASecondRunAreRefusedDuringARun() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QStringList sources = {f.addSource(QStringLiteral("long.mpg"), "sleep 30000"),
                                 f.addSource(QStringLiteral("short.mpg"))};
    // No list can have -1 rows, so this value shows that the edits were never reached.
    int rowsAfterEdits = -1;
    QString captionAfterSecondClick;
    QString late;
    const ActWhen edit(
        "the first file and the double-click interval",
        [&] { return !f.transcoded().isEmpty() && f.doubleClickIntervalPassed(); },
        [&] {
            // Removal works on the selected row, so one is made current first; otherwise the
            // refusal would prove nothing.
            part<JobListArea>(w, "ListView1")
                ->setCurrentItem(part<JobListArea>(w, "ListView1")->topLevelItem(0));
            part<JobListArea>(w, "ListView1")->removeSelectedRow();
            QTest::keyClick(part<JobListArea>(w, "ListView1"), Qt::Key_Delete);
            QTest::mouseClick(part<QPushButton>(w, "PushButton3"), Qt::LeftButton);
            // Read before the late row is added, so 2 means that none of the three removals got
            // through.
            rowsAfterEdits = part<JobListArea>(w, "ListView1")->rowCount();
            // A row added now joins the run, after the rows before it.
            late = f.addSource(QStringLiteral("late.mpg"));
            // The second click cancels the file being converted; it starts nothing.
            QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
            // The caption stays on "Cancel" because the run goes on with the next rows.
            captionAfterSecondClick = CaptionOf(part<QPushButton>(w, "PushButton5"));
        });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    QVERIFY(edit.acted());
    QCOMPARE(rowsAfterEdits, 2);
    QCOMPARE(captionAfterSecondClick, QStringLiteral("Cancel"));
    // The late row comes last, which shows that the run looks at the list again instead of working
    // from a copy made at the start.
    QCOMPARE(f.transcoded(), sources + QStringList{late});
    QCOMPARE(part<JobListArea>(w, "ListView1")->rowCount(), 3);
    QCOMPARE(f.messages(),
             QStringList{QStringLiteral("Done.\n\nThis file was not converted:\nlong.mpg: "
                                        "cancelled; the partial result was kept as "
                                        "long.partial.avi")});
    expectIdle(w);
    // Idle again, the list can be cleared.
    QTest::mouseClick(part<QPushButton>(w, "PushButton3"), Qt::LeftButton);
    QCOMPARE(part<JobListArea>(w, "ListView1")->rowCount(), 0);
}

void TestRun::rowsVanishingUnderTheRunAreNotRead() {
    // The list guards its own edits; this one goes around the guard, as a future edit
    // path might, and the run must still not read past the rows that are left.
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QString first = f.addSource(QStringLiteral("first.mpg"), "hold");
    for (int i = 0; i < 3; ++i)
        f.addSource(QStringLiteral("more%1.mpg").arg(i));
    const ActWhen clear(
        "the first file", [&] { return !f.transcoded().isEmpty(); },
        [&] {
            // Called on the widget directly, which skips the refusal that the button and the
            // Delete key run into.
            part<JobListArea>(w, "ListView1")->clear();
            QVERIFY(f.release(first));
        });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QVERIFY(clear.acted());

    // None of the three further rows was started, although they were in the list when the run
    // began.
    QCOMPARE(f.transcoded(), QStringList{first});
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
    expectIdle(w);
}

// Closing cancels the current file and also gives up the remaining rows, where the Cancel button
// would go on to the next one.
void TestRun::closingDuringARunEndsAfterTheCurrentFile() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QString first = f.addSource(QStringLiteral("long.mpg"), "sleep 30000");
    f.addSource(QStringLiteral("two.mpg"));
    f.addSource(QStringLiteral("three.mpg"));
    const ActWhen closeWindow(
        "the first file", [&] { return !f.transcoded().isEmpty(); }, [&] { w.close(); });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QVERIFY(closeWindow.acted());
    QVERIFY(clock.elapsed() < 15000);

    // The window goes once the run has unwound; nobody is left to read "Done.".
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(f.transcoded(), QStringList{first});
    QVERIFY(f.messages().isEmpty());
    QVERIFY(!QFile::exists(TranscoderPath()));
    // The converter object is gone as well, not merely idle.
    QCOMPARE(w.findChild<Avc*>(QStringLiteral("AVC1")), nullptr);
    QVERIFY(!w.runActive());
    // The reference w dangles from here on, so no check on the window may follow.
    f.h.window.reset(); // and the window goes away cleanly
}

void TestRun::anUnwritableTranscoderFolderStopsTheRun() {
    RunFixture f;
    Form1& w = f.start();
    f.addSource(QStringLiteral("clip.mpg"));
    // Permissions do not stop the administrator; a transcoder name that leads into a
    // folder that does not exist stops every user.
    const bool admin = ::geteuid() == 0;
    if (admin)
        QVERIFY(QFile::link(f.temp.filePath(QStringLiteral("gone/ffmpeg")), TranscoderPath()));
    else
        QVERIFY(
            QFile::setPermissions(f.temp.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    // Restored before any check, since a failed check returns at once and would leave a folder
    // that the fixture could not empty.
    QFile::setPermissions(f.temp.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (admin)
        QFile::remove(TranscoderPath());

    const QStringList messages = f.messages();
    QCOMPARE(messages.size(), 1);
    // The message has to name the folder, in quotes, so that the user knows where to look.
    QVERIFY2(messages.first().contains(QStringLiteral("\"%1\"").arg(TranscoderFolder())),
             qPrintable(messages.first()));
    QVERIFY(messages.first().endsWith(QStringLiteral("No file was converted.")));
    QCOMPARE(f.h.reports().first().title, QStringLiteral("Clipvane"));
    QVERIFY(!QFile::exists(TranscoderPath()));
    QVERIFY(!QFile::exists(f.out.filePath(QStringLiteral("clip.avi"))));
    expectIdle(w);
}

// Another window's run that ends removes the transcoder of the shared transcoder folder; a
// run converts with a copy of its own, in a folder of its own, so it goes on unharmed.
void TestRun::theSharedTranscoderGoingDoesNotStopARun() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QString first = f.addSource(QStringLiteral("one.mpg"), "hold");
    const QString second = f.addSource(QStringLiteral("two.mpg"));
    QString runningFrom;
    // Equality with the first source alone means that the second has not started yet, so it has to
    // start after the shared file is gone.
    const ActWhen removeShared(
        "the first file", [&] { return f.transcoded() == QStringList{first}; },
        [&] {
            // The transcoder that runs is not the shared file.
            QFile cmdline(QStringLiteral("/proc/%1/exe").arg(FindTranscoderPid(first)));
            // Linux keeps /proc/<pid>/exe as a link to the program being run. If no process was
            // found the id is 0, the link does not exist and the path stays empty, which the check
            // below rejects.
            runningFrom = QFileInfo(cmdline.fileName()).symLinkTarget();
            QVERIFY(QFile::remove(TranscoderPath()));
            QVERIFY(f.release(first));
        });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    QVERIFY(removeShared.acted());
    QCOMPARE(f.transcoded(), QStringList({first, second}));
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
    // The private copy lies in a folder below the shared one, so its path begins with the shared
    // folder but is not the shared file.
    QVERIFY2(!runningFrom.isEmpty() && runningFrom != TranscoderPath() &&
                 runningFrom.startsWith(TranscoderFolder() + u'/'),
             qPrintable(runningFrom));
    // The run's own folder went with it.
    QCOMPARE(QDir(TranscoderFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// The moc include below is needed because TestRun declares Q_OBJECT in a source file;
// PaintRecorder only overrides a virtual method and does without.
QTEST_MAIN(TestRun)
#include "tst_run.moc"
