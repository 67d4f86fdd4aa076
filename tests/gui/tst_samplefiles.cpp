// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SampleList.h"
#include "core/ErrorTrap.h"
#include "gui/SampleFiles.h"
#include "gui/WindowHarness.h"
#include "gui/areas/JobListArea.h"
#include "support/WindowPart.h"

#include <QPushButton>
#include <QSet>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::WindowHarness;

namespace {

// Runs the whole window in a WindowHarness to check how sample clips get into the stored
// "Snapshot" list and, through PushButton6, into the job list. Each test makes its own harness and
// puts the sample files in place before the start that is meant to find them. It then reads the
// outcome back from three places: the unscrambled setting, the rows of ListView1 and the dialog
// calls the harness recorded. Paths are compared as sets, so no test depends on the order in which
// the samples are found.
const QStringList kSampleNames{QStringLiteral("Test Pattern.avi"),
                               QStringLiteral("Colour Bars.mp4"),
                               QStringLiteral("Ünïcode – clip.mpg")};

QString samplesFolder(const WindowHarness& h) {
    return SampleFolder(h.programFolder());
}

// Puts the sample files into the harness's program folder; their full paths.
QStringList makeSamples(const WindowHarness& h) {
    // The folder has to exist first, because opening a file for writing creates the file but not
    // its parent folders.
    QDir().mkpath(samplesFolder(h));
    QStringList paths;
    for (const QString& name : kSampleNames) {
        const QString path = samplesFolder(h) + QLatin1Char('/') + name;
        QFile file(path);
        // Opening creates the file and nothing is written to it, so the samples are empty and the
        // tests rest on their paths alone. A failure ends the program through qFatal, since
        // QVERIFY returns without a value and cannot be used in a function that returns a list.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(path));
        paths.append(path);
    }
    return paths;
}

// Drops order and also duplicates, so a test that must notice a path listed twice has to check the
// size of the list as well.
QSet<QString> asSet(const QStringList& list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

// The setting holds the full paths joined by '|' and scrambled with SampleKey(); callers split the
// result themselves. A missing key is read as an empty string.
QString storedList(const WindowHarness& h) {
    return UnscrambleText(h.settings->read(QStringLiteral("Snapshot"), QString()), SampleKey());
}

} // namespace

// The sample clips beside the program: remembered at start-up, added by their button.
class TestSampleFiles : public QObject {
    Q_OBJECT
private slots:
    void firstStartRemembersTheSamples();
    void aMissingSampleFolderIsTriedAgainNextStart();
    void theButtonAddsEachSampleOnce();
    void yesOpensTheSampleFolder_data();
    void yesOpensTheSampleFolder();
    void aStaleListIsBuiltAnew_data();
    void aStaleListIsBuiltAnew();
    void noSampleAnywhereIsToldSo_data();
    void noSampleAnywhereIsToldSo();
};

void TestSampleFiles::firstStartRemembersTheSamples() {
    WindowHarness h;
    const QStringList samples = makeSamples(h);
    h.start();

    // Read raw, without storedList(), to show that the folder name "Samples" cannot be seen in the
    // stored text.
    const QString stored = h.settings->read(QStringLiteral("Snapshot"), QString());
    QVERIFY(!stored.isEmpty());
    QVERIFY2(!stored.contains(QStringLiteral("Samples")), "the list is stored scrambled");
    const QStringList paths = storedList(h).split(QLatin1Char('|'));
    // Counted before the set comparison, which would hide a path stored twice.
    QCOMPARE(paths.size(), 3);
    QCOMPARE(asSet(paths), asSet(samples));
    QVERIFY(h.reports().isEmpty());

    // Once stored, a later start keeps it even though the folder changed.
    QFile::remove(samples[0]);
    h.restart();
    // The expected set still holds the deleted samples[0], which shows that the second start did
    // not build the list again.
    QCOMPARE(asSet(storedList(h).split(QLatin1Char('|'))), asSet(samples));
}

void TestSampleFiles::aMissingSampleFolderIsTriedAgainNextStart() {
    WindowHarness h;
    // With no sample folder the first start leaves an empty value behind, and the next start must
    // treat that as no list yet.
    h.start().close();
    QCOMPARE(h.onDisk(QStringLiteral("Snapshot")), QString());

    const QStringList samples = makeSamples(h);
    h.restart();
    QCOMPARE(asSet(storedList(h).split(QLatin1Char('|'))), asSet(samples));
}

void TestSampleFiles::theButtonAddsEachSampleOnce() {
    WindowHarness h;
    const QStringList samples = makeSamples(h);
    Form1& w = h.start();
    // One sample is already a row before the first click, so the button has to skip it: of three
    // samples, samples[1] is a duplicate and samples[2] is gone, which leaves only samples[0] to
    // add.
    part<JobListArea>(w, "ListView1")->append(samples[1]);
    QFile::remove(samples[2]); // vanished since start-up: skipped

    QTest::mouseClick(part<QPushButton>(w, "PushButton6"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(w, "PushButton6"), Qt::LeftButton);

    const QStringList rows = part<JobListArea>(w, "ListView1")->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(asSet(rows), asSet({samples[0], samples[1]}));
    const auto asked = h.dialogs.callsOf(QStringLiteral("question"));
    // The question comes after each click, even the second one, which finds nothing new to add.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].title, QStringLiteral("Clipvane"));
    QCOMPARE(asked[0].text,
             QStringLiteral("Would you like this software to open the folder where these sample "
                            "files are stored (so that you can view them before working with "
                            "them)?"));
    QVERIFY(h.reports().isEmpty());
}

void TestSampleFiles::yesOpensTheSampleFolder_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestSampleFiles::yesOpensTheSampleFolder() {
    QFETCH(bool, yes);
    WindowHarness h;
    makeSamples(h);
    Form1& w = h.start();
    // Queued before the click, because the question is asked and answered while the click is being
    // handled.
    h.dialogs.questionAnswers.enqueue(yes);
    QTest::mouseClick(part<QPushButton>(w, "PushButton6"), Qt::LeftButton);

    // Holds for both answers: the answer decides only whether the folder is opened, not whether
    // the samples are added.
    QCOMPARE(part<JobListArea>(w, "ListView1")->rowCount(), 3);
    const auto opened = h.dialogs.callsOf(QStringLiteral("openFolder"));
    QCOMPARE(opened.size(), yes ? 1 : 0);
    if (yes)
        QCOMPARE(opened[0].text, samplesFolder(h));

    // A look at the window with the samples listed, when asked for.
    const QString target = qEnvironmentVariable("CLIPVANE_GRAB_DIR");
    if (yes && !target.isEmpty())
        QVERIFY(w.grab().save(target + QStringLiteral("/window-samples-added.png")));
}

// A list that names no folder that is still there (never built, or built before the
// program was moved) is built anew from the samples beside the program now.
void TestSampleFiles::aStaleListIsBuiltAnew_data() {
    QTest::addColumn<QString>("stored"); // empty: the key is missing
    // An empty value makes the test skip the preset, so the key is really absent and not stored as
    // an empty text.
    QTest::newRow("no stored list") << QString();
    QTest::newRow("list of a moved program")
        << "/opt/old place/Samples/Test Pattern.avi|/opt/old place/Samples/Colour Bars.mp4";
}

void TestSampleFiles::aStaleListIsBuiltAnew() {
    QFETCH(QString, stored);

    WindowHarness h;
    const QStringList samples = makeSamples(h);
    if (!stored.isEmpty())
        h.preset(QStringLiteral("Snapshot"), ScrambleText(stored, SampleKey()));
    // A start that builds nothing, so that the button meets the stale list.
    Form1& w = h.start([](Form1& window) { window.BuildSampleList = [] {}; });
    QTest::mouseClick(part<QPushButton>(w, "PushButton6"), Qt::LeftButton);

    QCOMPARE(asSet(part<JobListArea>(w, "ListView1")->rows()), asSet(samples));
    // The button must also store the new list, not just fill the rows; the start was kept from
    // doing so.
    QCOMPARE(asSet(storedList(h).split(QLatin1Char('|'))), asSet(samples));
    QCOMPARE(h.dialogs.callsOf(QStringLiteral("question")).size(), 1);
    QVERIFY(h.reports().isEmpty());
}

// With no sample to be found the button says so, instead of offering to open a folder
// that holds none.
void TestSampleFiles::noSampleAnywhereIsToldSo_data() {
    QTest::addColumn<bool>("emptyFolder");
    // The two rows differ in whether the folder exists; both must end in the same message.
    QTest::newRow("no sample folder") << false;
    QTest::newRow("empty sample folder") << true;
}

void TestSampleFiles::noSampleAnywhereIsToldSo() {
    QFETCH(bool, emptyFolder);

    WindowHarness h;
    if (emptyFolder)
        QVERIFY(QDir().mkpath(samplesFolder(h)));
    Form1& w = h.start();
    QTest::mouseClick(part<QPushButton>(w, "PushButton6"), Qt::LeftButton);

    QCOMPARE(part<JobListArea>(w, "ListView1")->rowCount(), 0);
    QVERIFY(h.dialogs.callsOf(QStringLiteral("question")).isEmpty());
    QVERIFY(h.dialogs.callsOf(QStringLiteral("openFolder")).isEmpty());
    const QList<test::ScriptedDialogs::Call> told = h.reports();
    // Exactly one report, whose text names what was looked for from the program folder and whose
    // extra value is "information".
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().text, NoSamplesMessage(h.programFolder()));
    QVERIFY(told.first().text.startsWith(QStringLiteral("No sample files were found.")));
    QCOMPARE(told.first().extra, QStringLiteral("information"));
}

// The tests build real widgets, so they need the application object this macro creates.
QTEST_MAIN(TestSampleFiles)
#include "tst_samplefiles.moc"
