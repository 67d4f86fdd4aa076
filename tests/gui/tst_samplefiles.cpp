// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SampleList.h"
#include "core/ErrorTrap.h"
#include "gui/SampleFiles.h"
#include "gui/WindowHarness.h"
#include "gui/areas/JobListArea.h"

#include <QPushButton>
#include <QSet>

using namespace clipvane;
using clipvane::test::WindowHarness;

namespace {

const QStringList kSampleNames{QStringLiteral("Test Pattern.avi"),
                               QStringLiteral("Colour Bars.mp4"),
                               QStringLiteral("Ünïcode – clip.mpg")};

QString samplesFolder(const WindowHarness& h) {
    return SampleFolder(h.programFolder());
}

// Puts the sample files into the harness's program folder; their full paths.
QStringList makeSamples(const WindowHarness& h) {
    QDir().mkpath(samplesFolder(h));
    QStringList paths;
    for (const QString& name : kSampleNames) {
        const QString path = samplesFolder(h) + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(path));
        paths.append(path);
    }
    return paths;
}

QSet<QString> asSet(const QStringList& list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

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
    void withoutAStoredListOnlyTheQuestionIsAsked();
};

void TestSampleFiles::firstStartRemembersTheSamples() {
    WindowHarness h;
    const QStringList samples = makeSamples(h);
    h.start();

    const QString stored = h.settings->read(QStringLiteral("Snapshot"), QString());
    QVERIFY(!stored.isEmpty());
    QVERIFY2(!stored.contains(QStringLiteral("Samples")), "the list is stored scrambled");
    const QStringList paths = storedList(h).split(QLatin1Char('|'));
    QCOMPARE(paths.size(), 3);
    QCOMPARE(asSet(paths), asSet(samples));
    QVERIFY(h.reports().isEmpty());

    // Once stored, a later start keeps it even though the folder changed.
    QFile::remove(samples[0]);
    h.restart();
    QCOMPARE(asSet(storedList(h).split(QLatin1Char('|'))), asSet(samples));
}

void TestSampleFiles::aMissingSampleFolderIsTriedAgainNextStart() {
    WindowHarness h;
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
    w.ListView1->append(samples[1]);
    QFile::remove(samples[2]); // vanished since start-up: skipped

    QTest::mouseClick(w.PushButton6, Qt::LeftButton);
    QTest::mouseClick(w.PushButton6, Qt::LeftButton);

    const QStringList rows = w.ListView1->rows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(asSet(rows), asSet({samples[0], samples[1]}));
    const auto asked = h.dialogs.callsOf(QStringLiteral("question"));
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
    h.dialogs.questionAnswers.enqueue(yes);
    QTest::mouseClick(w.PushButton6, Qt::LeftButton);

    QCOMPARE(w.ListView1->rowCount(), 3);
    const auto opened = h.dialogs.callsOf(QStringLiteral("openFolder"));
    QCOMPARE(opened.size(), yes ? 1 : 0);
    if (yes)
        QCOMPARE(opened[0].text, samplesFolder(h));

    // A look at the window with the samples listed, when asked for.
    const QString target = qEnvironmentVariable("CLIPVANE_GRAB_DIR");
    if (yes && !target.isEmpty())
        QVERIFY(w.grab().save(target + QStringLiteral("/window-samples-added.png")));
}

void TestSampleFiles::withoutAStoredListOnlyTheQuestionIsAsked() {
    WindowHarness h;
    makeSamples(h);
    // A start that stores nothing: the button reads the "False" default.
    Form1& w = h.start([](Form1& window) { window.BuildSampleList = [] {}; });
    QTest::mouseClick(w.PushButton6, Qt::LeftButton);

    QCOMPARE(w.ListView1->rowCount(), 0);
    QCOMPARE(h.dialogs.callsOf(QStringLiteral("question")).size(), 1);
    QVERIFY(h.reports().isEmpty());
}

QTEST_MAIN(TestSampleFiles)
#include "tst_samplefiles.moc"
