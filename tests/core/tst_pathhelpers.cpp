// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Failure.h"
#include "core/LocalName.h"
#include "core/PathHelpers.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace clipvane;

// Checks the helpers that work on paths as text and those that touch the disk. The text helpers
// get their path style as an argument, so Windows and POSIX rules are both tested on one machine.
// The disk helpers work in temporary folders, and the tests that depend on the home folder point
// HOME at such a folder before they call anything. A further group follows file names whose bytes
// are not valid UTF-8 from bytes to string, to URL and back to a real file.
class TestPathHelpers : public QObject {
    Q_OBJECT

private slots:
    void normalizePath_data();
    void normalizePath();
    void folderAndFileName_data();
    void folderAndFileName();
    void localNameKeepsEveryByte_data();
    void localNameKeepsEveryByte();
    void existenceTests();
    void writeBytesKeepsLongerTail();
    void writeBytesToMissingFolderFails();
    void desktopFolderEndsInOneSeparator();
    void desktopFolderFallsBackToVideosThenHome_data();
    void desktopFolderFallsBackToVideosThenHome();
    void homeFolderSign_data();
    void homeFolderSign();
    void listContainsTextIsExact();
};

// Separators are folded in pairs from the left, and an odd one out stays: two become one, while
// three become two. The result is therefore not always free of double separators.
void TestPathHelpers::normalizePath_data() {
    QTest::addColumn<QString>("windowsIn");
    QTest::addColumn<QString>("windowsOut");
    QTest::addColumn<QString>("posixIn");
    QTest::addColumn<QString>("posixOut");

    QTest::newRow("two then three") << R"(C:\\a\\\b)"
                                    << R"(C:\a\\b)"
                                    << "/a//b///c"
                                    << "/a/b//c";
    // Four at the front become two, which on Windows keeps the start of a network path.
    QTest::newRow("four leading") << R"(\\\\srv\share\\f)"
                                  << R"(\\srv\share\f)"
                                  << "////srv/share//f"
                                  << "//srv/share/f";
    // On Windows a single backslash at the front grows to two, while a single slash on POSIX stays
    // as it is.
    QTest::newRow("one leading") << R"(\x\y)"
                                 << R"(\\x\y)"
                                 << "/x/y"
                                 << "/x/y";
    // The styles part here: the Windows path keeps both leading backslashes, the POSIX path is
    // left with one slash.
    QTest::newRow("root stays root") << R"(\\a)"
                                     << R"(\\a)"
                                     << "//home/a"
                                     << "/home/a";
    QTest::newRow("clean path unchanged") << R"(C:\out\clip.avi)"
                                          << R"(C:\out\clip.avi)"
                                          << "/out/clip.avi"
                                          << "/out/clip.avi";
    // This is what joining a root that ends in a separator with another separator and a name
    // gives.
    QTest::newRow("drive root joined") << R"(C:\\clip.avi)"
                                       << R"(C:\clip.avi)"
                                       << "//clip.avi"
                                       << "/clip.avi";
    QTest::newRow("four in the middle") << R"(a\\\\b)"
                                        << R"(a\\b)"
                                        << "a////b"
                                        << "a//b";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
}

void TestPathHelpers::normalizePath() {
    QFETCH(QString, windowsIn);
    QFETCH(QString, windowsOut);
    QFETCH(QString, posixIn);
    QFETCH(QString, posixOut);
    QCOMPARE(NormalizePath(windowsIn, PathStyle::Windows), windowsOut);
    QCOMPARE(NormalizePath(posixIn, PathStyle::Posix), posixOut);
}

void TestPathHelpers::folderAndFileName_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");

    const int win = int(PathStyle::Windows);
    const int posix = int(PathStyle::Posix);
    QTest::newRow("win file") << win << R"(C:\a\b.avi)"
                              << R"(C:\a\)"
                              << "b.avi";
    QTest::newRow("win folder") << win << R"(C:\a\)"
                                << R"(C:\a\)"
                                << "";
    // A name without a separator has an empty folder, not a dot for the current one.
    QTest::newRow("win bare name") << win << "b.avi"
                                   << ""
                                   << "b.avi";
    QTest::newRow("posix file") << posix << "/a/b.avi"
                                << "/a/"
                                << "b.avi";
    QTest::newRow("posix folder") << posix << "/a/"
                                  << "/a/"
                                  << "";
    QTest::newRow("posix bare name") << posix << "b.avi"
                                     << ""
                                     << "b.avi";
    // On POSIX a backslash is an ordinary character, so only the slash divides this path.
    QTest::newRow("posix backslash is a name") << posix << R"(/a/b\c.avi)"
                                               << "/a/"
                                               << R"(b\c.avi)";
}

void TestPathHelpers::folderAndFileName() {
    QFETCH(int, style);
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QCOMPARE(FolderOfPath(path, PathStyle(style)), folder);
    QCOMPARE(FileNameOfPath(path, PathStyle(style)), name);
}

// utf8 tells whether the bytes are valid UTF-8 as a whole; a single bad byte makes it false.
void TestPathHelpers::localNameKeepsEveryByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    QTest::newRow("ascii") << QByteArray("clip 1.avi") << true;
    QTest::newRow("accents and emoji") << QByteArray("caf\xc3\xa9 \xf0\x9f\x8e\xac"
                                                     ".mp4")
                                       << true;
    // The byte e9 announces a sequence of three bytes, but a dot follows it.
    QTest::newRow("latin-1 accent") << QByteArray("caf\xe9.avi") << false;
    QTest::newRow("cut sequence at the end") << QByteArray("clip\xe2\x82") << false;
    // The literal is split because c is a hexadecimal digit and would otherwise be read as part of
    // the \x80 escape. The same goes for the b in two rows below.
    QTest::newRow("lone continuation") << QByteArray("\x80"
                                                     "clip")
                                       << false;
    // A careless decoder would read c0 af as a slash and so split the name in two.
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                  "b")
                                    << false;
    // These three bytes spell U+DC80, half of a surrogate pair, which UTF-8 does not allow on its
    // own.
    QTest::newRow("encoded surrogate") << QByteArray("a\xed\xb2\x80"
                                                     "b")
                                       << false;
    // The four bytes would give 0x110000, one more than the highest code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("valid beside invalid")
        << QByteArray("\xc3\xa9\xff\xf0\x9f\x8e\xac\xfe") << false;
    // In rising order no leading byte is followed by a continuation byte, so none of these 128
    // bytes is part of a valid character.
    QTest::newRow("every high byte") << [] {
        QByteArray all;
        for (int b = 0x80; b <= 0xFF; ++b)
            all.append(char(b));
        return all;
    }() << false;
}

// Takes each name from bytes to string and back, through its shown form and a file URL, and
// finally to a file on disk. Valid names must equal Qt's own decoding, so ordinary names are not
// changed by the extra care.
void TestPathHelpers::localNameKeepsEveryByte() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);

    const QString name = LocalNameFromBytes(bytes);
    QCOMPARE(LocalNameBytes(name), bytes);
    QCOMPARE(HoldsNonUtf8Bytes(name), !utf8);
    const QString shown = ShownLocalName(name);
    QVERIFY(!HoldsNonUtf8Bytes(shown));
    if (utf8) {
        QCOMPARE(name, QString::fromUtf8(bytes));
        QCOMPARE(shown, name);
    } else {
        QVERIFY(shown.contains(QChar::ReplacementCharacter));
        // The shown form replaces characters one for one, so the length stays the same while the
        // original bytes can no longer be recovered from it.
        QCOMPARE(shown.size(), name.size());
    }

    // As a file URL, also written out as text, the name keeps its bytes.
    const QString url = QStringLiteral("/v/") + name;
    QCOMPARE(LocalNameOfFileUrl(LocalFileUrl(url)), url);
    QCOMPARE(LocalNameOfFileUrl(QUrl(LocalFileUrl(url).toString())), url);

    // The name reaches the file of those bytes, which Qt's own encoding would miss.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The path is put together as bytes, because going through a QString and Qt's encoding would
    // change the invalid ones.
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + bytes;
    QFile file;
    // Opening with fopen() takes the bytes as they are. AutoCloseHandle makes close() close the C
    // stream as well.
    QVERIFY(
        file.open(::fopen(path.constData(), "w"), QIODevice::WriteOnly, QFile::AutoCloseHandle));
    file.close();
    const QString local = dir.path() + u'/' + name;
    QVERIFY(PathExists(local));
    QVERIFY(!IsFolder(local));
    DeleteFileQuietly(local);
    QVERIFY(!PathExists(local));
}

void TestPathHelpers::existenceTests() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("clip.avi"));
    WriteBytesToFile("x", file);

    QVERIFY(PathExists(dir.path()));
    QVERIFY(IsFolder(dir.path()));
    QVERIFY(PathExists(file));
    QVERIFY(!IsFolder(file));
    // An empty path counts as neither existing nor a folder, so callers may ask without checking
    // for it first.
    QVERIFY(!PathExists(QString()));
    QVERIFY(!IsFolder(QString()));
    QVERIFY(!PathExists(dir.filePath(QStringLiteral("missing"))));

    DeleteFileQuietly(file);
    QVERIFY(!PathExists(file));
    DeleteFileQuietly(file); // already gone: still quiet
    DeleteFileQuietly(QString());
}

// Writing starts at the first byte and does not shorten the file: abc over 0123456789 changes
// three bytes and leaves 3456789 behind. Whoever needs only the new content must delete the old
// file first.
void TestPathHelpers::writeBytesKeepsLongerTail() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.bin"));
    WriteBytesToFile("0123456789", file);
    WriteBytesToFile("abc", file);
    QFile read(file);
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll(), QByteArray("abc3456789"));
}

// Missing parent folders are not created; the failure reaches the caller as an exception.
void TestPathHelpers::writeBytesToMissingFolderFails() {
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(Failure,
                             WriteBytesToFile("x", dir.filePath(QStringLiteral("no/such/file"))));
}

// Runs with the real home folder of whoever starts the test, so it can check only the form of the
// result: longer than a lone separator, and ending in exactly one.
void TestPathHelpers::desktopFolderEndsInOneSeparator() {
    const QString desktop = DesktopFolder();
    QVERIFY(desktop.size() > 1);
    QVERIFY(desktop.endsWith(SeparatorOf()));
    QVERIFY(!desktop.endsWith(QString(2, SeparatorOf())));
}

void TestPathHelpers::desktopFolderFallsBackToVideosThenHome_data() {
    QTest::addColumn<QStringList>("folders"); // made below the home folder
    QTest::addColumn<QString>("expected");    // below the home folder

    QTest::newRow("desktop") << QStringList{"Desktop", "Videos"} << "Desktop/";
    QTest::newRow("no desktop: videos") << QStringList{"Videos"} << "Videos/";
    QTest::newRow("neither: home") << QStringList{} << "";
    // The test makes a plain file for a name with the :file suffix. With no Videos folder either,
    // the result falls through to the home folder.
    QTest::newRow("a desktop that is a file does not count") << QStringList{"Desktop:file"} << "";
    // A plain Desktop folder exists as well, so this row shows that the configured name goes
    // first.
    QTest::newRow("the desktop named in user-dirs.dirs")
        << QStringList{"Schreibtisch", "Desktop", "Videos"} << "Schreibtisch/";
}

void TestPathHelpers::desktopFolderFallsBackToVideosThenHome() {
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Symbolic links are resolved up front, so the comparison at the end does not fail over two
    // spellings of one folder.
    const QString root = QDir(home.path()).canonicalPath();
    test::ScopedEnv homeVariable("HOME", QFile::encodeName(root));
    // HOME alone is not enough: an inherited XDG_CONFIG_HOME would lead to the user's real
    // user-dirs.dirs.
    test::ScopedEnv configVariable("XDG_CONFIG_HOME", QFile::encodeName(root + "/.config"));
    for (const QString& folder : folders) {
        if (folder.endsWith(":file")) {
            // The five characters cut off are ":file", so "Desktop:file" makes a file called
            // Desktop.
            QFile file(root + '/' + folder.chopped(5));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir(root).mkpath(folder));
        }
    }
    if (folders.contains("Schreibtisch")) {
        QVERIFY(QDir(root).mkpath(".config"));
        // The file is closed at the end of this block, which puts the line on disk before
        // DesktopFolder() reads it.
        QFile dirs(root + "/.config/user-dirs.dirs");
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    }

    QCOMPARE(DesktopFolder(), root + '/' + expected);
}

// The sign < is needed because an unchanged result may itself begin with ~, as in "<~ana/out".
void TestPathHelpers::homeFolderSign_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // "~" stands for the home folder; "<" for unchanged

    QTest::newRow("home alone") << "~"
                                << "~";
    QTest::newRow("below home") << "~/Videos/out"
                                << "~/Videos/out";
    QTest::newRow("home with a separator") << "~/"
                                           << "~/";
    QTest::newRow("another user's home stays") << "~ana/out"
                                               << "<~ana/out";
    QTest::newRow("in the middle stays") << "/srv/~/out"
                                         << "</srv/~/out";
    QTest::newRow("a name starting with ~ stays") << "~out"
                                                  << "<~out";
    QTest::newRow("empty stays") << ""
                                 << "<";
}

void TestPathHelpers::homeFolderSign() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    QTemporaryDir home;
    test::ScopedEnv homeVariable("HOME", QFile::encodeName(home.path()));
    // Makes sure Qt sees the changed HOME; otherwise the comparison below would be made against
    // another folder.
    QCOMPARE(QDir::homePath(), home.path());
    // "~/Videos/out" becomes the temporary home followed by /Videos/out, "<~ana/out" becomes
    // ~ana/out, and a lone < becomes the empty string.
    const QString want = expected.startsWith('<') ? expected.mid(1) : home.path() + expected.mid(1);
    QCOMPARE(ExpandHomeFolder(typed), want);
}

// Case counts even for a Windows path, so c:\a.avi is not found beside C:\A.avi, and an empty list
// holds nothing.
void TestPathHelpers::listContainsTextIsExact() {
    const QStringList rows{QStringLiteral("C:\\A.avi"), QStringLiteral("/v/b.avi")};
    QVERIFY(ListContainsText(rows, QStringLiteral("C:\\A.avi")));
    QVERIFY(!ListContainsText(rows, QStringLiteral("c:\\a.avi")));
    QVERIFY(!ListContainsText({}, QStringLiteral("x")));
}

QTEST_GUILESS_MAIN(TestPathHelpers)
#include "tst_pathhelpers.moc"
