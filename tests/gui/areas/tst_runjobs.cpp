// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunFixture.h"

#include "batch/RunSummary.h"
#include "core/LocalName.h"
#include "gui/Form1.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/RunArea.h"
#include "gui/areas/RunStatusLine.h"
#include "support/ActWhen.h"
#include "support/WindowPart.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace clipvane;
using clipvane::test::ActWhen;
using clipvane::test::part;
using clipvane::test::RunFixture;

// The window's run as a list of jobs: rows that come and go while it runs, "Files at once"
// and what stays usable during a run.
class TestRunJobs : public QObject {
    Q_OBJECT
private slots:
    void rowsAddedDuringARunJoinIt();
    void aRowRemovedBeforeItsTurnIsNotConverted();
    void clearListWaitsForTheRunToEnd();
    void filesAtOnceIsRemembered();
    void twoFilesAtOnceAreNamedInTheStatusLine();
    void aNameThatIsNotUtf8IsConvertedBesideItsSource();
};

namespace {

QSpinBox* filesAtOnce(const Form1& w) {
    return w.findChild<QSpinBox*>(QStringLiteral("FilesAtOnce"));
}

QList<std::optional<FileOutcome::Kind>> marksOf(const JobListArea& list) {
    QList<std::optional<FileOutcome::Kind>> marks;
    for (int row = 0; row < list.rowCount(); ++row)
        marks << list.rowMark(row);
    return marks;
}

} // namespace

// Rows dropped or handed over by a second start while the first file converts are
// converted after it, and the summary counts them.
void TestRunJobs::rowsAddedDuringARunJoinIt() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QString first = f.addSource(QStringLiteral("first.mpg"), "hold");
    QString added;
    const QString handed = f.media.filePath(QStringLiteral("handed.mpg"));
    QVERIFY(test::WriteFakeSource(handed));
    const ActWhen add(
        "the first file", [&] { return !f.transcoded().isEmpty(); },
        [&] {
            added = f.addSource(QStringLiteral("added.mpg"));
            w.addPaths({handed});
            QVERIFY(f.release(first));
        });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QVERIFY(add.acted());

    QCOMPARE(f.transcoded(), (QStringList{first, added, handed}));
    const auto converted = std::optional<FileOutcome::Kind>(FileOutcome::Kind::Converted);
    QCOMPARE(marksOf(*part<JobListArea>(w, "ListView1")), (QList{converted, converted, converted}));
    QVERIFY2(part<RunStatusLine>(w, "RunStatusLine")
                 ->text()
                 .startsWith(QStringLiteral("3 files: 3 converted, 0 failed, 0 cancelled · ")),
             qPrintable(part<RunStatusLine>(w, "RunStatusLine")->text()));
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
}

// The list refuses removal during a run; a row that goes all the same (as any future way
// of editing the list might make it go) is not converted, and not counted.
void TestRunJobs::aRowRemovedBeforeItsTurnIsNotConverted() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QString first = f.addSource(QStringLiteral("first.mpg"), "hold");
    const QString gone = f.addSource(QStringLiteral("gone.mpg"));
    const QString last = f.addSource(QStringLiteral("last.mpg"));
    const ActWhen remove(
        "the first file", [&] { return !f.transcoded().isEmpty(); },
        [&] {
            delete part<JobListArea>(w, "ListView1")->takeTopLevelItem(1);
            QVERIFY(f.release(first));
        });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QVERIFY(remove.acted());

    QCOMPARE(f.transcoded(), (QStringList{first, last}));
    QCOMPARE(part<JobListArea>(w, "ListView1")->rows(), (QStringList{first, last}));
    QVERIFY2(part<RunStatusLine>(w, "RunStatusLine")
                 ->text()
                 .startsWith(QStringLiteral("2 files: 2 converted, 0 failed, 0 cancelled · ")),
             qPrintable(part<RunStatusLine>(w, "RunStatusLine")->text()));
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
}

void TestRunJobs::clearListWaitsForTheRunToEnd() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    const QString first = f.addSource(QStringLiteral("first.mpg"), "hold");
    QVERIFY(part<QPushButton>(w, "PushButton3")->isEnabled());
    bool enabledDuring = true;
    const ActWhen look(
        "the first file", [&] { return !f.transcoded().isEmpty(); },
        [&] {
            enabledDuring = part<QPushButton>(w, "PushButton3")->isEnabled();
            QVERIFY(f.release(first));
        });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QVERIFY(look.acted());
    QVERIFY(!enabledDuring);
    QVERIFY(part<QPushButton>(w, "PushButton3")->isEnabled());
}

// One file at a time on a first start; the choice is kept from one start to the next, and
// a stored value the box cannot take is brought within its range.
void TestRunJobs::filesAtOnceIsRemembered() {
    RunFixture f;
    Form1& first = f.start();
    QSpinBox* box = filesAtOnce(first);
    QVERIFY(box != nullptr);
    QCOMPARE(box->accessibleName(), QStringLiteral("Files at once"));
    QCOMPARE(box->value(), 1);
    QCOMPARE(box->minimum(), 1);
    const int cores = std::max(1, QThread::idealThreadCount());
    QCOMPARE(box->maximum(), cores);
    const auto* label = first.findChild<QLabel*>(QStringLiteral("FilesAtOnceLabel"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->buddy(), box);
    // Beside "Stop", in the status row.
    QCOMPARE(box->parentWidget(),
             part<RunStatusLine>(first, "RunStatusLine")->stopButton()->parentWidget());
    if (cores < 2)
        QSKIP("one core: the box can only hold 1");

    box->setValue(2);
    Form1& second = f.h.restart();
    QCOMPARE(filesAtOnce(second)->value(), 2);
    QCOMPARE(f.h.onDisk(QStringLiteral("FilesAtOnce")), QStringLiteral("2"));

    second.close();
    f.h.window.reset();
    f.h.settings.reset();
    f.h.preset(QStringLiteral("FilesAtOnce"), QString::number(cores + 5));
    QCOMPARE(filesAtOnce(f.h.start())->value(), cores);
}

// With two at once both stand-ins must run side by side to finish (each waits until two
// have started), and while they run the status line names both.
void TestRunJobs::twoFilesAtOnceAreNamedInTheStatusLine() {
    if (QThread::idealThreadCount() < 2)
        QSKIP("one core: one file at a time");
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    filesAtOnce(w)->setValue(2);
    f.addSource(QStringLiteral("one.mpg"), "meet 2");
    f.addSource(QStringLiteral("two.mpg"), "meet 2");
    f.addSource(QStringLiteral("three.mpg"));
    QStringList seen;
    connect(part<RunArea>(w, "RunArea"), &RunArea::runningFilesChanged, &w, [&] {
        if (seen.isEmpty() || seen.last() != part<RunStatusLine>(w, "RunStatusLine")->text())
            seen << part<RunStatusLine>(w, "RunStatusLine")->text();
    });
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    QVERIFY2(seen.contains(QStringLiteral("Files 1 and 2 of 3: one.mpg, two.mpg")),
             qPrintable(seen.join(u'|')));
    QCOMPARE(f.transcoded().size(), 3);
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
    QVERIFY2(part<RunStatusLine>(w, "RunStatusLine")
                 ->text()
                 .startsWith(QStringLiteral("3 files: 3 converted, 0 failed, 0 cancelled · ")),
             qPrintable(part<RunStatusLine>(w, "RunStatusLine")->text()));
}

// A source whose folder's and file's names are not UTF-8, saved beside it: the result is in
// that folder under the same bytes, and the row tells it with U+FFFD for each such byte.
void TestRunJobs::aNameThatIsNotUtf8IsConvertedBesideItsSource() {
    RunFixture f;
    QVERIFY(f.placeFake());
    Form1& w = f.start();
    part<QRadioButton>(w, "Option4")->setChecked(true);
    const QByteArray folder = QFile::encodeName(f.media.path()) + "/d\xfe";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray source = folder + "/caf\xe9.mpg";
    const QByteArray result = folder + "/caf\xe9.avi";
    const auto removeAll = qScopeGuard([&] {
        for (const QByteArray& name : {source, result})
            ::unlink(name.constData());
        ::rmdir(folder.constData());
    });
    const int fd = ::open(source.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    const QByteArray clip = test::TinyClipBytes();
    QCOMPARE(::write(fd, clip.constData(), size_t(clip.size())), ssize_t(clip.size()));
    ::close(fd);
    auto* list = part<JobListArea>(w, "ListView1");
    list->append(LocalNameFromBytes(source));

    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);
    QTRY_COMPARE(f.messages(), QStringList{QStringLiteral("Done.")});
    QCOMPARE(list->rowMark(0), std::optional(FileOutcome::Kind::Converted));
    struct stat written;
    QCOMPARE(::stat(result.constData(), &written), 0);
    QCOMPARE(written.st_size, off_t(clip.size()));
    const QString shown = QString::fromUtf8(folder.chopped(1)) + QStringLiteral("\ufffd/caf\ufffd");
    QCOMPARE(list->rowToolTip(0).section(u'\n', 0, 1),
             shown + QStringLiteral(".mpg\nConverted to ") + shown + QStringLiteral(".avi"));
}

QTEST_MAIN(TestRunJobs)
#include "tst_runjobs.moc"
