// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/FileAttributes.h"
#include "batch/FolderWalk.h"
#include "batch/NaturalOrder.h"
#include "core/LocalName.h"
#include "core/PathHelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <fcntl.h>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace clipvane;

namespace {

// A folder tree made for one test, removed afterwards (also when it is deeper than the
// path limit, which QDir cannot remove).
class Tree {
public:
    // A failed check here or in the helpers below leaves only that function; the test is marked as
    // failed, but its body goes on.
    Tree() { QVERIFY(m_dir.isValid()); }
    ~Tree() {
        // A test may have removed the whole tree itself, as vanishingFolder does, and then there
        // is nothing to clean.
        if (!QFileInfo::exists(root()))
            return;
        // Rights are given back first: an ordinary user could not list or empty a folder left with
        // mode 0000, and rm would fail on it. This body runs before the destructor of m_dir, which
        // is then left with nothing to remove.
        QProcess::execute(QStringLiteral("chmod"),
                          {QStringLiteral("-R"), QStringLiteral("u+rwx"), m_dir.path()});
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), m_dir.path()});
    }

    QString root() const { return m_dir.path(); }
    // Plain joining keeps a trailing separator, so path("A/") ends in one, which is the form the
    // walk's folder lists use.
    QString path(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

    void folder(const QString& relative) const { QVERIFY(QDir().mkpath(path(relative))); }

    // Makes the missing parent folders too, so a test can describe a whole tree by its files. The
    // mode is set last, after the byte is written, and does not depend on the umask.
    void file(const QString& relative, mode_t mode = 0644) const {
        const QString full = path(relative);
        QVERIFY(QDir().mkpath(FolderOfPath(full)));
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        QCOMPARE(chmod(QFile::encodeName(full).constData(), mode), 0);
    }

    // The target is stored as given and need not exist. A relative one such as ".." is resolved
    // from the folder that holds the link, not from the current folder.
    void link(const QString& target, const QString& relative) const {
        QCOMPARE(symlink(QFile::encodeName(target).constData(),
                         QFile::encodeName(path(relative)).constData()),
                 0);
    }

private:
    QTemporaryDir m_dir;
};

// Breadth first with a queue, each folder's children in natural order: the order the walk
// must give.
QStringList ReferenceOrder(const QString& root) {
    // The list is its own queue: the loop reads entry i while children are appended behind it, so
    // a whole level is finished before the next begins. There is no guard against cycles, so use
    // it only on trees without links to folders.
    QStringList order{root + QLatin1Char('/')};
    for (qsizetype i = 0; i < order.size(); ++i) {
        QStringList children = QDir(order[i]).entryList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        std::sort(children.begin(), children.end(),
                  [](const QString& a, const QString& b) { return NaturallyBefore(a, b); });
        for (const QString& child : children)
            order.append(order[i] + child + QLatin1Char('/'));
    }
    return order;
}

// Takes its own copy, so the caller's list keeps its order.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// Runs body with the rights of an ordinary user: the administrator reads any folder
// whatever its permission bits, so an unlistable folder needs a process without them.
QStringList RunUnprivileged(const std::function<QStringList()>& body, bool* ran) {
    *ran = true;
    // A process that is already an ordinary user needs no child, and its result is returned
    // directly.
    if (geteuid() != 0)
        return body();
    // The child's memory is separate from the parent's, so its rows come back through this pipe as
    // text, one row to a line. Rows must therefore hold no line break.
    int channel[2];
    if (pipe(channel) != 0) {
        *ran = false;
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. Any failure ends the child with a non-zero code, which the parent reports
        // through ran.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const QByteArray out = body().join(QLatin1Char('\n')).toUtf8();
        qsizetype written = 0;
        // A write to a pipe may take fewer bytes than offered, so the loop goes on from where the
        // last one stopped.
        while (written < out.size()) {
            const ssize_t n = write(channel[1], out.constData() + written, out.size() - written);
            if (n <= 0)
                _exit(4);
            written += n;
        }
        // _exit skips the exit handlers and static destructors inherited from the parent. The
        // child also never returns into the test, where its copy of the Tree would delete the
        // folder the parent still uses.
        _exit(0);
    }
    // The parent must close its own writing end, or the read loop below would never see the end of
    // the data.
    close(channel[1]);
    QByteArray out;
    char buffer[4096];
    ssize_t n;
    // Reading comes before waiting: a child with more output than the pipe holds would block in
    // write, and a parent already in waitpid would then wait for ever.
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *ran = false;
        return {};
    }
    // Splitting an empty text would give a list with one empty string, so no output is turned into
    // an empty list here.
    return out.isEmpty() ? QStringList() : QString::fromUtf8(out).split(QLatin1Char('\n'));
}

} // namespace

// Runs the folder walk, the file lister, the acceptance rule and the row builders against real
// trees on disk. A test that needs files makes its own Tree, so the tests share no state.
// GetSubDirectories2016 grows a list of folders in place; FolderTreeRows and DroppedItemRows give
// the file rows that result, and their hooks let a test count calls, change the tree halfway or
// collect reports.
class TestFolderWalk : public QObject {
    Q_OBJECT

private slots:
    void walkOrder();
    void naturalOrder();
    void patterns_data();
    void patterns();
    void acceptance_data();
    void acceptance();
    void badFolderNames_data();
    void badFolderNames();
    void symbolicLinks();
    void undecodableNames();
    void severalStartingFolders();
    void unlistableFolder_data();
    void unlistableFolder();
    void vanishingFolder_data();
    void vanishingFolder();
    void deepTree_data();
    void deepTree();
    void throttledYield();
    void drop_data();
    void drop();
};

void TestFolderWalk::walkOrder() {
    Tree tree;
    for (const char* name : {"top.avi", "A/a.avi", "B/b.avi", "C/c.avi", "A/A1/a1.avi",
                             "A/A2/a2.avi", "B/B1/b1.avi", "A/A1/A11/a11.avi", "B/B1/B11/b11.avi"})
        tree.file(QString::fromLatin1(name));
    // A folder without files still belongs in the walk's list, although it adds no row. It is the
    // tenth folder, next to the start and the eight others that hold files.
    tree.folder(QStringLiteral("C/empty"));
    const QString start = tree.root() + QLatin1Char('/');

    QStringList list{start};
    int yields = 0;
    // The hooks are the yield function and the report function; the second is left empty here.
    GetSubDirectories2016(list, true, {[&] { ++yields; }, {}});
    QCOMPARE(list, ReferenceOrder(tree.root()));
    QCOMPARE(list.size(), 10);
    QVERIFY2(yields >= list.size(), "the walk lets the window's events run at every folder");

    // Without recursion only the children follow the start.
    QStringList shallow{start};
    GetSubDirectories2016(shallow, false);
    // The first four entries of the full order are the start, A, B and C, which is the first level
    // and nothing deeper.
    QCOMPARE(shallow, ReferenceOrder(tree.root()).mid(0, 4));

    // Files come folder by folder in the walk's order, the chosen folder's own first.
    const QStringList rows = FolderTreeRows(tree.root(), QStringLiteral("*.*"));
    QCOMPARE(rows.size(), 9);
    QCOMPARE(rows.first(), tree.path(QStringLiteral("top.avi")));
    qsizetype position = 0;
    for (const QString& row : rows) {
        // The index is that of the row's folder, separator included. It may stay the same or grow
        // from row to row; a folder missing from the list gives -1 and fails at once.
        const qsizetype at = list.indexOf(FolderOfPath(row));
        QVERIFY2(at >= position, qPrintable(row));
        position = at;
    }

    // A chosen folder given with its trailing separator gives the same rows.
    QCOMPARE(FolderTreeRows(start, QStringLiteral("*.*")), rows);
}

// However the file system keeps them, a folder's files and sub-folders come in the order a
// person reads them, the folder's own files before those of its sub-folders.
void TestFolderWalk::naturalOrder() {
    Tree tree;
    // Made in an order that is neither natural nor alphabetical.
    for (const char* name : {"clip10.avi", "Clip2.avi", "clip1.avi", "part10/b.avi",
                             "part2/z10.avi", "part2/z9.avi", "Part1/a.avi", "clip02b.avi"})
        tree.file(QString::fromLatin1(name));
    const QString root = tree.root() + QLatin1Char('/');
    // Letter case is ignored and digits compare by value, so Clip2 and clip02b both come before
    // clip10, and part2 before part10. Plain text order would put clip10 ahead of Clip2 only by
    // chance of case, and part10 ahead of part2.
    const QStringList expected = {
        root + "clip1.avi",   root + "Clip2.avi",    root + "clip02b.avi",   root + "clip10.avi",
        root + "Part1/a.avi", root + "part2/z9.avi", root + "part2/z10.avi", root + "part10/b.avi"};
    QCOMPARE(FolderTreeRows(tree.root(), QStringLiteral("*.avi")), expected);
    QCOMPARE(DroppedItemRows({tree.root()}), expected);
}

void TestFolderWalk::patterns_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("names");

    const QStringList avi{"a[1].avi", "clip.avi", "CLIP.AVI", "x..avi"};
    // The hidden file is expected in this table because the lister only matches names; leaving
    // hidden files out is the acceptance rule's part.
    QTest::newRow("* answer: every file, names without a dot too")
        << "*.*" << QStringList{".hidden.avi", "a[1].avi", "clip.avi",  "CLIP.AVI",
                                "movie.mp4",   "noext",    "notes.txt", "x..avi"};
    QTest::newRow("plain *") << "*"
                             << Sorted(QStringList{".hidden.avi", "a[1].avi", "clip.avi",
                                                   "CLIP.AVI", "movie.mp4", "noext", "notes.txt",
                                                   "x..avi"});
    QTest::newRow("avi answer, any case")
        << "*.avi" << QStringList{".hidden.avi", avi[0], avi[1], avi[2], avi[3]};
    QTest::newRow("upper-case answer")
        << "*.AVI" << QStringList{".hidden.avi", avi[0], avi[1], avi[2], avi[3]};
    // The pattern needs two dots in a row before the extension, so clip.avi does not match and
    // x..avi does.
    QTest::newRow(".avi answer gives two dots") << "*..avi" << QStringList{"x..avi"};
    QTest::newRow("question mark is one character") << "*.mp?" << QStringList{"movie.mp4"};
    // Read as a character set, a[1].* would match a name beginning with a1 and miss the file that
    // is really called a[1].avi.
    QTest::newRow("brackets are plain characters") << "a[1].*" << QStringList{"a[1].avi"};
    QTest::newRow("nothing matches") << "*.mkv" << QStringList{};
}

void TestFolderWalk::patterns() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, names);

    Tree tree;
    // clip.avi and CLIP.AVI are two files only where the file system tells case apart; elsewhere
    // the second would overwrite the first and the expected lists would not fit.
    for (const char* name : {"clip.avi", "CLIP.AVI", "x..avi", "movie.mp4", "noext", "notes.txt",
                             "a[1].avi", ".hidden.avi"})
        tree.file(QString::fromUtf8(name));
    tree.file(QStringLiteral("dir.avi/inner.avi")); // a folder is never listed as a file

    // Both sides are sorted, as this test asks which names are listed and not in what order.
    QCOMPARE(Sorted(ListFolderFiles(tree.root(), pattern)), Sorted(names));
    QCOMPARE(ListFolderFiles(tree.root() + QLatin1Char('/'), pattern).size(), names.size());
}

void TestFolderWalk::acceptance_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("added");

    QTest::newRow("ordinary file") << "clip.avi" << true;
    QTest::newRow("non-ASCII name") << QStringLiteral("Ünïcødé 日本.avi") << true;
    // A control character keeps a folder from being walked, as badFolderNames shows, but it does
    // not keep a file from being added.
    QTest::newRow("control character in a file name")
        << QStringLiteral("ctrl\u0001name.avi") << true;
    QTest::newRow("tilde name") << "~clip.avi" << false;
    QTest::newRow("office lock file") << "~$notes.avi" << false;
    QTest::newRow("writable hidden file (34)") << ".hidden.avi" << false;
    // Hidden alone is refused, yet hidden and read-only together is accepted: the word 34 is
    // turned away and 35 is not.
    QTest::newRow("read-only hidden file (35)") << ".hidden-locked.avi" << true;
    QTest::newRow("read-only file (33)") << "locked.avi" << true;
    QTest::newRow("link to a file (1056)") << "link.avi" << true;
    QTest::newRow("dangling link") << "dangling.avi" << false;
    QTest::newRow("FIFO") << "pipe.avi" << false;
}

void TestFolderWalk::acceptance() {
    QFETCH(QString, name);
    QFETCH(bool, added);

    Tree tree;
    for (const QString& file : {QStringLiteral("clip.avi"), QStringLiteral("Ünïcødé 日本.avi"),
                                QStringLiteral("ctrl\u0001name.avi"), QStringLiteral("~clip.avi"),
                                QStringLiteral("~$notes.avi"), QStringLiteral(".hidden.avi")})
        tree.file(file);
    tree.file(QStringLiteral(".hidden-locked.avi"), 0444);
    tree.file(QStringLiteral("locked.avi"), 0444);
    tree.link(tree.path(QStringLiteral("clip.avi")), QStringLiteral("link.avi"));
    tree.link(tree.path(QStringLiteral("gone.avi")), QStringLiteral("dangling.avi"));
    QCOMPARE(mkfifo(QFile::encodeName(tree.path(QStringLiteral("pipe.avi"))).constData(), 0644), 0);
    // This file is expected in each row's result, so a refused name is known to be missing by the
    // rule and not because the walk stopped early.
    tree.file(QStringLiteral("sub/plain.avi"));

    const QStringList rows = FolderTreeRows(tree.root(), QStringLiteral("*.*"));
    QCOMPARE(rows.contains(tree.path(name)), added);
    QVERIFY(rows.contains(tree.path(QStringLiteral("sub/plain.avi"))));
    QCOMPARE(IsAcceptedFolderFile(tree.root(), name), added);

    // The rows are exactly what the walk, the lister and the acceptance test give together,
    // each folder's files in natural order.
    QStringList folders{tree.root() + QLatin1Char('/')};
    GetSubDirectories2016(folders, true);
    QStringList composed;
    for (const QString& folder : folders) {
        // The walk's entries end in a separator, while the lister and the acceptance test are
        // given the folder without it.
        const QString d = folder.chopped(1);
        QStringList files = ListFolderFiles(d, QStringLiteral("*.*"));
        std::sort(files.begin(), files.end(),
                  [](const QString& a, const QString& b) { return NaturallyBefore(a, b); });
        for (const QString& file : std::as_const(files)) {
            // The filter comes after the sort, so refused files leave no trace in the order of the
            // others.
            if (IsAcceptedFolderFile(d, file))
                composed.append(NormalizePath(d + QLatin1Char('/') + file));
        }
    }
    QCOMPARE(rows, composed);
}

void TestFolderWalk::badFolderNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("walked");

    QTest::newRow("plain") << "Holiday 2021" << true;
    QTest::newRow("letters outside ASCII") << QStringLiteral("Ünïcødé 日本") << true;
    QTest::newRow("question mark") << "what?" << false;
    QTest::newRow("code 1") << QStringLiteral("bad\u0001name") << false;
    QTest::newRow("tab") << "bad\tname" << false;
    QTest::newRow("code 127") << QStringLiteral("bad\u007Fname") << false;
    QTest::newRow("code 133") << QStringLiteral("bad\u0085name") << false;
}

void TestFolderWalk::badFolderNames() {
    QFETCH(QString, name);
    QFETCH(bool, walked);

    Tree tree;
    tree.file(name + QStringLiteral("/inner.avi"));
    // The folder named deeper is harmless in itself. It shows that a refused folder takes its
    // whole subtree with it, not just its own files.
    tree.file(name + QStringLiteral("/deeper/deep.avi"));
    const QStringList rows = FolderTreeRows(tree.root(), QStringLiteral("*.avi"));
    const QStringList expected{tree.path(name + QStringLiteral("/inner.avi")),
                               tree.path(name + QStringLiteral("/deeper/deep.avi"))};
    // When the folder is walked, inner.avi comes before deep.avi because a folder's own files
    // precede those below it.
    QCOMPARE(rows, walked ? expected : QStringList());
}

void TestFolderWalk::symbolicLinks() {
    Tree tree;
    Tree outside;
    tree.file(QStringLiteral("A/a.avi"));
    tree.file(QStringLiteral("B/b.avi"));
    outside.file(QStringLiteral("o.avi"));
    tree.link(QStringLiteral(".."), QStringLiteral("A/up"));            // a cycle to the top
    tree.link(QStringLiteral("."), QStringLiteral("A/self"));           // a cycle to itself
    tree.link(tree.path(QStringLiteral("A")), QStringLiteral("B/toA")); // a second way into A
    tree.link(outside.root(), QStringLiteral("B/out1"));                // two ways to one folder
    tree.link(outside.root(), QStringLiteral("B/out2"));

    QStringList list{tree.root() + QLatin1Char('/')};
    int yields = 0;
    try {
        GetSubDirectories2016(list, true,
                              {[&] {
                                   // A walk caught in a cycle would hang the test. The yield hook
                                   // is called as the walk goes on, so throwing after 100000 calls
                                   // breaks out and turns the hang into a failure.
                                   if (++yields > 100000)
                                       throw std::runtime_error("walk does not end");
                               },
                               {}});
    } catch (const std::runtime_error&) {
        QFAIL("the walk followed a cycle without end");
    }
    QCOMPARE(list.size(), 4); // the top, A, B and the outside folder once
    // Resolving the links shows whether two entries are the same real folder. If removing
    // duplicates shortens the list, some folder was walked twice.
    QStringList canonical;
    for (const QString& folder : list)
        canonical.append(QFileInfo(folder).canonicalFilePath());
    canonical.removeDuplicates();
    QCOMPARE(canonical.size(), list.size());

    const QStringList rows = FolderTreeRows(tree.root(), QStringLiteral("*.avi"));
    // One row each for a.avi, b.avi and o.avi: B/toA adds no second a.avi, and the second link to
    // the outside folder adds no second o.avi.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.filter(QStringLiteral("/o.avi")).size(), 1);
}

// Names that are not valid UTF-8 are walked like any other, and each row holds the name's
// own bytes, so that it reaches the file again.
void TestFolderWalk::undecodableNames() {
    Tree tree;
    tree.file(QStringLiteral("good.avi"));
    const QByteArray root = QFile::encodeName(tree.root());
    // The entries are made by system calls from raw bytes, because 0xff and 0xfe cannot occur in
    // UTF-8 and the name on disk must not depend on a conversion from QString.
    const int file = open((root + "/bad\xff.avi").constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(file >= 0);
    close(file);
    QCOMPARE(mkdir((root + "/dir\xfe").constData(), 0755), 0);
    const int inner = open((root + "/dir\xfe/inner.avi").constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(inner >= 0);
    close(inner);

    const int other = open((root + "/other\xff.txt").constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(other >= 0);
    close(other);

    const QString bad = LocalNameFromBytes("bad\xff.avi");
    QStringList listed = ListFolderFiles(tree.root(), QStringLiteral("*.avi"));
    listed.sort();
    QCOMPARE(listed, (QStringList{bad, QStringLiteral("good.avi")}));
    const QStringList rows = FolderTreeRows(tree.root(), QStringLiteral("*.avi"));
    const QStringList expected{tree.path(bad), tree.path(QStringLiteral("good.avi")),
                               tree.path(LocalNameFromBytes("dir\xfe/inner.avi"))};
    QCOMPARE(rows, expected);
    // Opening needs the exact bytes. A row in which the odd byte had become a replacement
    // character would name a file that does not exist.
    for (const QString& row : rows)
        QVERIFY2(IsOpenableFile(row), qPrintable(row));
    // The four are bad, good and other in the top folder, and inner in the sub-folder; the .txt
    // file was left out by the earlier pattern.
    QCOMPARE(FolderTreeRows(tree.root(), QStringLiteral("*.*")).size(), 4);
}

// Starting entries stay first and in their order, a repeated one included; the folders
// below them follow once each.
void TestFolderWalk::severalStartingFolders() {
    Tree tree;
    tree.file(QStringLiteral("A/A1/x.avi"));
    tree.file(QStringLiteral("B/B1/y.avi"));
    const QString a = tree.path(QStringLiteral("A/"));
    const QString b = tree.path(QStringLiteral("B/"));
    QStringList list{a, b, a};
    GetSubDirectories2016(list, true);
    // A1 appears once although its parent was given twice, and the new folders stand after all
    // three starting entries, not after their own parent.
    QCOMPARE(list, (QStringList{a, b, a, a + QStringLiteral("A1/"), b + QStringLiteral("B1/")}));
}

void TestFolderWalk::unlistableFolder_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("sub-folder dropped with its files")
        << "" << QStringList{"top.avi", "open/i.avi", "open/deeper/j.avi"};
    QTest::newRow("chosen folder adds nothing") << "locked" << QStringList{};
}

void TestFolderWalk::unlistableFolder() {
    QFETCH(QString, chosen);
    QFETCH(QStringList, expected);

    Tree tree;
    tree.file(QStringLiteral("top.avi"));
    tree.file(QStringLiteral("locked/g.avi"));
    tree.file(QStringLiteral("locked/sub/h.avi"));
    tree.file(QStringLiteral("open/i.avi"));
    tree.file(QStringLiteral("open/deeper/j.avi"));
    // The tree must be reachable by the ordinary user that reads it.
    QCOMPARE(chmod(QFile::encodeName(tree.root()).constData(), 0755), 0);
    // The rights are taken away last, since the files inside could not be made by an ordinary user
    // afterwards.
    QCOMPARE(chmod(QFile::encodeName(tree.path(QStringLiteral("locked"))).constData(), 0000), 0);

    const QString folder = chosen.isEmpty() ? tree.root() : tree.path(chosen);
    bool ran = false;
    const QStringList rows = RunUnprivileged(
        [&] {
            QStringList list{folder + QLatin1Char('/')};
            GetSubDirectories2016(list, true);
            // An unlistable start must vanish from the list itself. This code may run in the
            // child, where a failed check would not reach the parent, so the fault is sent back as
            // a row that matches no expected one.
            if (!chosen.isEmpty() && !list.isEmpty())
                return QStringList{QStringLiteral("chosen folder kept")};
            return FolderTreeRows(folder, QStringLiteral("*.*"));
        },
        &ran);
    if (!ran)
        QSKIP("Cannot take the rights of an ordinary user here, and the administrator reads "
              "every folder whatever its permission bits");
    QStringList full;
    for (const QString& name : expected)
        full.append(tree.path(name));
    QCOMPARE(Sorted(rows), Sorted(full));
}

// The walk lets the window's events run; a handler may remove a folder meanwhile. The
// yield hook removes one folder at a chosen call: call 1 comes before the chosen folder is
// listed, call 2 before its only sub-folder is examined, call 3 before that one is listed.
// A removed folder is dropped quietly; only a hidden one, whose attribute word the walk
// must read, gives an error report, as any failure to read it would.
void TestFolderWalk::vanishingFolder_data() {
    QTest::addColumn<QString>("sub");
    QTest::addColumn<int>("atYield");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("expected");
    // The line number a report must name, or 0 when no report may come.
    QTest::addColumn<int>("reportedLine");

    QTest::newRow("sub-folder removed before it is listed")
        << "A" << 3 << "A" << QStringList{"top.avi"} << 0;
    // A is still there when its turn comes and gives a.avi; only A1 is gone before A's sub-folders
    // are read.
    QTest::newRow("deeper folder removed before it is collected")
        << "A" << 3 << "A/A1" << QStringList{"top.avi", "A/a.avi"} << 0;
    QTest::newRow("chosen folder removed") << "A" << 1 << "" << QStringList{} << 0;
    QTest::newRow("hidden sub-folder removed: its attributes cannot be read")
        << ".A" << 3 << ".A" << QStringList{"top.avi"} << 116;
}

void TestFolderWalk::vanishingFolder() {
    QFETCH(QString, sub);
    QFETCH(int, atYield);
    QFETCH(QString, removed);
    QFETCH(QStringList, expected);
    QFETCH(int, reportedLine);

    Tree tree;
    tree.file(QStringLiteral("top.avi"));
    tree.file(sub + QStringLiteral("/a.avi"));
    tree.file(sub + QStringLiteral("/A1/a1.avi"));
    const QString victim = removed.isEmpty() ? tree.root() : tree.path(removed);

    int calls = 0;
    QStringList reports;
    const WalkHooks hooks{[&] {
                              // The count rises with each yield and equals atYield once, so the
                              // removal happens a single time.
                              if (++calls == atYield)
                                  QDir(victim).removeRecursively();
                          },
                          [&](const QString& title, const QString& text) {
                              // Reports are collected and checked after the walk, so an unexpected
                              // one shows up in the comparison with its full text.
                              QCOMPARE(title, ErrorReportTitle());
                              reports.append(text);
                          }};
    const QStringList rows = FolderTreeRows(tree.root(), QStringLiteral("*.*"), hooks);
    QStringList full;
    for (const QString& name : expected)
        full.append(tree.path(name));
    QCOMPARE(rows, full);
    if (reportedLine == 0) {
        QCOMPARE(reports, QStringList());
    } else {
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports.first().contains(FolderWalkLocation() + QStringLiteral("at line ") +
                                          QString::number(reportedLine)),
                 qPrintable(reports.first()));
    }
}

void TestFolderWalk::deepTree_data() {
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<int>("levels");

    // One-letter names add two characters a level, so 1000 levels add about 2000 and test depth
    // alone. Names of 200 letters add 201 a level, so 25 levels add 5025 and pass the 4096 of
    // PATH_MAX on Linux.
    QTest::newRow("1000 levels") << 1 << 1000;
    QTest::newRow("past the path limit") << 200 << 25;
}

// Built with folder handles, as the deepest paths are longer than a path may be.
void TestFolderWalk::deepTree() {
    QFETCH(int, nameLength);
    QFETCH(int, levels);

    Tree tree;
    const QByteArray name(nameLength, 'd');
    int fd = open(QFile::encodeName(tree.root()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(fd >= 0);
    // Each round makes the next folder and a file beside it, then steps down. One folder handle is
    // held between rounds, so 1000 levels do not use up the process's open files. The deepest
    // folder gets no file.
    for (int level = 0; level < levels; ++level) {
        QCOMPARE(mkdirat(fd, name.constData(), 0755), 0);
        const int file = openat(fd, "f.avi", O_CREAT | O_WRONLY, 0644);
        QVERIFY(file >= 0);
        close(file);
        const int next = openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        QVERIFY(fd >= 0);
    }
    close(fd);

    QStringList list{tree.root() + QLatin1Char('/')};
    GetSubDirectories2016(list, true);
    int reachable = 0; // folders whose path (with its separator) fits the platform's limit
    for (int level = 0; level <= levels; ++level) {
        // With a root of 20 characters and names of 200, level 20 needs 20 + 1 + 20 * 201 = 4041
        // and fits, while level 21 needs 4242 and does not. Counting level 0, 21 folders are then
        // reachable.
        if (tree.root().size() + 1 + level * (nameLength + 1) < PATH_MAX)
            ++reachable;
    }
    QCOMPARE(list.size(), reachable);
    // The tree is a single chain, so each folder's path must begin with the one before it.
    for (int i = 1; i < list.size(); ++i)
        QVERIFY(list[i].startsWith(list[i - 1]));

    const QStringList rows = FolderTreeRows(tree.root(), QStringLiteral("*.avi"));
    for (const QString& row : rows)
        QVERIFY(QFile::encodeName(row).size() < PATH_MAX);
    // One folder may lack a row: the deepest one has no file, and near the limit a folder's path
    // can fit while the path with f.avi added does not.
    QVERIFY(rows.size() >= reachable - 1);
}

// The window's events run at most once per interval, however often the walk offers, and
// once an interval has passed the next offer runs them. Each clock here starts before the
// one it bounds, so it has seen at least as much time pass.
void TestFolderWalk::throttledYield() {
    constexpr int kIntervalMs = 50;
    int runs = 0;
    QElapsedTimer sinceCreated;
    sinceCreated.start();
    const std::function<void()> yield =
        ThrottledYield([&] { ++runs; }, std::chrono::milliseconds(kIntervalMs));
    for (int i = 0; i < 1000; ++i)
        yield();
    // The division rounds down, so if less than 50 ms have passed no run is allowed at all: the
    // first interval counts from creation. After 120 ms at most two are allowed.
    QVERIFY(runs <= sinceCreated.elapsed() / kIntervalMs);

    // Sleeping a little longer than the interval makes the next offer due, whenever the last run
    // was.
    QThread::msleep(kIntervalMs + 10);
    const int before = runs;
    QElapsedTimer sinceRun;
    sinceRun.start();
    yield();
    QCOMPARE(runs, before + 1);
    for (int i = 0; i < 1000; ++i)
        yield();
    // The run that was just required is taken off, and the clock started before it bounds the
    // further ones.
    QVERIFY(runs - before - 1 <= sinceRun.elapsed() / kIntervalMs);
    // Without a handler the result is an empty function too, not a wrapper around nothing.
    QVERIFY(!ThrottledYield({}, std::chrono::milliseconds(kIntervalMs)));
}

void TestFolderWalk::drop_data() {
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("expected");

    // The tree also holds one/~tmp.avi, which is missing here because files found inside a dropped
    // folder must pass the acceptance rule.
    const QStringList one{"one/a.avi", "one/sub/b.mp4"};
    const QStringList two{"two/c.avi"};
    QTest::newRow("folder then file")
        << QStringList{"one", "loose.avi"} << one + QStringList{"loose.avi"};
    QTest::newRow("file then folder")
        << QStringList{"loose.avi", "one"} << QStringList{"loose.avi"} + one;
    QTest::newRow("two folders, each tree once in order") << QStringList{"two", "one"} << two + one;
    QTest::newRow("the same folder twice adds it twice") << QStringList{"two", "two"} << two + two;
    // A file dropped by itself skips that rule, so its leading tilde does not matter.
    QTest::newRow("tilde file dropped is added")
        << QStringList{"~draft.avi"} << QStringList{"~draft.avi"};
    QTest::newRow("document added unchanged")
        << QStringList{"notes.txt"} << QStringList{"notes.txt"};
    // The row keeps the path through the link and is not rewritten to two/c.avi.
    QTest::newRow("link to a folder adds its tree")
        << QStringList{"link-two"} << QStringList{"link-two/c.avi"};
    QTest::newRow("vanished item skipped")
        << QStringList{"gone.avi", "loose.avi"} << QStringList{"loose.avi"};
}

void TestFolderWalk::drop() {
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, expected);

    Tree tree;
    for (const char* name : {"one/a.avi", "one/sub/b.mp4", "one/~tmp.avi", "two/c.avi", "loose.avi",
                             "~draft.avi", "notes.txt"})
        tree.file(QString::fromLatin1(name));
    tree.link(tree.path(QStringLiteral("two")), QStringLiteral("link-two"));

    QStringList paths;
    for (const QString& item : dropped)
        paths.append(tree.path(item));
    QStringList rows;
    for (const QString& item : expected)
        rows.append(tree.path(item));
    // The lists are compared unsorted, because rows must follow the order in which the items were
    // dropped.
    QCOMPARE(DroppedItemRows(paths), rows);
}

// Gives the program a main without a GUI application, so the tests run where there is no display.
QTEST_GUILESS_MAIN(TestFolderWalk)
#include "tst_folderwalk.moc"
