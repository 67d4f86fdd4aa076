// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunFixture.h"

#include "engine/TranscoderFolder.h"
#include "gui/Caption.h"
#include "gui/Form1.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/OutputFolderArea.h"
#include "support/ActWhen.h"
#include "support/RecordedArguments.h"
#include "support/ScopedEnv.h"
#include "support/WindowPart.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace clipvane;
using clipvane::test::ActWhen;
using clipvane::test::part;
using clipvane::test::RunFixture;

// What a new user met on the way through a run: the custom check boxes as restored,
// file names that look like a format in the progress bar, a double-click on the start
// button, and an output folder given as "~/..." or missing on a first start.
class TestRunEdges : public QObject {
    Q_OBJECT
private slots:
    void restoredCheckStatesReachTheTranscoder_data();
    void restoredCheckStatesReachTheTranscoder();
    void fileNamesShowLiterallyInTheBar();
    void aDoubleClickOnStartDoesNotCancel_data();
    void aDoubleClickOnStartDoesNotCancel();
    void theHomeFolderSignInTheOutputFolder();
    void aFirstStartWithoutADesktopConverts();
};

namespace {

// Records the bar's text, as QProgressBar::text() gives it, whenever it is painted.
class TextRecorder : public QObject {
public:
    explicit TextRecorder(QProgressBar* bar)
        : m_bar(bar) {
        bar->installEventFilter(this);
    }
    QStringList seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && (seen.isEmpty() || seen.last() != m_bar->text()))
            seen.append(m_bar->text());
        return false;
    }

private:
    QProgressBar* m_bar;
};

// True when the arguments hold the option directly followed by the value.
bool hasPair(const QStringList& arguments, const QString& option, const QString& value) {
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == option && arguments[i + 1] == value)
            return true;
    return false;
}

// Whether the picture filters begin with the deinterlacer, in whichever of its modes the
// source calls for.
bool deinterlaces(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("-vf"));
    if (at < 0 || at + 1 >= arguments.size())
        return false;
    const QString first = arguments[at + 1].section(QLatin1Char(','), 0, 0);
    return first == QLatin1String("yadif") || first.startsWith(QLatin1String("yadif="));
}

} // namespace

void TestRunEdges::restoredCheckStatesReachTheTranscoder_data() {
    QTest::addColumn<QString>("op9");  // SameQuality, Check1
    QTest::addColumn<QString>("op10"); // DeInterlace, Check2
    // 0 clear, 1 ticked, 2 grey: only a ticked box switches its setting on.
    for (const char* op9 : {"0", "1", "2"})
        for (const char* op10 : {"0", "1", "2"})
            QTest::addRow("SameQuality %s, DeInterlace %s", op9, op10) << op9 << op10;
}

void TestRunEdges::restoredCheckStatesReachTheTranscoder() {
    QFETCH(QString, op9);
    QFETCH(QString, op10);

    RunFixture f;
    f.h.preset(QStringLiteral("Op1"), QStringLiteral("Custom Format"));
    f.h.preset(QStringLiteral("Op9"), op9);
    f.h.preset(QStringLiteral("Op10"), op10);
    QVERIFY(f.placeFake("fake_record"));
    const QString record = f.temp.filePath(QStringLiteral("argv.json"));
    test::ScopedEnv recordVariable("CLIPVANE_FAKE_RECORD", QFile::encodeName(record));
    Form1& w = f.start();
    f.addSource(QStringLiteral("clip.mpg"));
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});

    const QString grabs = qEnvironmentVariable("CLIPVANE_GRAB_DIR");
    if (!grabs.isEmpty() && op9 == "2" && op10 == "1")
        QVERIFY(part<FormatFrames>(w, "FormatFrames")
                    ->frame4()
                    ->grab()
                    .save(grabs + "/custom-video-grey-samequality.png"));

    const QStringList arguments = test::RecordedArguments(record);
    QVERIFY(!arguments.isEmpty());
    QCOMPARE(hasPair(arguments, QStringLiteral("-q:v"), QStringLiteral("2")), op9 == "1");
    QCOMPARE(deinterlaces(arguments), op10 == "1");
    // The grey state itself is kept, and saved again as it was.
    QCOMPARE(part<FormatFrames>(w, "FormatFrames")->storedText(QStringLiteral("Check1")), op9);
    QCOMPARE(part<FormatFrames>(w, "FormatFrames")->storedText(QStringLiteral("Check2")), op10);
    w.close();
    QCOMPARE(f.h.onDisk(QStringLiteral("Op9")), op9);
    QCOMPARE(f.h.onDisk(QStringLiteral("Op10")), op10);
}

void TestRunEdges::fileNamesShowLiterallyInTheBar() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QStringList names = {QStringLiteral("100%p off %v.mpg"), QStringLiteral("%m.mpg"),
                               QStringLiteral("100%%.mpg"), QStringLiteral("50% done.mpg"),
                               QStringLiteral("%.mpg")};
    for (const QString& name : names)
        f.addSource(name);
    TextRecorder painted(part<QProgressBar>(w, "ProgressBar1"));
    // The first chance to look is while the first row is shown, before the first tick.
    const QString grabs = qEnvironmentVariable("CLIPVANE_GRAB_DIR");
    bool grabbed = grabs.isEmpty();
    QTimer::singleShot(0, &w, [&] {
        if (!grabbed &&
            part<QProgressBar>(w, "ProgressBar1")->text().startsWith("Processing: 100%p"))
            grabbed = w.grab().save(grabs + "/run-percent-in-file-name.png");
    });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QVERIFY(grabbed);

    QStringList expected;
    for (const QString& name : names)
        expected << QStringLiteral("Processing: ") + name;
    QStringList processing = painted.seen.filter(QStringLiteral("Processing: "));
    QCOMPARE(processing, expected);
    QCOMPARE(part<QProgressBar>(w, "ProgressBar1")->text(), QStringLiteral("Progress Bar"));
    QCOMPARE(f.transcoded().size(), names.size());
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
}

void TestRunEdges::aDoubleClickOnStartDoesNotCancel_data() {
    QTest::addColumn<bool>("late"); // the second click waits out the double-click interval
    QTest::addColumn<QString>("message");

    QTest::newRow("double-click: the file converts") << false << QStringLiteral("Done.");
    QTest::newRow("a click later cancels")
        << true
        << QStringLiteral("Done.\n\nThis file was not converted:\nlong.mpg: cancelled; the "
                          "partial result was kept as long.partial.avi");
}

// The second click comes while the run waits on its transcoder (the window's timer ticks
// for it), where a click on "Cancel" would end the file: at once, or once the transcoder
// has begun its output and the interval has passed. The transcoder finishes only when let
// go after that click.
void TestRunEdges::aDoubleClickOnStartDoesNotCancel() {
    QFETCH(bool, late);
    QFETCH(QString, message);

    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QString source = f.addSource(QStringLiteral("long.mpg"), "hold");
    QString captionAfterSecondClick;
    QElapsedTimer sinceFirstClick;
    qint64 secondClickAt = -1;
    const ActWhen secondClick(
        "the run's wait on its transcoder",
        [&] {
            return late ? !f.transcoded().isEmpty() && f.doubleClickIntervalPassed()
                        : part<QTimer>(w, "Timer1")->isActive();
        },
        [&] {
            QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
            secondClickAt = sinceFirstClick.elapsed();
            captionAfterSecondClick = CaptionOf(part<QPushButton>(w, "PushButton5"));
            if (!late)
                QVERIFY(f.release(source));
        });
    sinceFirstClick.start();
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    QVERIFY(secondClick.acted());
    // This clock started before the guard's and was read after the click, so the guard saw
    // no more time pass than this.
    if (!late && secondClickAt >= QApplication::doubleClickInterval())
        QSKIP(qPrintable(QStringLiteral("the run took %1 ms to start its transcoder; a second "
                                        "click that late is no double-click")
                             .arg(secondClickAt)));
    QCOMPARE(captionAfterSecondClick, QStringLiteral("Cancel"));
    QCOMPARE(f.transcoded(), QStringList{source});
    QCOMPARE(f.messages(), QStringList{message});
    if (message == QLatin1String("Done."))
        QCOMPARE(f.output(QStringLiteral("long.avi")), test::TinyClipBytes());
    else
        QCOMPARE(f.output(QStringLiteral("long.partial.avi")), QByteArray("partial\n"));
}

void TestRunEdges::theHomeFolderSignInTheOutputFolder() {
    RunFixture f;
    QVERIFY(f.placeFake());
    test::ScopedEnv home("HOME", QFile::encodeName(f.out.path()));
    QVERIFY(QDir(f.out.path()).mkpath(QStringLiteral("results")));
    Form1& w = f.start();
    part<QLineEdit>(w, "Text2")->setText(QStringLiteral("~/results"));
    f.addSource(QStringLiteral("clip.mpg"));
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(f.output(QStringLiteral("results/clip.avi")), test::TinyClipBytes());
    // The box keeps what was typed.
    QCOMPARE(part<QLineEdit>(w, "Text2")->text(), QStringLiteral("~/results"));
    QCOMPARE(f.h.onDisk(QStringLiteral("Text2")), QStringLiteral("~/results"));

    // A "~/" folder that does not exist is refused as any missing folder is.
    f.h.dialogs.calls.clear();
    part<QLineEdit>(w, "Text2")->setText(QStringLiteral("~/nowhere"));
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QCOMPARE(f.messages(),
             QStringList{QStringLiteral("Folder does not exist. Please select another folder.")});
}

void TestRunEdges::aFirstStartWithoutADesktopConverts() {
    RunFixture f;
    QVERIFY(f.placeFake());
    // A home with a videos folder and no desktop folder, and no settings yet.
    const QString home = QDir(f.out.path()).canonicalPath();
    test::ScopedEnv homeVariable("HOME", QFile::encodeName(home));
    test::ScopedEnv configVariable("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    QVERIFY(QDir(home).mkpath(QStringLiteral("Videos")));
    Form1& w = f.h.start();
    QCOMPARE(part<QLineEdit>(w, "Text2")->text(), home + QStringLiteral("/Videos/"));
    QVERIFY(part<QRadioButton>(w, "Option3")->isChecked());
    f.addSource(QStringLiteral("clip.mpg"));
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(f.output(QStringLiteral("Videos/clip.avi")), test::TinyClipBytes());
}

QTEST_MAIN(TestRunEdges)
#include "tst_runedges.moc"
