// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ConverterSettings.h"
#include "engine/OutputFormat.h"

#include <QTest>

using namespace clipvane;

// Which muxer a result's name selects, and whether it writes exactly one file.
class TestOutputFormat : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the rows of a test slot through the slot of the same name ending in _data, and
    // runs the test once for each row. Renaming one of a pair without the other leaves the test
    // with no rows to fetch.
    void formatOfDestination_data();
    void formatOfDestination();
    void writeTargetArguments_data();
    void writeTargetArguments();
};

void TestOutputFormat::formatOfDestination_data() {
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("forced");
    // Stays empty for a refused name, and also for a forced format, as the rows below show.
    QTest::addColumn<QString>("muxer");
    QTest::addColumn<bool>("still");
    QTest::addColumn<QString>("encoder");
    QTest::addColumn<QString>("refusal"); // a part of it; "" when the file can be written

    QTest::newRow("avi") << "/o/clip.avi"
                         << ""
                         << "avi" << false << ""
                         << "";
    QTest::newRow("upper-case mp4") << "/o/CLIP.MP4"
                                    << ""
                                    << "mp4" << false << ""
                                    << "";
    QTest::newRow("wmv") << "/o/clip.wmv"
                         << ""
                         << "asf" << false << ""
                         << "";
    // With a forced format the muxer stays empty although the name ends in .gif: the forced name
    // already tells the transcoder what to write, and a second choice would compete with it.
    QTest::newRow("forced gif") << "/o/clip.gif"
                                << "gif"
                                << "" << false << ""
                                << "";
    // A forced name is not looked up here. Even one that FFmpeg does not know brings no refusal,
    // so the transcoder is left to report it.
    QTest::newRow("forced, unknown to FFmpeg") << "/o/clip.x"
                                               << "nosuch"
                                               << "" << false << ""
                                               << "";
    // The %d would number a series of pictures under image2, yet the result still counts as a
    // still image with its own encoder.
    QTest::newRow("png: one picture") << "/o/f%d.png"
                                      << ""
                                      << "image2" << true << "png"
                                      << "";
    QTest::newRow("jpg: one picture") << "/o/clip.jpg"
                                      << ""
                                      << "image2" << true << "mjpeg"
                                      << "";
    // The message has to name the extension, quotes included, so the expected part carries escaped
    // quotes.
    QTest::newRow("m3u8: playlist and segments") << "/o/clip.m3u8"
                                                 << ""
                                                 << "" << false << ""
                                                 << "\".m3u8\"";
    QTest::newRow("mpd: manifest and segments") << "/o/clip.mpd"
                                                << ""
                                                << "" << false << ""
                                                << "several files";
    // The refusal names the forced format and not .ts, which shows that a forced format is judged
    // in place of the extension.
    QTest::newRow("forced segment format") << "/o/clip.ts"
                                           << "segment"
                                           << "" << false << ""
                                           << "\"segment\"";
    QTest::newRow("forced tee") << "/o/clip.ts"
                                << "tee"
                                << "" << false << ""
                                << "several files";
    QTest::newRow("unknown extension") << "/o/clip.xyz"
                                       << ""
                                       << "" << false << ""
                                       << "no file format is known for the extension \".xyz\"";
    QTest::newRow("no extension") << "/o/clip"
                                  << ""
                                  << "" << false << ""
                                  << "no extension";
}

void TestOutputFormat::formatOfDestination() {
    QFETCH(QString, dest);
    QFETCH(QString, forced);
    QFETCH(QString, muxer);
    QFETCH(bool, still);
    QFETCH(QString, encoder);
    QFETCH(QString, refusal);
    const OutputFormat format = OutputFormat::forDestination(dest, forced);
    // A refused row checks the message alone. Its muxer, still and encoder values are fillers,
    // needed because a row must supply a value for each column.
    if (refusal.isEmpty()) {
        QCOMPARE(format.refusal, QString());
        // QString compares null and empty as equal, so a "" in the row also matches a field that
        // was not set.
        QCOMPARE(format.muxer, muxer);
        QCOMPARE(format.stillImage, still);
        QCOMPARE(format.imageEncoder, encoder);
    } else {
        QVERIFY2(format.refusal.contains(refusal), qPrintable(format.refusal));
    }
}

// What comes after the profile's switches when the transcoder writes through a descriptor.
void TestOutputFormat::writeTargetArguments_data() {
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("forced");
    QTest::addColumn<QString>("codec");
    // The expected end of the argument list. What stands before it is left open, so a new switch
    // further up does not break these rows.
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("format from the name") << "/o/clip.avi"
                                          << ""
                                          << "mpeg4" << QStringList{"-f", "avi", "/proc/self/fd/9"};
    // Here -ac 2 must directly precede the descriptor path. A second -f, taken from the name,
    // would land between them and fail the comparison.
    QTest::newRow("forced format stays the only -f")
        << "/o/clip.mp3"
        << "mp3"
        << "" << QStringList{"-ac", "2", "/proc/self/fd/9"};
    QTest::newRow("still image: one picture, its own encoder")
        << "/o/f%d.png"
        << ""
        << "" << QStringList{"-c:v", "png",    "-frames:v",      "1", "-update", "1",
                             "-f",   "image2", "/proc/self/fd/9"};
    // The settings ask for mpeg4, but a .png has to hold a PNG picture, so the tail must still
    // carry -c:v png.
    QTest::newRow("still image: a film codec gives way to the picture's own")
        << "/o/clip.png"
        << ""
        << "mpeg4" << QStringList{"-c:v", "png",    "-frames:v",      "1", "-update", "1",
                                  "-f",   "image2", "/proc/self/fd/9"};
}

void TestOutputFormat::writeTargetArguments() {
    QFETCH(QString, dest);
    QFETCH(QString, forced);
    QFETCH(QString, codec);
    QFETCH(QStringList, tail);
    ConverterSettings settings;
    settings.SourceFile = QStringLiteral("/i/clip.flv");
    settings.DestFile = dest;
    settings.ForceFormat = forced;
    settings.VideoCodec = codec;
    // Gives the forced row a known last switch, so that its tail has something to show in front of
    // the path.
    if (!forced.isEmpty())
        settings.AudioChannels = QStringLiteral("2");
    // Path and format travel together: the path is the descriptor to write to and carries no
    // extension, so the format has to be worked out from the real destination.
    WriteTarget target;
    target.path = QStringLiteral("/proc/self/fd/9");
    target.format = OutputFormat::forDestination(dest, forced);
    const QStringList arguments = BuildTranscoderArguments(settings, true, nullptr, {}, &target);
    // Compares as many arguments from the end as the row lists; a tail of three looks at the last
    // three.
    QCOMPARE(arguments.mid(arguments.size() - tail.size()), tail);
    // Matches whole arguments only. Without a target the same settings must end with the
    // destination, as the last check shows.
    QVERIFY(!arguments.contains(dest));
    // Catches both a missing -f and a doubled one, wherever it stands in the list.
    QCOMPARE(arguments.count(QStringLiteral("-f")), 1);
    // The destination's name itself is never handed over.
    QCOMPARE(BuildTranscoderArguments(settings, true).last(), dest);
}

QTEST_GUILESS_MAIN(TestOutputFormat)
#include "tst_outputformat.moc"
