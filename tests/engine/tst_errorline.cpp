/*
 * Checks how one telling line is picked out of everything FFmpeg wrote on its error output, and
 * whether that output says the result was not fully written. Captured outputs are read from disk
 * and judged twice, once whole and once after passing through ErrorTail in pieces, and both must
 * give the same answer. Short made-up texts then cover the edge cases: nothing at all, progress
 * lines ended by a carriage return, and bracketed contexts.
 */
#include "engine/ErrorLine.h"
#include "engine/ErrorTail.h"

#include <QFile>
#include <QTest>

#include <climits>

using namespace clipvane;

// The line a failed conversion is reported with, picked from what Debian's FFmpeg 5.1
// really wrote on its error output in each case (captured in ffmpeg-errors/).
class TestErrorLine : public QObject {
    Q_OBJECT
private slots:
    void realOutputs_data();
    void realOutputs();
    void shapesOfText_data();
    void shapesOfText();
};

void TestErrorLine::realOutputs_data() {
    QTest::addColumn<QString>("capture");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("unwritten");

    // Three captures share this line although the disk filled up at different moments. They are
    // also the only rows where the unwritten flag is true; a refusal such as "Permission denied"
    // is not counted as unwritten output.
    const QString diskFull =
        QStringLiteral("Error closing file /media/ana/STICK/out.avi: No space left on device");
    QTest::newRow("disk full while writing") << "disk-full-midway" << diskFull << true;
    // FFmpeg exits with 0 here, having said the end of the file was not written.
    QTest::newRow("disk full at the end") << "disk-full-at-the-end" << diskFull << true;
    QTest::newRow("disk full, encoder figures after it") << "disk-full-x264" << diskFull << true;
    QTest::newRow("unknown encoder") << "unknown-encoder"
                                     << "Unknown encoder 'xvid'" << false;
    QTest::newRow("invalid data") << "invalid-data"
                                  << "notvideo.avi: Invalid data found when processing input"
                                  << false;
    QTest::newRow("permission denied") << "permission-denied"
                                       << "/home/ana/Videos/ro/out.avi: Permission denied" << false;
    QTest::newRow("muxer refuses a codec")
        << "muxer-refusal"
        << "Unsupported audio codec. Must be one of mp1, mp2, mp3, 16-bit pcm_dvd, pcm_s16be, "
           "ac3 or dts."
        << false;
    QTest::newRow("muxer refuses a packet")
        << "rm-packet-too-large"
        << "Muxing packets larger than 64 kB (75273) is not supported" << false;
    QTest::newRow("encoder refuses its settings")
        << "encoder-refusal"
        << "Either both buffer size and max rate or neither must be specified" << false;
}

void TestErrorLine::realOutputs() {
    QFETCH(QString, capture);
    QFETCH(QString, line);
    QFETCH(bool, unwritten);

    QFile file(QStringLiteral(CLIPVANE_TESTS_DIR "/engine/ffmpeg-errors/") + capture +
               QStringLiteral(".txt"));
    // Names the capture on failure, as a missing file would otherwise look like a wrong answer.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(capture));
    const QByteArray bytes = file.readAll();

    // As written, and as the component keeps it: bounded, in chunks, lines rejoined.
    ErrorTail tail;
    // Pieces of 700 bytes fall anywhere, in the middle of a line or even of a UTF-8 character, as
    // reads from a process do. The last mid() is simply shorter.
    for (qsizetype at = 0; at < bytes.size(); at += 700)
        tail.append(bytes.mid(at, 700));
    // INT_MAX asks for every line the tail still holds, so only its own bound can leave something
    // out.
    for (const QString& text : {QString::fromUtf8(bytes), tail.lastLines(INT_MAX)}) {
        QCOMPARE(TellingErrorLine(text), line);
        QCOMPARE(TellsUnwrittenOutput(text), unwritten);
    }
}

void TestErrorLine::shapesOfText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    QTest::newRow("nothing") << ""
                             << "";
    QTest::newRow("blank lines only") << " \n\r\n  "
                                      << "";
    // A carriage return ends a line as a newline does, so the progress figures are a line of their
    // own. Generic lines are passed over while there is a better one, but the last is still used
    // when there is nothing else.
    QTest::newRow("only generic lines: the last one") << "frame=    2 fps=0.0\rConversion failed!\n"
                                                      << "Conversion failed!";
    // Taking the context away would leave an empty line, so it stays.
    QTest::newRow("only a context: kept as it is") << "[rm @ 0x1f]\n"
                                                   << "[rm @ 0x1f]";
    // The final line counts even when the output stops without a line end.
    QTest::newRow("after progress, without a line end") << "frame=1\rframe=2\rUnknown encoder 'x'"
                                                        << "Unknown encoder 'x'";
    QTest::newRow("context without an address stays")
        << "[out#0/avi] something odd\nConversion failed!\n"
        << "[out#0/avi] something odd";
    // The line about the signal comes last but only tells how the run ended, so the earlier error
    // is chosen.
    QTest::newRow("a cancelled run's ending is no reason")
        << "Error while decoding stream #0:0: Invalid data found when processing input\n"
           "Exiting normally, received signal 15.\n"
        << "Error while decoding stream #0:0: Invalid data found when processing input";
}

void TestErrorLine::shapesOfText() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(TellingErrorLine(text), line);
}

QTEST_GUILESS_MAIN(TestErrorLine)
#include "tst_errorline.moc"
