// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SampleList.h"
#include "core/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace clipvane;

namespace {

// Checks a reversible scrambling of text and the list of sample files stored in that form.
// ScrambleText adds the bytes of a repeating key to the text's UTF-8 bytes and gives one character
// per byte; UnscrambleText undoes it. Round trips would pass with any reversible scheme, so
// hand-worked codes, turned into strings by FromCodes, pin the exact one. The later tests follow
// the list along its path: files in the sample folder, paths joined by "|", scrambled, kept in an
// INI file, then unscrambled and turned into new rows.
QString FromCodes(const QList<int>& codes) {
    QString text;
    for (const int code : codes)
        text.append(QChar(char16_t(code)));
    return text;
}

// QVERIFY returns from this helper alone: after a failed open the test is marked failed, but its
// caller goes on. One byte is enough, as the tests that call this compare paths and do not play
// the files.
void MakeFile(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class TestSampleList : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void scrambledCodes_data();
    void scrambledCodes();
    void emptyKeyFails();
    void storedInSettingsFile();
    void sampleList();
    void loadSamples();
    void questionText();
    void shippedClips();
};

void TestSampleList::roundTrip_data() {
    QTest::addColumn<QString>("text");

    QString printable;
    for (char16_t c = 32; c < 127; ++c)
        printable.append(QChar(c));
    QTest::newRow("every printable ASCII character") << printable;
    QTest::newRow("empty") << QString();
    QTest::newRow("sample list") << QStringLiteral(
        "/opt/clipvane/Samples/a.avi|/opt/clipvane/Samples/b.mp4|/opt/clipvane/Samples/c.mpg");
    // Characters of one to four UTF-8 bytes: "ë" takes two, "日" three and "𝄞" four. Scrambling by
    // character instead of by byte would fail the size check in roundTrip.
    QTest::newRow("non-ASCII path")
        << QStringLiteral("/home/zoë/Vidéos/日本語/ÿ clip ß€𝄞.avi|/srv/Ærø/ψ.mp4");
    QTest::newRow("control characters") << QStringLiteral("a\u0001b\tc\u007F\u0085d");
    // Far past the 32,767 characters a 16-bit counter could hold.
    QTest::newRow("long text") << QString(40000, QLatin1Char('x')) + QStringLiteral("é");
}

void TestSampleList::roundTrip() {
    QFETCH(QString, text);
    // The callback has to run once per UTF-8 byte, so twice for a single "ÿ".
    int yields = 0;
    const QString scrambled = ScrambleText(text, SampleKey(), [&] { ++yields; });
    const qsizetype bytes = text.toUtf8().size();
    QCOMPARE(scrambled.size(), bytes);
    QCOMPARE(yields, bytes);
    for (const QChar c : scrambled)
        QVERIFY(c.unicode() <= 255);
    // An empty text scrambles to itself, so it is left out of this check.
    if (bytes > 0)
        QVERIFY(scrambled != text);
    QCOMPARE(UnscrambleText(scrambled, SampleKey()), text);
}

// Hand-worked codes with the key "quarnlet" (113 117 97 114 110 108 101 116).
void TestSampleList::scrambledCodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("codes");

    // "a" is 97: 97 + 113 = 210, 97 + 117 = 214, 97 + 97 = 194.
    QTest::newRow("sum below 255") << "aaa" << QList<int>{210, 214, 194};
    // The ninth "!" meets the first key byte again: 33 + 113 = 146, as for the first.
    QTest::newRow("key starts again after eight")
        << "!!!!!!!!!" << QList<int>{146, 150, 130, 147, 143, 141, 134, 149, 146};
    // U+00FF is C3 BF: 195 + 113 = 308 and 191 + 117 = 308, both stored as 308 - 255.
    QTest::newRow("sum above 255 less 255, not 256") << QStringLiteral("ÿ") << QList<int>{53, 53};
    // U+010E is C4 8E: 142 + 117 = 259 becomes 4; 196 + 113 = 309 becomes 54.
    QTest::newRow("continuation byte wraps") << QStringLiteral("Ď") << QList<int>{54, 4};
    // U+00D2 is C3 92: 146 + 117 = 263 becomes 8; "~" is 126 + 97 = 223.
    QTest::newRow("mixed") << QStringLiteral("Ò~") << QList<int>{53, 8, 223};
}

void TestSampleList::scrambledCodes() {
    QFETCH(QString, text);
    QFETCH(QList<int>, codes);
    // Both directions are held to the same fixed codes; a mistake made alike in both would cancel
    // out in a round trip.
    QCOMPARE(ScrambleText(text, SampleKey()), FromCodes(codes));
    QCOMPARE(UnscrambleText(FromCodes(codes), SampleKey()), text);
}

void TestSampleList::emptyKeyFails() {
    // Without a key there is nothing to add or take away, so both directions have to throw instead
    // of handing the text back as it was.
    QVERIFY_THROWS_EXCEPTION(Failure, ScrambleText(QStringLiteral("a"), QString()));
    QVERIFY_THROWS_EXCEPTION(Failure, UnscrambleText(QStringLiteral("a"), QString()));
}

// The scrambled value is rarely valid UTF-8 as bytes; held as one character per byte it
// must come back unchanged from the INI settings file, every code from 1 to 255 included.
void TestSampleList::storedInSettingsFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("settings.ini"));

    QList<int> everyCode;
    for (int code = 1; code <= 255; ++code)
        everyCode.append(code);
    const QString path = QStringLiteral("/home/zoë/Vidéos/日本語/clip;one,two \"three\"=.avi");
    const QString scrambled = ScrambleText(path, SampleKey());
    {
        // This object has a block of its own: its destructor writes the pending values to the
        // file, so the second object below finds them there.
        QSettings settings(file, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Clipvane"));
        settings.setValue(QStringLiteral("Snapshot"), scrambled);
        settings.setValue(QStringLiteral("EveryCode"), FromCodes(everyCode));
        // The blanks around the x, one of them a no-break space, must come back too; a reader that
        // trims values would lose them.
        settings.setValue(QStringLiteral("Padded"), QStringLiteral(" \u00A0x "));
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Clipvane"));
    QCOMPARE(settings.value(QStringLiteral("Snapshot")).toString(), scrambled);
    QCOMPARE(settings.value(QStringLiteral("EveryCode")).toString(), FromCodes(everyCode));
    QCOMPARE(settings.value(QStringLiteral("Padded")).toString(), QStringLiteral(" \u00A0x "));
    QCOMPARE(UnscrambleText(settings.value(QStringLiteral("Snapshot")).toString(), SampleKey()),
             path);
}

void TestSampleList::sampleList() {
    QTemporaryDir program;
    QVERIFY(program.isValid());
    QCOMPARE(SampleListText(program.path()), QString()); // no sample folder
    QCOMPARE(BuildSampleList(program.path()), QString());

    const QString samples = SampleFolder(program.path());
    QCOMPARE(samples, program.path() + QStringLiteral("/Samples"));
    // The nested folder stays to the end. Neither it nor the file put in it later may be listed,
    // so with nothing else there the list is still empty.
    QVERIFY(QDir().mkpath(samples + QStringLiteral("/nested")));
    QCOMPARE(SampleListText(program.path()), QString()); // empty sample folder
    MakeFile(samples + QStringLiteral("/nested/inner.avi"));
    for (const char* name : {"one.avi", "two.mp4", "three clip.mpg"})
        MakeFile(samples + QLatin1Char('/') + QString::fromLatin1(name));

    const QString list = SampleListText(program.path());
    QCOMPARE(list.count(QLatin1Char('|')), 2);
    QStringList expected;
    for (const char* name : {"one.avi", "two.mp4", "three clip.mpg"})
        expected.append(samples + QLatin1Char('/') + QString::fromLatin1(name));
    QStringList paths = list.split(QLatin1Char('|'));
    // Sorting both sides leaves the order of the list open; its contents are what is checked.
    paths.sort();
    expected.sort();
    QCOMPARE(paths, expected);

    int yields = 0;
    // The stored form is the same list scrambled, with the callback again run once per byte.
    const QString stored = BuildSampleList(program.path(), [&] { ++yields; });
    QCOMPARE(yields, list.toUtf8().size());
    QCOMPARE(UnscrambleText(stored, SampleKey()), list);
}

void TestSampleList::loadSamples() {
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString samples = SampleFolder(program.path());
    QVERIFY(QDir().mkpath(samples));
    const QString a = samples + QStringLiteral("/a.avi");
    const QString b = samples + QStringLiteral("/b.mp4");
    const QString gone = samples + QStringLiteral("/gone.mpg");
    MakeFile(a);
    MakeFile(b);

    // Builds a stored value by hand, so that a list can name missing files or the same file twice,
    // which a folder listing would not give.
    const auto stored = [](const QStringList& paths) {
        return ScrambleText(paths.join(QLatin1Char('|')), SampleKey());
    };
    // The key is missing: its default names no file.
    QCOMPARE(LoadSampleFiles(QStringLiteral("False"), {}), QStringList());
    QCOMPARE(LoadSampleFiles(QString(), {}), QStringList());
    // Missing files are skipped; a path listed twice is added once.
    QCOMPARE(LoadSampleFiles(stored({a, gone, b, a}), {}), (QStringList{a, b}));
    // Loading again adds nothing; rows compare exactly, so another case is another row.
    QCOMPARE(LoadSampleFiles(stored({a, b}), {a, b}), QStringList());
    // The second argument holds the rows already present. b is among them and is dropped; a is
    // there in capitals alone, which does not count, so it is added.
    QCOMPARE(LoadSampleFiles(stored({a, b}), {b, a.toUpper()}), QStringList{a});
    // What the start-up stores is what the button loads.
    QCOMPARE(LoadSampleFiles(BuildSampleList(program.path()), {}).size(), 2);
}

void TestSampleList::questionText() {
    QCOMPARE(SampleFolderQuestion(),
             QStringLiteral("Would you like this software to open the folder where these sample "
                            "files are stored (so that you can view them before working with "
                            "them)?"));
}

// The clips the build puts beside the program: three short, small files in different
// containers that the transcoder reads whole.
void TestSampleList::shippedClips() {
    // The sample folder is looked for in src, a sibling of the folder that holds this test
    // program.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src");
    if (!QFileInfo::exists(SampleFolder(program)))
        QSKIP("No sample folder beside the built program");
    const QStringList paths = SampleListText(program).split(QLatin1Char('|'));
    // Splitting an empty text still gives one empty entry, so an empty sample folder fails here
    // with 1 instead of 3.
    QCOMPARE(paths.size(), 3);
    QSet<QString> containers;
    for (const QString& path : paths) {
        QVERIFY2(QFileInfo(path).size() < 1024 * 1024, qPrintable(path));
        QProcess probe;
        // The container's format name and length and the streams' types are asked for. As no
        // stream length is requested, the duration matched below is the container's.
        probe.start(QStringLiteral(CLIPVANE_FFPROBE),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                     QStringLiteral("format=format_name,duration:stream=codec_type"),
                     QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path});
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(probe.exitCode(), 0);
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("codec_type=video")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("codec_type=audio")), qPrintable(out));
        const QRegularExpressionMatch duration =
            QRegularExpression(QStringLiteral("duration=([0-9.]+)")).match(out);
        QVERIFY(duration.hasMatch());
        QVERIFY(duration.captured(1).toDouble() >= 2.0 && duration.captured(1).toDouble() <= 10.0);
        // A set drops doubles, so two clips in the same container would leave 2 names and fail the
        // count at the end.
        containers.insert(
            QRegularExpression(QStringLiteral("format_name=(\\S+)")).match(out).captured(1));
    }
    QCOMPARE(containers.size(), 3);
}

QTEST_GUILESS_MAIN(TestSampleList)
#include "tst_samplelist.moc"
