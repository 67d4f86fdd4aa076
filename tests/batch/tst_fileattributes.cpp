// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/FileAttributes.h"
#include "core/Failure.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace clipvane;

// Checks how the file helpers classify entries on disk: their attribute word, whether they may be
// opened, which characters spoil a name and what counts as the root. Qt Test runs initTestCase
// before the other slots to fill one fixture folder, and the tests then only read it, so they do
// not depend on each other's order. A slot ending in _data builds a table first, and its partner
// runs once for each row. The name and root tests work on strings alone and touch no entry.
class TestFileAttributes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void attributeWord_data();
    void attributeWord();
    void missingEntry();
    void openable_data();
    void openable();
    void badNameChar_data();
    void badNameChar();
    void rootFolder();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void makeFile(const QString& name, mode_t mode = 0644);

    // Removed with the test object. The unreadable and read-only files do not hinder that, since
    // deleting a file needs rights on its folder, not on the file.
    QTemporaryDir m_dir;
};

void TestFileAttributes::makeFile(const QString& name, mode_t mode) {
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // The mode is set after writing, so even a file meant to be 0444 or 0000 gets its byte first.
    // An explicit chmod also keeps the umask from changing the mode.
    QCOMPARE(chmod(QFile::encodeName(path(name)).constData(), mode), 0);
}

// One fixture folder with every kind of entry the table below asks about.
void TestFileAttributes::initTestCase() {
    QVERIFY(m_dir.isValid());
    makeFile(QStringLiteral("plain.avi"));
    makeFile(QStringLiteral(".hidden.avi"));
    makeFile(QStringLiteral("locked.avi"), 0444);
    makeFile(QStringLiteral(".hidden-locked.avi"), 0444);
    makeFile(QStringLiteral("unreadable.avi"), 0000);
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral(".hidden-folder")));
    QVERIFY(QFile::link(path(QStringLiteral("plain.avi")), path(QStringLiteral("link.avi"))));
    QVERIFY(QFile::link(path(QStringLiteral("folder")), path(QStringLiteral("link-folder"))));
    // The target gone.avi is never made, so the link exists while what it points to does not.
    QVERIFY(QFile::link(path(QStringLiteral("gone.avi")), path(QStringLiteral("dangling.avi"))));
    QCOMPARE(mkfifo(QFile::encodeName(path(QStringLiteral("pipe.avi"))).constData(), 0644), 0);
}

void TestFileAttributes::attributeWord_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("word");

    // The expected words are sums: a regular file gives 32, read-only adds 1, hidden adds 2 and a
    // link adds 1024. So a hidden read-only file is 32 + 2 + 1 = 35, and a link to a folder is
    // 1024 + 16 = 1040.
    QTest::newRow("regular file") << "plain.avi" << 32;
    QTest::newRow("hidden file") << ".hidden.avi" << 34;
    QTest::newRow("read-only file") << "locked.avi" << 33;
    QTest::newRow("hidden read-only file") << ".hidden-locked.avi" << 35;
    QTest::newRow("folder") << "folder" << 16;
    QTest::newRow("folder with trailing slash") << "folder/" << 16;
    QTest::newRow("hidden folder") << ".hidden-folder" << 18;
    QTest::newRow("link to a file") << "link.avi" << 1056;
    QTest::newRow("link to a folder") << "link-folder" << 1040;
    QTest::newRow("dangling link") << "dangling.avi" << 1024;
    QTest::newRow("FIFO") << "pipe.avi" << 0;
}

void TestFileAttributes::attributeWord() {
    QFETCH(QString, name);
    QFETCH(int, word);
    QCOMPARE(AttributeWord(path(name)), word);
    // The optional must hold a value even when the word is 0, as for the FIFO; an empty one means
    // that no entry was found.
    QCOMPARE(TryAttributeWord(path(name)), std::optional<int>(word));
}

void TestFileAttributes::missingEntry() {
    // Three ways to have no entry: a name that does not exist, an empty path, and a path that goes
    // through a regular file as if it were a folder.
    for (const QString& missing : {path(QStringLiteral("nothing.avi")), QString(),
                                   path(QStringLiteral("plain.avi/inside"))}) {
        QVERIFY_THROWS_EXCEPTION(Failure, AttributeWord(missing));
        QCOMPARE(TryAttributeWord(missing), std::nullopt);
    }
}

void TestFileAttributes::openable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("openable");

    QTest::newRow("regular file") << "plain.avi" << true;
    QTest::newRow("read-only file") << "locked.avi" << true;
    QTest::newRow("hidden file") << ".hidden.avi" << true;
    QTest::newRow("link to a file") << "link.avi" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("link to a folder") << "link-folder" << false;
    QTest::newRow("dangling link") << "dangling.avi" << false;
    QTest::newRow("missing") << "nothing.avi" << false;
    QTest::newRow("empty path") << "" << false;
    // Opening a FIFO for reading would wait for a writer and freeze the window.
    QTest::newRow("FIFO") << "pipe.avi" << false;
    // Its own permissions play no part: the conversion tells the user why it fails.
    QTest::newRow("no read permission") << "unreadable.avi" << true;
}

void TestFileAttributes::openable() {
    QFETCH(QString, name);
    QFETCH(bool, openable);
    // An empty name is passed on as an empty path, because path() would turn it into the fixture
    // folder itself.
    QCOMPARE(IsOpenableFile(name.isEmpty() ? QString() : path(name)), openable);
}

void TestFileAttributes::badNameChar_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bad");

    QTest::newRow("plain") << "Holiday 2021" << false;
    QTest::newRow("letters outside ASCII") << QStringLiteral("Ünïcødé café 日本語") << false;
    // Code 160 is the first one accepted again after the refused run that the rows below probe at
    // 127, 133 and 159.
    QTest::newRow("code 160 and above") << QStringLiteral("a\u00A0b\u00FF") << false;
    QTest::newRow("question mark") << "what?" << true;
    QTest::newRow("tab") << "a\tb" << true;
    QTest::newRow("code 1") << QStringLiteral("a\u0001b") << true;
    QTest::newRow("code 31") << QStringLiteral("a\u001Fb") << true;
    QTest::newRow("code 127") << QStringLiteral("a\u007Fb") << true;
    QTest::newRow("code 133") << QStringLiteral("a\u0085b") << true;
    QTest::newRow("code 159") << QStringLiteral("a\u009Fb") << true;
    QTest::newRow("empty") << "" << false;
}

void TestFileAttributes::badNameChar() {
    QFETCH(QString, name);
    QFETCH(bool, bad);
    QCOMPARE(HasBadNameChar(name), bad);
}

void TestFileAttributes::rootFolder() {
    QVERIFY(IsRootFolder(QStringLiteral("/")));
    // Repeated separators still name the root, while an empty path does not.
    QVERIFY(IsRootFolder(QStringLiteral("//")));
    QVERIFY(!IsRootFolder(QStringLiteral("/home/")));
    QVERIFY(!IsRootFolder(QString()));
}

QTEST_GUILESS_MAIN(TestFileAttributes)
#include "tst_fileattributes.moc"
