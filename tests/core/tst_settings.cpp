// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Failure.h"
#include "core/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace clipvane;

// The settings store: texts under the group "Clipvane", defaults for missing keys, the
// conversions of stored texts, and writes that reach the disk at once.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void truthValues_data();
    void truthValues();
    void integers_data();
    void integers();
    void textsComeBackUnchanged_data();
    void textsComeBackUnchanged();
    void writeNowReachesTheDisk();
    void storingTheHeldTextLeavesTheFileAlone();
    void unwritableStoreFails();
    void userStoreLivesUnderTheApplicationName();
};

void TestSettings::truthValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // 0 false, 1 true, -1 fails

    QTest::newRow("True") << "True" << 1;
    QTest::newRow("False") << "False" << 0;
    QTest::newRow("lower case") << "true" << 1;
    QTest::newRow("upper case") << "FALSE" << 0;
    QTest::newRow("one") << "1" << 1;
    QTest::newRow("zero") << "0" << 0;
    // Truth means "not zero" rather than "equal to 1", so a stored -1 reads as true.
    QTest::newRow("minus one") << "-1" << 1;
    // The number is compared with zero as it stands. Cut to an integer first, 0.5 would become 0
    // and this row would read as false.
    QTest::newRow("fraction") << "0.5" << 1;
    QTest::newRow("blanks around") << " 0 " << 0;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("word") << "yes" << -1;
    // Qt's own text-to-double conversion accepts "nan" as a number, and NaN differs from 0, so a
    // plain "not zero" check would call it true. The conversion has to refuse it explicitly.
    QTest::newRow("not a number") << "nan" << -1;
}

void TestSettings::truthValues() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    if (expected < 0) {
        QVERIFY_THROWS_EXCEPTION(Failure, ToTruth(text));
        // The macro above checks only the type of the exception, so the conversion runs a second
        // time to get at the description.
        try {
            ToTruth(text);
        } catch (const Failure& failure) {
            QCOMPARE(failure.description(), QStringLiteral("Type mismatch"));
        }
        return;
    }
    QCOMPARE(ToTruth(text), expected == 1);
    // Round trip: the text that TruthText makes for a truth value must be one that ToTruth reads
    // back as the same value.
    QCOMPARE(ToTruth(TruthText(expected == 1)), expected == 1);
}

void TestSettings::integers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("fails");

    QTest::newRow("zero") << "0" << 0 << false;
    QTest::newRow("two") << "2" << 2 << false;
    // Tells rounding from truncation: 1.6 must give 2, where cutting off the fraction would give
    // 1.
    QTest::newRow("rounded") << "1.6" << 2 << false;
    QTest::newRow("negative") << "-3" << -3 << false;
    QTest::newRow("word") << "ticked" << 0 << true;
    QTest::newRow("empty") << "" << 0 << true;
    // 1e12 is a valid number but lies beyond the 2147483647 that a 32-bit int can hold. It has to
    // fail rather than wrap round or be clamped.
    QTest::newRow("too large") << "1e12" << 0 << true;
}

void TestSettings::integers() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(bool, fails);
    if (fails)
        QVERIFY_THROWS_EXCEPTION(Failure, ToInteger(text));
    else
        QCOMPARE(ToInteger(text), expected);
}

void TestSettings::textsComeBackUnchanged_data() {
    QTest::addColumn<QString>("value");

    QTest::newRow("profile") << "AVI (MPEG4-XviD-Best Quality)";
    // In INI files as Qt reads them, an unquoted comma separates the items of a list, so this path
    // would come back as two texts if it were stored bare.
    QTest::newRow("comma") << "/videos/a,b/";
    QTest::newRow("semicolon and equals") << "/v/x;y=z/";
    QTest::newRow("leading blank") << " Video";
    QTest::newRow("quotes and backslash") << "C:\\a \"b\"\\";
    // An empty text is a value of its own: it must come back empty and not as the default for a
    // missing key.
    QTest::newRow("empty") << "";
    QString codes;
    // Starts at 1, so the NUL character is left out. The range takes in tab, CR and LF, which
    // would break a line-based file if they were written raw, and the upper half of Latin-1.
    for (int code = 1; code <= 255; ++code)
        codes.append(QChar(code));
    QTest::newRow("every code 1 to 255") << codes;
    QTest::newRow("non-latin") << QStringLiteral("/home/ü/видео/");
}

void TestSettings::textsComeBackUnchanged() {
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("store.ini"));
    {
        Settings store(file);
        store.writeNow(QStringLiteral("Snapshot"), value);
    }
    // A copy under another name is read from the disk, not from the store's memory.
    const QString copy = dir.filePath(QStringLiteral("copy.ini"));
    QVERIFY(QFile::copy(file, copy));
    Settings again(copy);
    QCOMPARE(again.read(QStringLiteral("Snapshot"), QStringLiteral("missing")), value);
    // A key that was not stored gives the caller's default, which also shows that the comparison
    // above did not pass by way of a default.
    QCOMPARE(again.read(QStringLiteral("Other"), QStringLiteral("missing")),
             QStringLiteral("missing"));
}

void TestSettings::writeNowReachesTheDisk() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("store.ini"));
    Settings store(file);
    // Left pending on purpose: the writeNow for another key has to carry it to the disk.
    store.write(QStringLiteral("Op1"), QStringLiteral("QuickTime MOV"));
    store.writeNow(QStringLiteral("Option3"), QStringLiteral("True"));
    // The store is still alive here, so what the file holds was put there by writeNow and not by
    // the store's destructor.
    QFile disk(file);
    QVERIFY(disk.open(QIODevice::ReadOnly | QIODevice::Text));
    const QByteArray text = disk.readAll();
    QVERIFY(text.startsWith("[Clipvane]\n"));
    QVERIFY(text.contains("\nOption3=True\n"));
    QVERIFY(text.contains("\nOp1=QuickTime MOV\n")); // pending writes go along
}

namespace {

// The file's identity: the store replaces the whole file whenever it writes it.
ino_t FileIdentity(const QString& path) {
    struct stat info;
    // A failed stat gives 0, which the caller checks for before it compares identities; otherwise
    // two failures would look like an untouched file.
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// Start-up puts every remembered value back and each control stores it again; a store
// that held those values already must not rewrite the file, but a new key or a changed
// value must still reach the disk.
void TestSettings::storingTheHeldTextLeavesTheFileAlone() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("store.ini"));
    // The temporary store is gone at the end of this statement, so the identity taken next belongs
    // to a finished file.
    Settings(file).writeNow(QStringLiteral("Text2"), QStringLiteral("/videos/"));
    const ino_t written = FileIdentity(file);
    QVERIFY(written != 0);

    Settings store(file);
    store.writeNow(QStringLiteral("Text2"), QStringLiteral("/videos/"));
    QCOMPARE(FileIdentity(file), written);

    // A new key forces a write. Text2 is then changed in memory only and set back: the writeNow
    // must compare with the text held now, "/elsewhere/", and end with "/videos/" in the store.
    store.writeNow(QStringLiteral("Option3"), QStringLiteral("True"));
    store.write(QStringLiteral("Text2"), QStringLiteral("/elsewhere/"));
    store.writeNow(QStringLiteral("Text2"), QStringLiteral("/videos/"));
    Settings fromDisk(file);
    QCOMPARE(fromDisk.read(QStringLiteral("Option3"), QString()), QStringLiteral("True"));
    QCOMPARE(fromDisk.read(QStringLiteral("Text2"), QString()), QStringLiteral("/videos/"));
    store.writeNow(QStringLiteral("Text2"), QStringLiteral("/elsewhere/"));
    QCOMPARE(Settings(file).read(QStringLiteral("Text2"), QString()),
             QStringLiteral("/elsewhere/"));
}

void TestSettings::unwritableStoreFails() {
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    // Opening for writing creates an empty file, which then stands where the store's path needs a
    // folder. Permissions play no part, so the write fails for root as well.
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A folder that is a file cannot hold the store, whoever runs the test.
    Settings store(blocker + QStringLiteral("/store.ini"));
    QVERIFY_THROWS_EXCEPTION(Failure,
                             store.writeNow(QStringLiteral("Text2"), QStringLiteral("/x/")));
}

void TestSettings::userStoreLivesUnderTheApplicationName() {
    Settings store;
    // Only the end of the path is compared, because the folder in front of it depends on the user
    // and the environment.
    QVERIFY2(store.fileName().endsWith(QStringLiteral("/Quillmere/Quillmere.ini")),
             qPrintable(store.fileName()));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
