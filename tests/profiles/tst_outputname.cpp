// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiles/OutputName.h"
#include "profiles/ProfileFormValues.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace clipvane;

namespace {

// Makes an empty file, and empties one that already exists, because WriteOnly truncates. The
// handle closes when the function ends. If the open fails the running test is marked as failed,
// but QVERIFY2 returns only from this helper and not from its caller.
void touch(const QString& path) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

// The name a real folder yields for a source converted into it.
QString freeNameIn(const QString& prefix, const QString& source, const QString& extension) {
    // The source goes into the search twice: its base name builds the candidates, and its full
    // path lets isTaken refuse the source itself even when it isn't on disk.
    const std::optional<QString> name =
        OutputName::findFree(prefix, OutputName::baseName(source), extension,
                             [&](const QString& c) { return OutputName::isTaken(c, source); });
    // No expected path equals this text, so an exhausted search shows as an ordinary mismatch in
    // the caller's QCOMPARE instead of reading an empty optional.
    return name.value_or(QStringLiteral("<none>"));
}

} // namespace

// Rules about text alone are checked with fixed paths that need not exist. Rules about what stands
// on disk get a fresh temporary folder for each data row, so no row sees the files of another.
class TestOutputName : public QObject {
    Q_OBJECT

private slots:
    void baseName_data();
    void baseName();
    void folderPrefix_data();
    void folderPrefix();
    void numbering();
    void everyEntryCountsAsTaken_data();
    void everyEntryCountsAsTaken();
    void sourceIsNeverTheDestination();
    void blanksAreTrimmed();
    void givesUpAfterTheLastNumber();
    void extensionIsAppendedAsItStands();
    void longNamesAreShortenedToFit_data();
    void longNamesAreShortenedToFit();
    void reserveCreatesExclusively_data();
    void reserveCreatesExclusively();
};

// The name runs from the last separator to the last dot after it: "a.b.c.flv" loses only ".flv".
void TestOutputName::baseName_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("base");
    QTest::newRow("one extension") << "/v/clip.flv"
                                   << "clip";
    QTest::newRow("several dots") << "/v/a.b.c.flv"
                                  << "a.b.c";
    QTest::newRow("blank and dots") << "/v/My Clip.part2.flv"
                                    << "My Clip.part2";
    QTest::newRow("no dot") << "/v/clip"
                            << "clip";
    // The dot must be looked for in the file name alone. Cutting the whole path at its last dot
    // would end inside "dir.x" and lose "clip".
    QTest::newRow("dot only in folder") << "/v/dir.x/clip"
                                        << "clip";
    QTest::newRow("dot-file") << "/v/.clip.avi"
                              << ".clip";
    QTest::newRow("trailing dot") << "/v/clip."
                                  << "clip";
    // Blanks pass through baseName untouched; findFree removes them when it builds a candidate, as
    // blanksAreTrimmed checks.
    QTest::newRow("blanks kept here") << "/v/ clip .flv"
                                      << " clip ";
}

void TestOutputName::baseName() {
    QFETCH(QString, source);
    QFETCH(QString, base);
    QCOMPARE(OutputName::baseName(source), base);
}

void TestOutputName::folderPrefix_data() {
    QTest::addColumn<bool>("option3");
    QTest::addColumn<bool>("option4");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("fixed folder") << true << false << "/out"
                                  << "/out/";
    // The separator is appended without looking at what the text ends in, so "/out/" becomes
    // "/out//". The doubling does no harm because findFree reduces it to one, which numbering
    // checks.
    QTest::newRow("fixed folder with separator") << true << false << "/out/"
                                                 << "/out//";
    // The source's folder arrives as "/v/" and gets one more separator. The typed folder is
    // ignored here.
    QTest::newRow("beside the source") << false << true << "/out"
                                       << "/v//";
    // With neither option set the prefix is empty, and the result is then a bare name such as
    // "clip.avi".
    QTest::newRow("neither") << false << false << "/out"
                             << "";
    // "~" (the home folder, here /home/ana) at the start of a typed folder.
    QTest::newRow("below home") << true << false << "~/Videos"
                                << "/home/ana/Videos/";
    QTest::newRow("home") << true << false << "~"
                          << "/home/ana/";
    QTest::newRow("beside the source, the box unread") << false << true << "~/Videos"
                                                       << "/v//";
}

void TestOutputName::folderPrefix() {
    QFETCH(bool, option3);
    QFETCH(bool, option4);
    QFETCH(QString, text2);
    QFETCH(QString, prefix);
    ProfileFormValues values;
    values.Option3 = option3;
    values.Option4 = option4;
    values.Text2 = text2;
    // HOME is fixed so that the expected paths for "~" don't depend on the account that runs the
    // test.
    test::ScopedEnv home("HOME", "/home/ana");
    QCOMPARE(OutputName::folderPrefix(QStringLiteral("/v/clip.flv"), values), prefix);
}

void TestOutputName::numbering() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // This source lies outside the output folder, so only the files made below can make a name
    // taken.
    const QString source = QStringLiteral("/nowhere/clip.flv");
    const QString folder = out.path();

    QCOMPARE(freeNameIn(folder + u'/', source, ".avi"), folder + "/clip.avi");
    touch(folder + "/clip.avi");
    // Numbers start at 0: the order is clip.avi, clip0.avi, clip1.avi.
    QCOMPARE(freeNameIn(folder + u'/', source, ".avi"), folder + "/clip0.avi");
    touch(folder + "/clip0.avi");
    QCOMPARE(freeNameIn(folder + u'/', source, ".avi"), folder + "/clip1.avi");
    // A folder given with its separator yields no doubled separator.
    QCOMPARE(freeNameIn(folder + "//", source, ".avi"), folder + "/clip1.avi");
    // A gap is filled: the first free name wins, not one past the highest.
    QFile::remove(folder + "/clip0.avi");
    // Now clip.avi and clip1.avi stand and clip0.avi is gone. Each search starts again from the
    // plain name, so it meets the gap before it reaches clip1.
    touch(folder + "/clip1.avi");
    QCOMPARE(freeNameIn(folder + u'/', source, ".avi"), folder + "/clip0.avi");
}

void TestOutputName::everyEntryCountsAsTaken_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("file") << "file";
    QTest::newRow("folder") << "folder";
    QTest::newRow("read-only file") << "readonly";
    QTest::newRow("link to a file") << "link";
    QTest::newRow("dangling link") << "dangling";
    QTest::newRow("link to a folder") << "folderlink";
}

void TestOutputName::everyEntryCountsAsTaken() {
    QFETCH(QString, kind);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString folder = out.path();
    const QString target = folder + "/clip.avi";
    // The file and the folder the link rows point to are made for every row. Neither has the name
    // under test, so the other rows aren't affected.
    touch(folder + "/other");
    QDir(folder).mkdir("sub");

    if (kind == "file") {
        touch(target);
    } else if (kind == "folder") {
        QVERIFY(QDir(folder).mkdir("clip.avi"));
    } else if (kind == "readonly") {
        touch(target);
        // A name is taken because something stands there, whether or not it could be written to.
        QFile::setPermissions(target, QFileDevice::ReadOwner);
    } else if (kind == "link") {
        QVERIFY(QFile::link(folder + "/other", target));
    } else if (kind == "dangling") {
        // QFileInfo::exists follows links and reports a dangling one as absent, so isTaken has to
        // look at the entry itself for this row to pass.
        QVERIFY(QFile::link(folder + "/missing", target));
    } else if (kind == "folderlink") {
        QVERIFY(QFile::link(folder + "/sub", target));
    }

    QVERIFY(OutputName::isTaken(target, QStringLiteral("/nowhere/clip.flv")));
    QCOMPARE(freeNameIn(folder + u'/', "/nowhere/clip.flv", ".avi"), folder + "/clip0.avi");
    // The counter-check: without it, an isTaken that always answers yes would pass the first
    // assertion.
    QVERIFY(!OutputName::isTaken(folder + "/clip0.avi", QStringLiteral("/nowhere/clip.flv")));
}

void TestOutputName::sourceIsNeverTheDestination() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path();

    // An ordinary source converted beside itself with its own extension.
    touch(folder + "/clip.avi");
    ProfileFormValues beside;
    beside.Option4 = true;
    const QString prefix = OutputName::folderPrefix(folder + "/clip.avi", beside);
    // The prefix ends in two separators here, yet the result has one. The source occupies
    // clip.avi, so its result moves to clip0.avi.
    QCOMPARE(freeNameIn(prefix, folder + "/clip.avi", ".avi"), folder + "/clip0.avi");

    // A dot-file source, hidden from a plain directory listing.
    touch(folder + "/.clip.avi");
    // The base name is ".clip", so the number goes behind it and the result stays a dot-file.
    QCOMPARE(freeNameIn(folder + u'/', folder + "/.clip.avi", ".avi"), folder + "/.clip0.avi");

    // The source spelled differently (doubled separator, "." step) is still the source,
    // even where it cannot be seen on disk.
    const QString missing = folder + "/gone.avi";
    // gone.avi is never created, so only the comparison with the source can make it taken. Both
    // paths must be brought to one spelling first, or "//./" would hide that they match.
    QVERIFY(OutputName::isTaken(missing, folder + "//./gone.avi"));
    // Another extension makes another file, and nothing of that name is on disk, so the name is
    // free.
    QVERIFY(!OutputName::isTaken(missing, folder + "/gone.flv"));
}

void TestOutputName::blanksAreTrimmed() {
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString folder = out.path();
    QCOMPARE(freeNameIn(folder + u'/', "/v/  clip .flv", ".avi"), folder + "/clip.avi");
    touch(folder + "/clip.avi");
    // The number follows the trimmed base, giving "clip0" and not "clip 0".
    QCOMPARE(freeNameIn(folder + u'/', "/v/  clip .flv", ".avi"), folder + "/clip0.avi");
    // Only spaces at the ends are removed. A tab is not a blank here, and it also shields the
    // spaces behind it, so this text comes back unchanged.
    QCOMPARE(OutputName::trimBlanks(QStringLiteral("\t a b \t")), QStringLiteral("\t a b \t"));
    QCOMPARE(OutputName::trimBlanks(QStringLiteral("   ")), QString());
}

void TestOutputName::givesUpAfterTheLastNumber() {
    QStringList tried;
    const std::optional<QString> name =
        OutputName::findFree(QStringLiteral("/out/"), QStringLiteral("clip"),
                             QStringLiteral(".avi"), [&](const QString& candidate) {
                                 // Refusing every candidate while noting it down shows the whole
                                 // order of the search without touching the disk.
                                 tried << candidate;
                                 return true;
                             });
    QVERIFY(!name);
    // The plain name and the numbers 0 to 32767 make 1 + 32768 = 32769 attempts.
    QCOMPARE(tried.size(), 32769);
    QCOMPARE(tried.first(), QStringLiteral("/out/clip.avi"));
    QCOMPARE(tried.at(1), QStringLiteral("/out/clip0.avi"));
    QCOMPARE(tried.last(), QStringLiteral("/out/clip32767.avi"));

    // The very last number is still offered when it is the one free name.
    const std::optional<QString> last = OutputName::findFree(
        QStringLiteral("/out/"), QStringLiteral("clip"), QStringLiteral(".avi"),
        [](const QString& candidate) { return candidate != "/out/clip32767.avi"; });
    // Guards the upper end of the loop: stopping one number early would return nothing here.
    QCOMPARE(last.value_or(QString()), QStringLiteral("/out/clip32767.avi"));
}

void TestOutputName::extensionIsAppendedAsItStands() {
    // Nothing is ever taken, so the first candidate wins and the results below can be read without
    // checking the optional.
    auto never = [](const QString&) { return false; };
    // No dot is put in: "clip" and "avi" join to "clipavi", so the caller's extension must bring
    // its own.
    QCOMPARE(*OutputName::findFree("/out/", "clip", "avi", never), QStringLiteral("/out/clipavi"));
    QCOMPARE(*OutputName::findFree("/out/", "clip", "", never), QStringLiteral("/out/clip"));
    QCOMPARE(*OutputName::findFree("/out/", "clip", ".GIF", never),
             QStringLiteral("/out/clip.GIF"));
    QCOMPARE(*OutputName::findFree("", "clip", ".avi", never), QStringLiteral("clip.avi"));
}

// A name at the file system's limit still gets a free name, and so does one the extension
// takes over the limit: the base name gives way, never the number or the extension.
void TestOutputName::longNamesAreShortenedToFit_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("taken"); // names taken in turn before the one asked for
    QTest::addColumn<QString>("expected");

    // 251 characters and the 4 of ".avi" make 255 bytes, the usual limit for one name on Linux
    // file systems.
    const QString a251(251, u'a');
    const QString wide = QString(84, QChar(0x65E5)); // 252 bytes in UTF-8
    QTest::newRow("at the limit, free") << a251 << 0 << a251 + ".avi";
    // "0.avi" needs 5 bytes, so the base gives up one character: 250 + 5 = 255.
    QTest::newRow("at the limit, taken") << a251 << 1 << a251.left(250) + "0.avi";
    // Eleven names are gone, the plain one and 0 to 9. The next number has two digits, which
    // leaves 255 - 6 = 249 characters for the base.
    QTest::newRow("at the limit, ten taken") << a251 << 11 << a251.left(249) + "10.avi";
    // 253 + 4 = 257 bytes is two over, so the base is cut to 251 even with no number.
    QTest::newRow("over the limit with the extension") << QString(253, u'a') << 0 << a251 + ".avi";
    // The limit counts bytes, not characters: 84 x 3 + 4 = 256 is one too many. A whole character
    // has to go, which leaves 83 x 3 + 4 = 253.
    QTest::newRow("three-byte characters") << wide << 0 << wide.left(83) + ".avi";
    // The number fits into the room left by that cut: 249 + 5 = 254, so the base stays at 83
    // characters.
    QTest::newRow("three-byte characters, taken") << wide << 1 << wide.left(83) + "0.avi";
}

void TestOutputName::longNamesAreShortenedToFit() {
    QFETCH(QString, base);
    QFETCH(int, taken);
    QFETCH(QString, expected);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString prefix = out.path() + u'/';
    const QString source = QStringLiteral("/v/") + base + QStringLiteral(".ts");
    // Each pass really creates the file it found free, which pushes the next search on by one
    // number.
    for (int i = 0; i < taken; ++i)
        QCOMPARE(OutputName::reserve(freeNameIn(prefix, source, ".avi")),
                 OutputName::Claim::Reserved);
    const QString name = freeNameIn(prefix, source, ".avi");
    QCOMPARE(name, prefix + expected);
    QString error;
    // Comparing text alone would not show that the name fits; creating the file proves that the
    // file system accepts its length.
    QCOMPARE(OutputName::reserve(name, &error), OutputName::Claim::Reserved);
    QCOMPARE(error, QString());
}

// A claim creates the file only where nothing stands, and never writes to what is there.
void TestOutputName::reserveCreatesExclusively_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<OutputName::Claim>("claim");
    QTest::newRow("free") << "free" << OutputName::Claim::Reserved;
    QTest::newRow("file there") << "file" << OutputName::Claim::Taken;
    QTest::newRow("folder there") << "folder" << OutputName::Claim::Taken;
    QTest::newRow("dangling link") << "dangling" << OutputName::Claim::Taken;
    // A missing folder is a failure and not a taken name, since trying the next number could not
    // help. The claim doesn't make the folder either.
    QTest::newRow("no such folder") << "nofolder" << OutputName::Claim::Failed;
}

void TestOutputName::reserveCreatesExclusively() {
    QFETCH(QString, kind);
    QFETCH(OutputName::Claim, claim);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QString target = out.filePath("clip.avi");
    if (kind == "file") {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content is there to be read back after the claim, which shows that the file was
        // neither emptied nor replaced.
        file.write("somebody's work");
    } else if (kind == "folder") {
        QVERIFY(QDir(out.path()).mkdir("clip.avi"));
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(out.filePath("elsewhere"), target));
    } else if (kind == "nofolder") {
        target = out.filePath("missing/clip.avi");
    }

    QString error;
    QCOMPARE(OutputName::reserve(target, &error), claim);
    // Built after the claim, because QFileInfo may keep what it has read about a file.
    const QFileInfo after(target);
    // Past the comparison above, the expected claim is also the one that was returned, so each
    // branch checks what that outcome left on disk.
    switch (claim) {
    case OutputName::Claim::Reserved:
        QVERIFY(after.isFile());
        // A reserved name is held by an empty file, which is what makes later claims lose.
        QCOMPARE(after.size(), 0);
        // A second claim of the same name, by another job or program, loses.
        QCOMPARE(OutputName::reserve(target), OutputName::Claim::Taken);
        break;
    case OutputName::Claim::Taken:
        if (kind == "file") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("somebody's work"));
        }
        QVERIFY(!QFileInfo::exists(out.filePath("elsewhere"))); // a link is never followed
        break;
    case OutputName::Claim::Failed:
        QVERIFY(!error.isEmpty());
        QVERIFY(!after.exists());
        break;
    }
}

// The guiless main sets up a core application only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestOutputName)
#include "tst_outputname.moc"
