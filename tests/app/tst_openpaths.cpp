// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StartArguments.h"
#include "gui/WindowHarness.h"
#include "gui/areas/JobListArea.h"
#include "support/WindowPart.h"

#include <QUrl>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::WindowHarness;

namespace {

const QStringList kFiles = {
    "a.mp4", "-x.avi", "folder/b.avi", "folder/sub/c.mkv", "folder/~skipped.avi", "other/d.webm"};

} // namespace

// A command line's paths reach the job list as a drop of the same items does: files as
// they stand, folders with their whole tree, missing paths skipped.
class TestOpenPaths : public QObject {
    Q_OBJECT
private slots:
    void rowsOfACommandLine_data();
    void rowsOfACommandLine();
};

void TestOpenPaths::rowsOfACommandLine_data() {
    QTest::addColumn<QStringList>("arguments"); // "@" stands for the folder of the files
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("a file and a folder, as from the shell")
        << QStringList{"a.mp4", "folder/"} << 0
        << QStringList{"a.mp4", "folder/b.avi", "folder/sub/c.mkv"};
    QTest::newRow("order of the arguments kept")
        << QStringList{"other", "@/a.mp4", "folder/sub", "a.mp4"} << 0
        << QStringList{"other/d.webm", "a.mp4", "folder/sub/c.mkv", "a.mp4"};
    QTest::newRow("file URLs") << QStringList{"file://@/a.mp4", "file://@/folder/sub/"} << 0
                               << QStringList{"a.mp4", "folder/sub/c.mkv"};
    QTest::newRow("a non-file URL adds nothing")
        << QStringList{"http://example.org/a.mp4", "a.mp4"} << 0 << QStringList{"a.mp4"};
    QTest::newRow("a missing path is skipped")
        << QStringList{"missing.mp4", "a.mp4", "gone/"} << 0 << QStringList{"a.mp4"};
    QTest::newRow("-- before a name starting with a dash")
        << QStringList{"--", "-x.avi"} << 0 << QStringList{"-x.avi"};
    QTest::newRow("a name starting with a dash without --")
        << QStringList{"-x.avi"} << kUsageErrorStatus << QStringList{};
    QTest::newRow("an unknown option")
        << QStringList{"a.mp4", "--colour"} << kUsageErrorStatus << QStringList{};
}

void TestOpenPaths::rowsOfACommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, rows);

    WindowHarness h;
    const QString root = h.dir.filePath(QStringLiteral("videos"));
    for (const QString& name : kFiles) {
        const QString path = root + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    arguments.replaceInStrings(QStringLiteral("@"), root);
    arguments.prepend(QStringLiteral("clipvane"));
    for (QString& row : rows)
        row = root + QLatin1Char('/') + row;

    const StartArguments start = ParseStartArguments(arguments, root);
    QCOMPARE(start.mode == StartMode::UsageError ? kUsageErrorStatus : 0, status);
    Form1& w = h.start();
    if (start.mode == StartMode::Window)
        w.addPaths(start.paths);
    QCOMPARE(part<JobListArea>(w, "ListView1")->rows(), rows);

    // A look at the window after "clipvane a.mp4 folder/", when asked for.
    const QString target = qEnvironmentVariable("CLIPVANE_GRAB_DIR");
    if (!target.isEmpty() && QByteArray(QTest::currentDataTag()).startsWith("a file and"))
        QVERIFY(w.grab().save(target + QStringLiteral("/issue13-clipvane-a-mp4-folder.png")));
}

QTEST_MAIN(TestOpenPaths)
#include "tst_openpaths.moc"
