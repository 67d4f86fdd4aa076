// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ErrorTrap.h"
#include "core/LocalName.h"
#include "core/PathHelpers.h"
#include "gui/PointerFeedback.h"
#include "gui/WindowHarness.h"
#include "gui/areas/IntakeArea.h"
#include "gui/areas/JobListArea.h"
#include "support/RemoveTree.h"
#include "support/WindowPart.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::WindowHarness;

namespace {

// A folder tree of empty files, made fresh for each test.
class Tree {
public:
    // Construction only keeps the root path. The folder itself comes into being when files() makes
    // the first file below it, so a Tree without files leaves nothing on disk.
    explicit Tree(const QString& root)
        : m_root(root) {}

    const QString& root() const { return m_root; }
    // Joins text only and does not look at the disk, so a test can also name a file that does not
    // exist, as the drop test does with "gone.avi". The relative part must not begin with a slash,
    // or the result would hold two in a row.
    QString path(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    void files(const QStringList& relatives) const {
        for (const QString& relative : relatives) {
            const QString full = path(relative);
            // Opening a file for writing creates the file but not its folders, so the whole chain
            // of parents is made first. mkpath also succeeds when the folder is already there,
            // which lets several files share one.
            QDir().mkpath(FolderOfPath(full));
            QFile file(full);
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(full));
        }
    }
    QStringList paths(const QStringList& relatives) const {
        QStringList result;
        for (const QString& relative : relatives)
            result.append(path(relative));
        return result;
    }

private:
    QString m_root;
};

// Rows as a set, and whether every row lies no shallower than the one before it (the
// folder ways add a folder's files before those of any folder below it).
QSet<QString> asSet(const QStringList& rows) {
    // A set hides duplicates as well as order, so a test that compares sets has to compare the
    // number of rows too.
    return QSet<QString>(rows.cbegin(), rows.cend());
}
// Depth is the number of slashes in a row. After "/t/a/x" with three, "/t/y" with two gives false,
// while rows of equal depth may come in any order. An empty list gives true.
bool levelByLevel(const QStringList& rows) {
    qsizetype depth = 0;
    for (const QString& row : rows) {
        const qsizetype here = row.count(QLatin1Char('/'));
        if (here < depth)
            return false;
        depth = here;
    }
    return true;
}

// Plays a whole drag as Qt delivers it: enter, move, then drop, sent to the viewport because that
// is the widget of an item view that receives drag events. The rows may appear only after this
// returns, so callers wait for them with QTRY_COMPARE.
void dropOn(JobListArea& list, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(LocalFileUrl(path));
    // The event objects point to this local data, which is gone once the function returns. It has
    // to outlive all three sendEvent calls, which deliver their events before they return.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(30, 30);
    const auto actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
}

} // namespace

// The three ways files reach the job list through the window: the open-file dialog,
// "Add All" over a folder tree, and drops on the list.
class TestIntake : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests in the order declared here. A slot whose name ends
    // in _data is not a test: it runs before the slot it is named after and fills the rows that
    // one fetches.
    void addFilesFromTheDialog_data();
    void addFilesFromTheDialog();
    void addAllFiltersTheTreeByTheTypedExtension_data();
    void addAllFiltersTheTreeByTheTypedExtension();
    void addAllStoresItsAnswersOnlyWhenGiven_data();
    void addAllStoresItsAnswersOnlyWhenGiven();
    void addAllShowsBusyUntilItEndsAndKeepsAnswering();
    void addAllGoesOnWhenTheStoreCannotBeWritten();
    void addAllDuringARunKeepsTheRunBusy();
    void dropAddsFilesAndTreesInDropOrder();
    void dropKeepsNamesThatAreNotUtf8();
};

// A single choice is expected back untouched, doubled slash included, while several files chosen
// together come back with doubled separators collapsed. The rows pin down both behaviours.
void TestIntake::addFilesFromTheDialog_data() {
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("one file, as returned") << QStringList{QStringLiteral("/videos//My Clip.avi")}
                                           << QStringList{QStringLiteral("/videos//My Clip.avi")};
    QTest::newRow("several, in the dialog's order")
        << QStringList{QStringLiteral("/videos/b.mp4"), QStringLiteral("/videos/a.wmv"),
                       QStringLiteral("/videos/c d.MOV")}
        << QStringList{QStringLiteral("/videos/b.mp4"), QStringLiteral("/videos/a.wmv"),
                       QStringLiteral("/videos/c d.MOV")};
    // The folder here is the root, which already ends in a slash. Joining folder and name with one
    // more would give "//x.avi".
    QTest::newRow("several in the root: one separator")
        << QStringList{QStringLiteral("/x.avi"), QStringLiteral("/y.flv")}
        << QStringList{QStringLiteral("/x.avi"), QStringLiteral("/y.flv")};
    QTest::newRow("several, doubled separators collapsed")
        << QStringList{QStringLiteral("/media//v/x.mpg"), QStringLiteral("/media//v/y.mpeg")}
        << QStringList{QStringLiteral("/media/v/x.mpg"), QStringLiteral("/media/v/y.mpeg")};
    // Cancelling is an empty list of files. The dialog must still be asked on both clicks, and
    // only the row that was there before may remain.
    QTest::newRow("cancel") << QStringList() << QStringList();
}

void TestIntake::addFilesFromTheDialog() {
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, rows);

    WindowHarness h;
    Form1& w = h.start();
    part<JobListArea>(w, "ListView1")->append(QStringLiteral("/already/there.avi"));
    // The same choice twice: every way appends, duplicates included.
    h.dialogs.openFilesAnswers.enqueue(chosen);
    // Each click takes one answer, so two are queued for the two clicks below.
    h.dialogs.openFilesAnswers.enqueue(chosen);
    QTest::mouseClick(part<QPushButton>(w, "PushButton1"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(w, "PushButton1"), Qt::LeftButton);

    // The row that was there stays first and the choice follows twice. For "one file" that makes
    // three rows, the last two equal.
    QCOMPARE(part<JobListArea>(w, "ListView1")->rows(),
             QStringList{QStringLiteral("/already/there.avi")} + rows + rows);
    const auto asked = h.dialogs.callsOf(QStringLiteral("openFiles"));
    // A failed QCOMPARE leaves the test function, so checking the size first keeps asked[0] from
    // being read out of an empty list.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].title, QStringLiteral("Add File(s) - Hold Ctrl or Shift to select "
                                            "multiple files"));
    // The seven video types come first, and are the dialog's default; every file second.
    QCOMPARE(asked[0].extra.split(QStringLiteral(";;")),
             (QStringList{QStringLiteral("Supported Video Files (*.wmv *.flv *.avi *.mpg "
                                         "*.mpeg *.mov *.mp4)"),
                          QStringLiteral("All files (*)")}));
    QVERIFY(h.reports().isEmpty());
    QVERIFY(!w.pointer().isBusy());
}

// No row expects "~lock.avi" or "a/~tmp.avi", though the test puts both in the tree: names that
// begin with "~" are left out even for "*".
void TestIntake::addAllFiltersTheTreeByTheTypedExtension_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("* adds every type")
        << QStringLiteral("*")
        << QStringList{QStringLiteral("clip.avi"),       QStringLiteral("CLIP.AVI"),
                       QStringLiteral("notes.txt"),      QStringLiteral("no dot"),
                       QStringLiteral("odd..avi"),       QStringLiteral("a/deep.avi"),
                       QStringLiteral("a/show.mp4"),     QStringLiteral("b/other.avi"),
                       QStringLiteral("a/c/deepest.avi")};
    const QStringList avi{QStringLiteral("clip.avi"),    QStringLiteral("CLIP.AVI"),
                          QStringLiteral("odd..avi"),    QStringLiteral("a/deep.avi"),
                          QStringLiteral("b/other.avi"), QStringLiteral("a/c/deepest.avi")};
    // Here a lower-case answer finds "CLIP.AVI"; the "MP4" row below checks the other direction,
    // an upper-case answer that finds "show.mp4".
    QTest::newRow("avi ignores case") << QStringLiteral("avi") << avi;
    // Typed with its dot or as a pattern, the answer still means the extension.
    QTest::newRow(".avi means avi") << QStringLiteral(".avi") << avi;
    const QStringList mp4{QStringLiteral("a/show.mp4")};
    QTest::newRow("mp4") << QStringLiteral("mp4") << mp4;
    QTest::newRow(".mp4") << QStringLiteral(".mp4") << mp4;
    QTest::newRow("*.mp4") << QStringLiteral("*.mp4") << mp4;
    QTest::newRow("MP4") << QStringLiteral("MP4") << mp4;
    // Dropping one dot from "..avi" leaves ".avi" as the extension, so a name has to end in
    // "..avi" to match. "odd..avi" does, "clip.avi" does not.
    QTest::newRow("only one dot is dropped")
        << QStringLiteral("..avi") << QStringList{QStringLiteral("odd..avi")};
    QTest::newRow("no match adds nothing") << QStringLiteral("mkv") << QStringList();
}

void TestIntake::addAllFiltersTheTreeByTheTypedExtension() {
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);

    WindowHarness h;
    Tree tree(h.dir.filePath(QStringLiteral("tree")));
    // "clip.avi" and "CLIP.AVI" are two files only on a case-sensitive file system; elsewhere the
    // second would open the first and the counts would be one short.
    tree.files({"clip.avi", "CLIP.AVI", "notes.txt", "no dot", "odd..avi", "~lock.avi",
                "a/deep.avi", "a/show.mp4", "a/~tmp.avi", "b/other.avi", "a/c/deepest.avi"});
    Form1& w = h.start();
    // The click runs the whole of Add All before it returns, so the answers to both of its
    // questions have to be queued beforehand.
    h.dialogs.inputAnswers.enqueue(answer);
    h.dialogs.pickFolderAnswers.enqueue(tree.root());
    QTest::mouseClick(part<QPushButton>(w, "PushButton4"), Qt::LeftButton);

    const QStringList rows = part<JobListArea>(w, "ListView1")->rows();
    // The order of files within one level is left open, so the rows are compared as a set. The
    // size check then catches a file added twice, and levelByLevel the order between levels.
    QCOMPARE(asSet(rows), asSet(tree.paths(expected)));
    QCOMPARE(rows.size(), expected.size());
    QVERIFY2(levelByLevel(rows), qPrintable(rows.join(QLatin1Char('\n'))));
    QVERIFY(h.reports().isEmpty());

    const auto input = h.dialogs.callsOf(QStringLiteral("input"));
    QCOMPARE(input.size(), 1);
    QCOMPARE(input[0].title, QStringLiteral("Clipvane"));
    QCOMPARE(input[0].text, QStringLiteral("Enter file extension to load:\n\n(* for all files, "
                                           "txt for all txt files, doc for all doc files, "
                                           "etc.)"));
    // Nothing was preset in this test, so the prompt offers "*" and the folder dialog below starts
    // from an empty path.
    QCOMPARE(input[0].extra, QStringLiteral("*"));
    const auto picks = h.dialogs.callsOf(QStringLiteral("pickFolder"));
    QCOMPARE(picks.size(), 1);
    QCOMPARE(picks[0].title, QStringLiteral("Please select folder:"));
    QCOMPARE(picks[0].extra, QString());
    // What is stored is the typed text, not the extension made from it: "*.mp4" stays "*.mp4" on
    // disk although it filters as "mp4".
    QCOMPARE(h.onDisk(QStringLiteral("Extension")), answer);
    QCOMPARE(h.onDisk(QStringLiteral("LastFolder")), tree.root());

    // The next prompt offers the answer as it was typed.
    QTest::mouseClick(part<QPushButton>(w, "PushButton4"), Qt::LeftButton);
    // No answers are queued for this second click, as only the text offered by the prompt counts.
    // value(1) gives an empty record if there was no second prompt, so the comparison fails
    // instead of reading past the end.
    QCOMPARE(h.dialogs.callsOf(QStringLiteral("input")).value(1).extra, answer);
}

void TestIntake::addAllStoresItsAnswersOnlyWhenGiven_data() {
    // The optional tells a cancelled prompt, which holds no value, from an empty text that was
    // confirmed. Both must end Add All before the folder question and leave the two settings
    // alone.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("folderAsked");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("lastFolder");

    // Before each case: Extension "mp4", LastFolder "/earlier".
    QTest::newRow("prompt cancelled") << std::optional<QString>() << QString() << false
                                      << QStringLiteral("mp4") << QStringLiteral("/earlier");
    QTest::newRow("empty answer") << std::optional<QString>(QString()) << QString() << false
                                  << QStringLiteral("mp4") << QStringLiteral("/earlier");
    // The extension is stored before the folder is asked for, so it changes to "avi" even though
    // the folder dialog is then cancelled. LastFolder changes only with a chosen folder.
    QTest::newRow("folder cancelled keeps the new answer")
        << std::optional<QString>(QStringLiteral("avi")) << QString() << true
        << QStringLiteral("avi") << QStringLiteral("/earlier");
    QTest::newRow("folder chosen")
        << std::optional<QString>(QStringLiteral("wmv")) << QStringLiteral("<tree>") << true
        << QStringLiteral("wmv") << QStringLiteral("<tree>");
}

void TestIntake::addAllStoresItsAnswersOnlyWhenGiven() {
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, folder);
    QFETCH(bool, folderAsked);
    QFETCH(QString, extension);
    QFETCH(QString, lastFolder);

    WindowHarness h;
    Tree tree(h.dir.filePath(QStringLiteral("tree")));
    tree.files({"film.wmv"});
    // The data rows are built before the harness has its folder, so they write "<tree>" where the
    // root belongs. Rows without that text pass through unchanged.
    folder.replace(QStringLiteral("<tree>"), tree.root());
    lastFolder.replace(QStringLiteral("<tree>"), tree.root());
    // Both settings are on disk before the window starts, and each differs from every new answer,
    // so a value that was kept cannot be mistaken for one that was stored.
    h.preset(QStringLiteral("Extension"), QStringLiteral("mp4"));
    h.preset(QStringLiteral("LastFolder"), QStringLiteral("/earlier"));
    Form1& w = h.start();
    h.dialogs.inputAnswers.enqueue(answer);
    // An empty folder stands for a cancelled dialog. In the rows where the prompt already ends Add
    // All, this answer stays in the queue unused.
    h.dialogs.pickFolderAnswers.enqueue(folder);
    QTest::mouseClick(part<QPushButton>(w, "PushButton4"), Qt::LeftButton);

    QCOMPARE(h.dialogs.callsOf(QStringLiteral("input")).value(0).extra, QStringLiteral("mp4"));
    const auto picks = h.dialogs.callsOf(QStringLiteral("pickFolder"));
    QCOMPARE(picks.size(), folderAsked ? 1 : 0);
    if (folderAsked)
        QCOMPARE(picks[0].extra, QStringLiteral("/earlier"));
    QCOMPARE(h.onDisk(QStringLiteral("Extension")), extension);
    QCOMPARE(h.onDisk(QStringLiteral("LastFolder")), lastFolder);
    QCOMPARE(part<JobListArea>(w, "ListView1")->rows(),
             folder.isEmpty() ? QStringList() : QStringList{tree.path(QStringLiteral("film.wmv"))});
    QVERIFY(!w.pointer().isBusy());
    QVERIFY(h.reports().isEmpty());
}

void TestIntake::addAllShowsBusyUntilItEndsAndKeepsAnswering() {
    WindowHarness h;
    Tree tree(h.dir.filePath(QStringLiteral("tree")));
    // Enough folders that the walk lasts longer than the interval between its yields.
    QStringList files;
    // 60 outer folders with 40 inner ones each give 2400 files, every one in a folder of its own,
    // so the walk has 2460 folders to visit below the root.
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 40; ++j)
            files.append(QStringLiteral("f%1/g%2/clip.avi").arg(i).arg(j));
    tree.files(files);
    Form1& w = h.start();
    part<JobListArea>(w, "ListView1")->append(QStringLiteral("/kept.avi"));

    QList<bool> busyWhileAdding;
    // Connected after "/kept.avi" was added, so that row is not recorded. The handler notes the
    // busy state once per insertion, and the size check below therefore also demands that files
    // are added one row at a time.
    connect(part<JobListArea>(w, "ListView1")->model(), &QAbstractItemModel::rowsInserted, this,
            [&] { busyWhileAdding.append(w.pointer().isBusy()); });
    // A timer due at once can only fire during the click if the walk lets events run.
    bool timerRanBusy = false;
    QTimer::singleShot(0, this, [&] {
        timerRanBusy = w.pointer().isBusy();
        part<JobListArea>(w, "ListView1")->clearRows(); // refused while busy
    });
    h.dialogs.inputAnswers.enqueue(QStringLiteral("avi"));
    h.dialogs.pickFolderAnswers.enqueue(tree.root());
    QTest::mouseClick(part<QPushButton>(w, "PushButton4"), Qt::LeftButton);

    QVERIFY(timerRanBusy);
    QCOMPARE(busyWhileAdding.size(), files.size());
    QVERIFY(!busyWhileAdding.contains(false));
    // 2400 files and the row kept from before make 2401. Had the timer's clearRows been obeyed,
    // "/kept.avi" would no longer be the first row.
    QCOMPARE(part<JobListArea>(w, "ListView1")->rowCount(), files.size() + 1);
    QCOMPARE(part<JobListArea>(w, "ListView1")->rowText(0), QStringLiteral("/kept.avi"));
    QVERIFY(!w.pointer().isBusy());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

void TestIntake::addAllDuringARunKeepsTheRunBusy() {
    WindowHarness h;
    Tree tree(h.dir.filePath(QStringLiteral("tree")));
    tree.files({QStringLiteral("clip.avi")});
    Form1& w = h.start();
    part<JobListArea>(w, "ListView1")->append(QStringLiteral("/queued.avi"));

    // As a conversion run does while it waits for the transcoder.
    w.setCursor(Qt::WaitCursor);
    h.dialogs.inputAnswers.enqueue(QStringLiteral("*"));
    h.dialogs.pickFolderAnswers.enqueue(tree.root());
    QTest::mouseClick(part<QPushButton>(w, "PushButton4"), Qt::LeftButton);

    // Files can still be added during a run: the queued row and "clip.avi" make two.
    QCOMPARE(part<JobListArea>(w, "ListView1")->rowCount(), 2);
    QVERIFY(w.pointer().isBusy());
    part<JobListArea>(w, "ListView1")->clearRows(); // still refused: the run goes on
    QCOMPARE(part<JobListArea>(w, "ListView1")->rowCount(), 2);
}

void TestIntake::addAllGoesOnWhenTheStoreCannotBeWritten() {
    WindowHarness h;
    Tree tree(h.dir.filePath(QStringLiteral("tree")));
    tree.files({"film.avi"});
    Form1& w = h.start();
    // A folder where the settings file should be: every write to disk fails.
    QVERIFY(QFile::remove(h.settingsFile()));
    QVERIFY(QDir().mkpath(h.settingsFile()));
    // Drops the calls recorded while the window started, so that the checks below deal only with
    // what the click causes.
    h.dialogs.calls.clear();
    h.dialogs.inputAnswers.enqueue(QStringLiteral("avi"));
    h.dialogs.pickFolderAnswers.enqueue(tree.root());
    QTest::mouseClick(part<QPushButton>(w, "PushButton4"), Qt::LeftButton);

    const auto reports = h.reports();
    // Add All stores two values, the extension and the folder, and each failed write is reported
    // by itself, with its own place in the text. Neither failure stops the walk, so the film is
    // still added below.
    QCOMPARE(reports.size(), 2);
    QVERIFY(reports[0].text.contains(IntakeArea::kAddAllLocation + QStringLiteral("at line 104")));
    QVERIFY(reports[1].text.contains(IntakeArea::kAddAllLocation + QStringLiteral("at line 334")));
    QCOMPARE(part<JobListArea>(w, "ListView1")->rows(),
             QStringList{tree.path(QStringLiteral("film.avi"))});
    QVERIFY(!w.pointer().isBusy());
    QDir(h.settingsFile()).removeRecursively();
}

void TestIntake::dropAddsFilesAndTreesInDropOrder() {
    WindowHarness h;
    Tree tree(h.dir.filePath(QStringLiteral("tree")));
    // Files whose names begin with "~" lie both inside a dropped folder and beside it.
    // "first/~lock.avi" is skipped by the walk, but "~draft.doc" is dropped by name and is added.
    tree.files({"first/one.avi", "first/~lock.avi", "first/inner/two.txt", "loose.mp4",
                "~draft.doc", "second/three.mov", "second/inner/four.avi"});
    Form1& w = h.start();
    part<JobListArea>(w, "ListView1")->append(QStringLiteral("/kept.avi"));

    // "gone.avi" was never created. It must give no row and no message, and must not keep the
    // items after it from being added.
    dropOn(*part<JobListArea>(w, "ListView1"),
           tree.paths({"first", "loose.mp4", "gone.avi", "second", "~draft.doc"}));
    // One row from before and six dropped files make seven. The order checked next is level by
    // level only within each dropped item: "first/inner/two.txt" comes before "loose.mp4" although
    // it lies deeper.
    QTRY_COMPARE(part<JobListArea>(w, "ListView1")->rowCount(), 7);
    QCOMPARE(part<JobListArea>(w, "ListView1")->rows(),
             QStringList{QStringLiteral("/kept.avi")} +
                 tree.paths({"first/one.avi", "first/inner/two.txt", "loose.mp4",
                             "second/three.mov", "second/inner/four.avi", "~draft.doc"}));
    QVERIFY(h.dialogs.calls.isEmpty());
    QVERIFY(!w.pointer().isBusy());
}

// A name that is not UTF-8 is dropped as a file manager sends it, its bytes percent-encoded
// in the URL: the row holds those bytes, a file's and those found in a dropped folder, and
// shows each such byte as U+FFFD.
void TestIntake::dropKeepsNamesThatAreNotUtf8() {
    WindowHarness h;
    const QByteArray root = QFile::encodeName(h.dir.filePath(QStringLiteral("drop")));
    // Runs on every way out of the test, a failed check included, and before the harness is
    // destroyed, since locals go in reverse order of their declaration.
    const auto removeTree = qScopeGuard([&root] { test::RemoveTree(root); });
    QCOMPARE(::mkdir(root.constData(), 0700), 0);
    QCOMPARE(::mkdir((root + "/d\xfe").constData(), 0700), 0);
    // In UTF-8 the byte e9 opens a sequence of three bytes, but a plain dot follows; fe and ff
    // never occur at all. A hex escape in C++ runs on over every hex digit, so it matters that a
    // dot, a slash or the closing quote follows each one.
    const QByteArray file = root + "/caf\xe9.avi";
    const QByteArray inside = root + "/d\xfe/x\xff.mp4";
    for (const QByteArray& name : {file, inside}) {
        // The system call takes the name as raw bytes, with no conversion from a QString in
        // between. O_EXCL makes it fail if the file already exists, so each file is known to be
        // new.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    Form1& w = h.start();
    auto* list = part<JobListArea>(w, "ListView1");

    dropOn(*list, {LocalNameFromBytes(file), LocalNameFromBytes(root + "/d\xfe")});
    QTRY_COMPARE(list->rowCount(), 2);
    // Compares the names as the rows hold them, where the odd bytes must survive. "inside" was not
    // dropped itself but found in its folder, so its name also shows that the walk keeps such
    // bytes, in folder and file alike.
    QCOMPARE(list->rows(), (QStringList{LocalNameFromBytes(file), LocalNameFromBytes(inside)}));
    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(list->itemDelegate());
    QVERIFY(delegate != nullptr);
    // Only the text on display loses the byte: the delegate turns the stored name into one with a
    // single U+FFFD for e9, while the row's data stays as it was.
    QCOMPARE(delegate->displayText(list->model()->index(0, 0).data(), QLocale()),
             QString::fromUtf8(root) + QStringLiteral("/caf\ufffd.avi"));

    // Saves a picture of the window only when this environment variable names a folder. The folder
    // must exist, or the save fails and the test with it.
    const QString target = qEnvironmentVariable("CLIPVANE_GRAB_DIR");
    if (!target.isEmpty())
        QVERIFY(w.grab().save(target + QStringLiteral("/window-names-not-utf8.png")));
}

// Creates the QApplication that widgets need before the first test runs, and returns the number of
// failures as the exit code.
QTEST_MAIN(TestIntake)
#include "tst_intake.moc"
