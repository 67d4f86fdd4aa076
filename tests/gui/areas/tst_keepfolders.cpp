// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunFixture.h"

#include "gui/areas/OutputFolderArea.h"
#include "support/WindowPart.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QTest>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::RunFixture;

// "Keep the folders' structure" in the window: remembered, usable with a fixed output
// folder only, and a tree added by "Add All", a drop or a start's hand-over comes out as
// the same tree, while a file added on its own goes to the output folder itself.
class TestKeepFolders : public QObject {
    Q_OBJECT
private slots:
    void rememberedAndOnlyForTheChosenFolder();
    void treeOfThreeLevelsIsKept();
};

void TestKeepFolders::rememberedAndOnlyForTheChosenFolder() {
    test::WindowHarness h;
    Form1& first = h.start();
    QCheckBox* keep = part<QCheckBox>(first, "KeepFolders");
    QVERIFY(!keep->isChecked());
    QVERIFY(keep->isEnabled());
    QCOMPARE(keep->accessibleName(), QStringLiteral("Keep the folders' structure"));
    keep->click();
    QCOMPARE(h.onDisk(QStringLiteral("KeepFolders")), std::optional(QStringLiteral("True")));

    Form1& w = h.restart();
    QVERIFY(part<QCheckBox>(w, "KeepFolders")->isChecked());
    // Beside its source a result is in its folder already: the box has nothing to do.
    part<QRadioButton>(w, "Option4")->click();
    QVERIFY(!part<QCheckBox>(w, "KeepFolders")->isEnabled());
    QVERIFY(part<QCheckBox>(w, "KeepFolders")->isChecked());
    part<QRadioButton>(w, "Option3")->click();
    QVERIFY(part<QCheckBox>(w, "KeepFolders")->isEnabled());
}

void TestKeepFolders::treeOfThreeLevelsIsKept() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    JobListArea& list = *part<JobListArea>(w, "ListView1");
    part<QCheckBox>(w, "KeepFolders")->setChecked(true);

    // The same name at every level, and two folders of one name on different branches.
    const QString trip = f.media.filePath(QStringLiteral("trip"));
    for (const char* name : {"trip/intro.mpg", "trip/day10/intro.mpg", "trip/day2/intro.mpg",
                             "trip/day2/cam/intro.mpg", "trip/day10/cam/intro.mpg",
                             "trip/day2/cam/raw/intro.mpg", "other/day2/intro.mpg"})
        QVERIFY(test::WriteFakeSource(f.media.filePath(QString::fromLatin1(name))));
    const QString single = f.media.filePath(QStringLiteral("single/intro.mpg"));
    QVERIFY(test::WriteFakeSource(single));

    // "Add All" over the tree, one file from the file dialog, and a folder as a later
    // start hands it over (as a drop does).
    f.h.dialogs.inputAnswers.enqueue(QStringLiteral("mpg"));
    f.h.dialogs.pickFolderAnswers.enqueue(trip);
    QTest::mouseClick(part<QPushButton>(w, "PushButton4"), Qt::LeftButton);
    f.h.dialogs.openFilesAnswers.enqueue({single});
    QTest::mouseClick(part<QPushButton>(w, "PushButton1"), Qt::LeftButton);
    w.addPaths({f.media.filePath(QStringLiteral("other"))});

    // Natural order, each folder's own files before its sub-folders'.
    const QStringList rows = {trip + "/intro.mpg",
                              trip + "/day2/intro.mpg",
                              trip + "/day10/intro.mpg",
                              trip + "/day2/cam/intro.mpg",
                              trip + "/day10/cam/intro.mpg",
                              trip + "/day2/cam/raw/intro.mpg",
                              single,
                              f.media.filePath(QStringLiteral("other/day2/intro.mpg"))};
    QCOMPARE(list.rows(), rows);
    QCOMPARE(list.rowBase(0), trip);
    QCOMPARE(list.rowBase(6), QString());
    QCOMPARE(list.rowBase(7), f.media.filePath(QStringLiteral("other")));

    // The base travels with its row when rows are moved.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.topLevelItem(6)).center());
    QTest::mouseMove(list.viewport(), list.visualItemRect(list.topLevelItem(7)).center());
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {},
                        list.visualItemRect(list.topLevelItem(7)).center());
    QCOMPARE(list.rowText(7), single);
    QCOMPARE(list.rowBase(7), QString());
    QCOMPARE(list.rowBase(6), f.media.filePath(QStringLiteral("other")));

    // What a source holds is read off the window's thread and joins its tooltip.
    const QString path = list.rowText(3);
    QCOMPARE(list.rowToolTip(3), path);
    QTRY_COMPARE(list.rowToolTip(3),
                 path +
                     QStringLiteral("\nLength: 0:00\nPicture: 64x48, mpeg4, 25 a second\n"
                                    "Sound: pcm_s16le mono 8 kHz\n"
                                    "Size on disk: ") +
                     QLocale().formattedDataSize(QFileInfo(path).size()));

    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QCOMPARE(f.messages().last(), QStringLiteral("Done."));

    QStringList everything;
    QDirIterator walk(f.out.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        everything << walk.next().mid(f.out.path().size() + 1);
    everything.sort();
    // "other" was added as a folder: its day2 is the output's day2. The single file was
    // added on its own, into the output folder, where intro.avi is taken.
    QCOMPARE(everything, (QStringList{"day10", "day10/cam", "day10/cam/intro.avi",
                                      "day10/intro.avi", "day2", "day2/cam", "day2/cam/intro.avi",
                                      "day2/cam/raw", "day2/cam/raw/intro.avi", "day2/intro.avi",
                                      "day2/intro0.avi", "intro.avi", "intro0.avi"}));
    QCOMPARE(f.output(QStringLiteral("day2/cam/raw/intro.avi")), test::TinyClipBytes());
    for (int row = 0; row < list.rowCount(); ++row)
        QCOMPARE(list.rowMark(row), std::optional(FileOutcome::Kind::Converted));
}

QTEST_MAIN(TestKeepFolders)
#include "tst_keepfolders.moc"
