// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/ConvertFile.h"
#include "engine/Avc.h"
#include "profiles/ProfileFormValues.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

#include "profiles/ProfileCases.h"
#include "support/ActWhen.h"
#include "support/FakePid.h"
#include "support/FakeSource.h"
#include "support/ScopedEnv.h"

using namespace clipvane;
using namespace clipvane::test;

// One file as the window's run and the command line convert it: which outputs stay on
// disk after each kind of end.
class TestConvertFile : public QObject {
    Q_OBJECT

private slots:
    void whatStaysOnDisk_data();
    void whatStaysOnDisk();
};

void TestConvertFile::whatStaysOnDisk_data() {
    QTest::addColumn<QString>("transcoder"); // a fake, or "" for none at all
    QTest::addColumn<QByteArray>("order");   // what fake_pace does
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<ConvertResult::Kind>("kind");
    QTest::addColumn<ConversionOutcome::Kind>("outcome");
    QTest::addColumn<QString>("keptAs");  // the one file left in the output folder, if any
    QTest::addColumn<QByteArray>("kept"); // its content
    // The source two folders below the folder it was added from, the folders' structure
    // kept: everything happens in the output folder's matching sub-folder.
    QTest::addColumn<bool>("keepTree");

    using R = ConvertResult::Kind;
    using O = ConversionOutcome::Kind;
    for (const bool tree : {false, true}) {
        const auto row = [tree](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QString::fromLatin1(name) +
                                            (tree ? QStringLiteral(", tree kept") : QString())));
        };
        row("converted") << "fake_pace" << QByteArray("ok") << false << R::Converted << O::Finished
                         << "clip.avi" << test::TinyClipBytes() << tree;
        row("failed: partial output removed")
            << "fake_pace" << QByteArray("fail Unknown encoder") << false << R::Converted
            << O::Failed << "" << QByteArray() << tree;
        row("refused: reservation removed") << "" << QByteArray("ok") << false << R::Refused
                                            << O::None << "" << QByteArray() << tree;
        row("cancelled: kept as partial, as far as it got")
            << "fake_pace" << QByteArray("sleep 60000") << true << R::Converted << O::Cancelled
            << "clip.partial.avi" << QByteArray("partial\n") << tree;
        row("cancelled before writing: reservation removed")
            << "fake_sleep" << QByteArray("ok") << true << R::Converted << O::Cancelled << ""
            << QByteArray() << tree;
    }
}

void TestConvertFile::whatStaysOnDisk() {
    QFETCH(QString, transcoder);
    QFETCH(QByteArray, order);
    QFETCH(bool, cancel);
    QFETCH(ConvertResult::Kind, kind);
    QFETCH(ConversionOutcome::Kind, outcome);
    QFETCH(QString, keptAs);
    QFETCH(QByteArray, kept);
    QFETCH(bool, keepTree);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString base = keepTree ? work.filePath("tree") : QString();
    const QString source = work.filePath(keepTree ? "tree/day 1/cam/clip.flv" : "clip.flv");
    QVERIFY(WriteFakeSource(source, order));
    QVERIFY(QDir(work.path()).mkdir("out"));
    const QString program = work.filePath("ffmpeg.exe");
    if (!transcoder.isEmpty())
        QVERIFY(QFile::copy(QStringLiteral(CLIPVANE_FAKES_DIR "/") + transcoder, program));

    Avc avc(nullptr, nullptr);
    avc.setTranscoderPath(program);
    ProfileFormValues values = firstStartValues();
    values.Option3 = true;
    values.Text2 = work.filePath("out");
    values.KeepFolders = keepTree;
    const QString outFolder = work.filePath(keepTree ? "out/day 1/cam" : "out");
    const QString output = outFolder + "/clip.avi";
    const QString pidFile = work.filePath("pid");
    const ScopedEnv pidVariable("CLIPVANE_FAKE_PID", QFile::encodeName(pidFile));
    // Cancel once the transcoder has started (fake_sleep tells its process id, fake_pace
    // begins its output, in the hidden temporary beside the reserved name).
    const QDir out(outFolder);
    const auto written = [&out] {
        const QFileInfoList hidden = out.entryInfoList(QDir::Files | QDir::Hidden);
        return std::any_of(hidden.cbegin(), hidden.cend(),
                           [](const QFileInfo& file) { return file.size() > 0; });
    };
    std::optional<ActWhen> canceller;
    if (cancel)
        canceller.emplace(
            "the transcoder", [&] { return StartedPid(pidFile) > 0 || written(); },
            [&avc] { avc.CancelConvert(); });

    const ConvertResult result =
        ConvertFile(source, QStringLiteral("AVI (MPEG4-XviD-Best Quality)"), values, avc,
                    ConvertFLVMessages{}, false, base);
    if (canceller)
        QVERIFY(canceller->acted());
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.outcome.kind, outcome);
    QCOMPARE(result.destination, output);
    // No temporary and no empty reservation is left: one file, or none at all.
    const QStringList left = out.entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (keptAs.isEmpty()) {
        QCOMPARE(left, QStringList());
        QCOMPARE(result.partial, QString());
    } else {
        QCOMPARE(left, QStringList{keptAs});
        QFile file(out.filePath(keptAs));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kept);
        if (outcome == ConversionOutcome::Kind::Cancelled)
            QCOMPARE(result.partial, out.filePath(keptAs));
    }
    // Nothing went anywhere else: the output folder holds only the kept tree's folders.
    if (keepTree) {
        QCOMPARE(QDir(work.filePath("out"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"day 1"});
        QCOMPARE(QDir(work.filePath("out/day 1"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"cam"});
    }
}

QTEST_GUILESS_MAIN(TestConvertFile)
#include "tst_convertfile.moc"
