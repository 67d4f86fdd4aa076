// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunFixture.h"

#include "engine/TranscoderFolder.h"
#include "gui/Form1.h"
#include "support/WindowPart.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::RunFixture;

// The window's run and a command-line run into one folder at the same time.
class TestRunBeside : public QObject {
    Q_OBJECT
private slots:
    void windowAndCommandLineShareAFolder();
};

// Both start a file of the same name at the same moment (each stand-in waits until the
// other has started), then each converts one more while the other is done or still busy.
// Nothing is overwritten, every file gets a name of its own, and neither run loses its
// transcoder to the other.
void TestRunBeside::windowAndCommandLineShareAFolder() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    QVERIFY(QDir(f.media.path()).mkpath("window"));
    QVERIFY(QDir(f.media.path()).mkpath("script"));
    QVERIFY(QDir(f.media.path()).mkpath("script2"));
    f.addSource("window/clip.mp4", "meet 2");
    f.addSource("window/clip.mpg", "sleep 1500");

    const auto writeSource = [&](const QString& name, const QByteArray& order) {
        const QString path = f.media.filePath(name);
        test::WriteFakeSource(path, order);
        return path;
    };
    const QString scriptFirst = writeSource("script/clip.avi", "meet 2");
    const QString scriptSecond = writeSource("script2/clip.mov", "ok");

    QProcess script;
    script.setStandardInputFile(QProcess::nullDevice());
    script.start(QStringLiteral(CLIPVANE_PROGRAM),
                 {"--convert", "--profile", "AVI (MPEG4-XviD-Best Quality)", "--output-folder",
                  f.out.path(), "--transcoder", QStringLiteral(CLIPVANE_FAKES_DIR "/fake_pace"),
                  scriptFirst, scriptSecond});
    QVERIFY(script.waitForStarted());
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    // The script may have ended while the window's run was still going.
    QTRY_COMPARE_WITH_TIMEOUT(script.state(), QProcess::NotRunning, 60000);

    QCOMPARE(script.exitCode(), 0);
    QCOMPARE(f.messages().last(), QStringLiteral("Done."));
    const QStringList results = QDir(f.out.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(results, QStringList({"clip.avi", "clip0.avi", "clip1.avi", "clip2.avi"}));
    for (const QString& name : results)
        QCOMPARE(f.output(name), test::TinyClipBytes());
    const QString printed = QString::fromUtf8(script.readAllStandardOutput());
    QCOMPARE(printed.count(QStringLiteral("converted: ")), 2);
    // Each run removed its own transcoder, and only its own.
    QVERIFY(!QFile::exists(TranscoderPath()));
    QCOMPARE(QDir(f.temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

QTEST_MAIN(TestRunBeside)
#include "tst_runbeside.moc"
