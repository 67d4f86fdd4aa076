// SPDX-License-Identifier: GPL-3.0-or-later
// The reading of the transcoder's progress report, fed in the pieces reads deliver.
#include "engine/ProgressParser.h"

#include <QTest>

using namespace clipvane;

namespace {

// One progress block as FFmpeg 5.1 writes it for a file with video and audio.
QByteArray Block(const QByteArray& us, const QByteArray& time, const QByteArray& speed,
                 const QByteArray& state = "continue") {
    // Both out_time_us and out_time_ms get the same microsecond figure, because FFmpeg writes
    // microseconds under either name. The progress line comes last and ends the block, so nothing
    // counts as told before it is complete.
    return "frame=123\nfps=25.00\nstream_0_0_q=4.0\nbitrate= 812.4kbits/s\ntotal_size=503854\n"
           "out_time_us=" +
           us + "\nout_time_ms=" + us + "\nout_time=" + time +
           "\ndup_frames=0\ndrop_frames=0\nspeed=" + speed + "\nprogress=" + state + "\n";
}

// Splits the text into reads at the given offsets.
QList<QByteArray> Reads(const QByteArray& text, const QList<int>& cuts) {
    // The cuts must rise. They give one read more than there are cuts: "abcdef" cut at {2, 4}
    // becomes "ab", "cd" and "ef".
    QList<QByteArray> reads;
    int from = 0;
    for (int cut : cuts) {
        reads << text.mid(from, cut - from);
        from = cut;
    }
    reads << text.mid(from);
    return reads;
}

} // namespace

class TestProgressParser : public QObject {
    Q_OBJECT

private slots:
    void clockTime_data();
    void clockTime();
    void durationLine_data();
    void durationLine();
    void progressBlocks_data();
    void progressBlocks();
    void everyCutGivesTheSameResult();
    void namesCannotFakeTheDuration_data();
    void namesCannotFakeTheDuration();
    void overlongLinesAreDroppedNotKept();
    void percent_data();
    void percent();
};

void TestProgressParser::clockTime_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("expected"); // -2: not a time

    // The digits after the point are a decimal fraction, not a count: .50 is 500,000 µs, which
    // with 62 s makes 62,500,000.
    QTest::newRow("centiseconds") << QByteArray("00:01:02.50") << qint64(62'500'000);
    QTest::newRow("microseconds") << QByteArray("00:00:04.920000") << qint64(4'920'000);
    QTest::newRow("no fraction") << QByteArray("01:00:00") << qint64(3'600'000'000);
    QTest::newRow("more than a day") << QByteArray("25:00:00.00") << qint64(90'000'000'000);
    // 123 h are 442,800 s, 4 min 5 s add 245, and .6 adds 600,000 µs. Hours are not held to two
    // digits or to one day.
    QTest::newRow("three-digit hours") << QByteArray("123:04:05.6") << qint64(443'045'600'000);
    // The sign stands before the hours and applies to the whole time, even though hours, minutes
    // and seconds are zero.
    QTest::newRow("negative") << QByteArray("-00:00:00.023220") << qint64(-23'220);
    // The seventh digit is cut off, not rounded: rounding .1234567 would give 123,457.
    QTest::newRow("finer than microseconds") << QByteArray("00:00:01.1234567") << qint64(1'123'456);
    QTest::newRow("N/A") << QByteArray("N/A") << qint64(-2);
    // Minutes need two digits and a value below 60, as this row and the next show. Anything else
    // makes the whole text invalid rather than being carried over into the hours.
    QTest::newRow("minutes over 59") << QByteArray("00:60:00.00") << qint64(-2);
    QTest::newRow("one-digit minutes") << QByteArray("00:1:02.00") << qint64(-2);
    QTest::newRow("empty fraction") << QByteArray("00:00:01.") << qint64(-2);
    QTest::newRow("trailing junk") << QByteArray("00:00:01.00x") << qint64(-2);
    QTest::newRow("hours too long") << QByteArray("9999999999999:00:00") << qint64(-2);
    // 999,999,999 h come to about 3.6e18 µs, which still fits below the qint64 limit of about
    // 9.2e18. One more digit makes about 3.6e19, so the next row must be refused before the
    // multiplication wraps round.
    QTest::newRow("nine-digit hours")
        << QByteArray("999999999:00:00") << qint64(3'599'999'996'400'000'000);
    QTest::newRow("ten-digit hours would overflow") << QByteArray("9999999999:00:00") << qint64(-2);
    QTest::newRow("empty") << QByteArray() << qint64(-2);
}

void TestProgressParser::clockTime() {
    QFETCH(QByteArray, text);
    QFETCH(qint64, expected);
    // An empty optional becomes -2, a value that no valid row expects.
    QCOMPARE(ParseClockTime(text).value_or(-2), expected);
}

void TestProgressParser::durationLine_data() {
    QTest::addColumn<QByteArray>("line");
    // The two negatives differ: -1 is a real answer, a duration line that says N/A, while -2
    // stands for an empty optional, a line that says nothing about the duration.
    QTest::addColumn<qint64>("expected"); // -1: unknown; -2: not a duration line

    QTest::newRow("file") << QByteArray("  Duration: 00:00:10.00, start: 0.000000, bitrate: 1 kb/s")
                          << qint64(10'000'000);
    // 26 h 13 min 20.04 s are 93,600 + 780 + 20.04 = 94,400.04 s.
    QTest::newRow("over a day") << QByteArray("  Duration: 26:13:20.04, start: 0.000000")
                                << qint64(94'400'040'000);
    QTest::newRow("stream") << QByteArray("  Duration: N/A, start: 0.000000, bitrate: N/A")
                            << qint64(-1);
    QTest::newRow("still image") << QByteArray("  Duration: N/A, bitrate: N/A") << qint64(-1);
    QTest::newRow("no comma") << QByteArray("Duration: 00:00:01.00") << qint64(1'000'000);
    // Only blanks may stand before the word Duration. A title that contains the same text further
    // along must not pass for the real line.
    QTest::newRow("metadata that mentions it")
        << QByteArray("    title           : Duration: 00:00:01.00") << qint64(-2);
    QTest::newRow("garbled value") << QByteArray("  Duration: 00:xx:10.00, start: 0") << qint64(-2);
    // ParseClockTime accepts a minus sign, because positions may lie before zero, but a file
    // cannot have a negative length, so here it is refused.
    QTest::newRow("negative") << QByteArray("  Duration: -00:00:01.00, start: 0") << qint64(-2);
    QTest::newRow("another line") << QByteArray("  Stream #0:0: Video: mpeg4") << qint64(-2);
}

void TestProgressParser::durationLine() {
    QFETCH(QByteArray, line);
    QFETCH(qint64, expected);
    QCOMPARE(ParseDurationLine(line).value_or(-2), expected);
}

// Each row: the error output, the standard output in reads, and the progress told after
// each read of the standard output ("position duration speed"), "-" where no block ended.
void TestProgressParser::progressBlocks_data() {
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("ended");

    // The second Duration, 3 s under the output, is there to be ignored: the rows that use this
    // report expect 10,000,000 µs throughout.
    const QByteArray report =
        "Input #0, matroska,webm, from 'clip.mkv':\n  Duration: 00:00:10.00, start: 0.000000, "
        "bitrate: 820 kb/s\n  Stream #0:0: Video: mpeg4\nOutput #0, avi, to 'out.avi':\n"
        "  Duration: 00:00:03.00\n";

    // The speed loses its x, and only the block that closes with progress=end sets ended.
    QTest::newRow("two blocks and the end")
        << report
        << QList<QByteArray>{Block("2000000", "00:00:02.000000", "4.01x"),
                             Block("6000000", "00:00:06.000000", "4x"),
                             Block("9960000", "00:00:09.960000", "3.98x", "end")}
        << QStringList{"2000000 10000000 4.01", "6000000 10000000 4", "9960000 10000000 3.98"}
        << true;
    // The value of out_time_us starts at offset 89, so the cuts at 90 and 95 split 2000000 into
    // "2", "00000" and "0". A parser that read unfinished lines would tell a wrong position here.
    QTest::newRow("line split across reads")
        << report << Reads(Block("2000000", "00:00:02.000000", "2x"), {90, 95})
        << QStringList{"-", "-", "2000000 10000000 2"} << false;
    const QByteArray first = Block("1000000", "00:00:01.000000", "1x");
    const QByteArray second = Block("3000000", "00:00:03.000000", "1.5x");
    // The first read stops inside the bitrate line. The second finishes block one, holds the whole
    // of block two and the first line of block three; it reports once, with the newer position of
    // 3,000,000.
    QTest::newRow("block split across reads, two blocks in one read")
        << report
        << Reads(first + second + Block("5000000", "00:00:05.000000", "1.5x"),
                 {40, int(first.size() + second.size() + 10)})
        << QStringList{"-", "3000000 10000000 1.5", "5000000 10000000 1.5"} << false;
    // N/A leaves the position at -1 and the speed at 0, the values for unknown. The block still
    // counts as ended, so the duration can be told.
    QTest::newRow("first block knows nothing yet")
        << report
        << QList<QByteArray>{Block("N/A", "N/A", "N/A"), Block("500000", "00:00:00.500000", "N/A")}
        << QStringList{"-1 10000000 0", "500000 10000000 0"} << false;
    // The value is taken as it stands: 7000000 means 7 s. Multiplying by 1000, as the key's name
    // suggests, would give almost two hours.
    QTest::newRow("out_time_us missing: out_time_ms holds microseconds")
        << report << QList<QByteArray>{"out_time_ms=7000000\nspeed=2x\nprogress=continue\n"}
        << QStringList{"7000000 10000000 2"} << false;
    // The last resort is the clock time: 26 h and .25 s are 93,600.25 s. With no speed line the
    // speed stays 0.
    QTest::newRow("only out_time")
        << report << QList<QByteArray>{"out_time=26:00:00.250000\nprogress=continue\n"}
        << QStringList{"93600250000 10000000 0"} << false;
    // A position before zero is told as 0, since a negative number would be mistaken for -1, the
    // unknown position.
    QTest::newRow("audio starting before zero")
        << report
        << QList<QByteArray>{Block("-23220", "-00:00:00.023220", "N/A"),
                             Block("1000000", "00:00:01.000000", "12.5x")}
        << QStringList{"0 10000000 0", "1000000 10000000 12.5"} << false;
    // The second block is still reported but repeats the highest position so far, so a progress
    // bar fed from it does not jump back.
    QTest::newRow("never goes backwards")
        << report
        << QList<QByteArray>{Block("5000000", "00:00:05.000000", "1x"),
                             Block("4000000", "00:00:04.000000", "1x")}
        << QStringList{"5000000 10000000 1", "5000000 10000000 1"} << false;
    QTest::newRow("no duration: a stream")
        << QByteArray(
               "Input #0, mpegts, from 'udp://x':\n  Duration: N/A, start: 1.4, bitrate: N/A\n")
        << QList<QByteArray>{Block("3000000", "00:00:03.000000", "1x")}
        << QStringList{"3000000 -1 1"} << false;
    // The stream mapping comes after the source's description, so a Duration below it is not the
    // source's and the length stays unknown.
    QTest::newRow("no input report at all")
        << QByteArray("Stream mapping:\n  Duration: 00:00:09.00\n")
        << QList<QByteArray>{Block("3000000", "00:00:03.000000", "1x")}
        << QStringList{"3000000 -1 1"} << false;
    // Blanks around the key and the value, and the carriage return before the line feed, must be
    // stripped before the number is read.
    QTest::newRow("carriage returns and blanks")
        << report
        << QList<QByteArray>{"out_time_us = 8000000\r\nspeed=   1x\r\nprogress=continue\r\n"}
        << QStringList{"8000000 10000000 1"} << false;
    // The explicit length of 5 is needed because the text starts with a zero byte, which would
    // otherwise end it at once. Malformed values count as absent: 99999999999999999999 exceeds
    // qint64, and "nan" and "-1" are no speeds. The second read shows that a block with no usable
    // key still ends.
    QTest::newRow("garbage lines")
        << report
        << QList<QByteArray>{QByteArray("\x00\xff\xfe=\n", 5) +
                                 "==\n=x\nout_time_us=12abc\nspeed=fast\nspeed=-1x\n"
                                 "speed=nanx\nout_time_us=99999999999999999999\n"
                                 "progress=continue\n",
                             "no equals sign here\nprogress=continue\n"}
        << QStringList{"-1 10000000 0", "-1 10000000 0"} << false;
    // The damaged line and the blank lines between the blocks must not spoil the one that follows;
    // one read with two blocks tells the later one.
    QTest::newRow("garbage between good blocks")
        << report
        << QList<QByteArray>{Block("1000000", "00:00:01.000000", "1x") + "%$#@!\n\n\n" +
                             Block("2000000", "00:00:02.000000", "1x")}
        << QStringList{"2000000 10000000 1"} << false;
}

void TestProgressParser::progressBlocks() {
    QFETCH(QByteArray, errors);
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QStringList, expected);
    QFETCH(bool, ended);

    ProgressParser parser;
    // The error output arrives in pieces too: cut it in the middle of the duration line.
    parser.feedErrorOutput(errors.left(60));
    // In the shared report offset 60 falls right after "00:00:", so this call begins with "10.00".
    // A text shorter than 60 bytes went in whole before, and this call adds nothing.
    parser.feedErrorOutput(errors.mid(60));
    QStringList told;
    for (const QByteArray& read : reads) {
        // True means that at least one block ended within this read, not how many; the progress
        // taken afterwards is that of the latest one.
        if (!parser.feed(read)) {
            told << QStringLiteral("-");
            continue;
        }
        const TranscodeProgress p = parser.progress();
        // The speed goes through the default number format, which drops trailing zeros: 4.0 is
        // told as "4" in the expected lists.
        told << QStringLiteral("%1 %2 %3").arg(p.positionUs).arg(p.durationUs).arg(p.speed);
    }
    QCOMPARE(told, expected);
    QCOMPARE(parser.ended(), ended);
}

// However the reads cut a report, the result is the same as reading it whole.
void TestProgressParser::everyCutGivesTheSameResult() {
    const QByteArray errors = "Input #0, avi, from 'a.avi':\n  Duration: 01:30:00.00, start: 0\n";
    const QByteArray out = Block("1000000", "00:00:01.000000", "1x") +
                           Block("2500000", "00:00:02.500000", "2.5x", "end");
    ProgressParser whole;
    whole.feedErrorOutput(errors);
    whole.feed(out);
    // Pins the reference itself. Without this, two parsers that both failed to find the duration
    // would still agree with each other below.
    QCOMPARE(whole.progress().durationUs, qint64(5'400'000'000));
    // Both ends are included, so an empty first read and an empty last read are tried as well.
    for (int cut = 0; cut <= out.size(); ++cut) {
        ProgressParser parser;
        for (int i = 0; i < errors.size(); ++i)
            parser.feedErrorOutput(errors.mid(i, 1));
        parser.feed(out.left(cut));
        parser.feed(out.mid(cut));
        // On failure the offset of the cut is printed, which is enough to repeat the case.
        QVERIFY2(parser.progress() == whole.progress(), qPrintable(QString::number(cut)));
        QVERIFY(parser.ended());
    }
}

// A report line is short; anything past the bound is dropped up to its line end, and the
// lines after it are read again.
// A file name holding a line break and a duration line is printed by the transcoder as it
// is; only the transcoder's own duration counts, however the output is cut into reads.
void TestProgressParser::namesCannotFakeTheDuration_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<qint64>("expected");
    // The forged line says 1 s and comes before the true one, so a parser that took the first
    // Duration it met would tell 1,000,000 instead of 60,000,000.
    QTest::newRow("forged in the source") << QByteArray("/m/a\n  Duration: 00:00:01.00, x.mp4")
                                          << QByteArray("/o/a.avi") << qint64(60000000);
    // If the name's second line passed for the heading of the output, reading would stop there and
    // the true duration below would be missed.
    QTest::newRow("forged end of the report")
        << QByteArray("/m/b\nOutput #0, avi\n.mp4") << QByteArray("/o/b.avi") << qint64(60000000);
    QTest::newRow("carriage return") << QByteArray("/m/c\r  Duration: 10:00:00.00\r.mp4")
                                     << QByteArray("/o/c.avi") << qint64(60000000);
    // N/A is a valid answer in a duration line, so taking this one would settle the length as
    // unknown although the file states it.
    QTest::newRow("forged unknown length")
        << QByteArray("/m/d\n  Duration: N/A\n.mp4") << QByteArray("/o/d.avi") << qint64(60000000);
    QTest::newRow("plain name") << QByteArray("/m/e.mp4") << QByteArray("/o/e.avi")
                                << qint64(60000000);
    QTest::newRow("name repeated in the report")
        << QByteArray("/m/f\n  Duration: 00:00:02.00\n.mp4") << QByteArray("/o/f.avi")
        << qint64(60000000);
}

void TestProgressParser::namesCannotFakeTheDuration() {
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, result);
    QFETCH(qint64, expected);
    // The source's name goes in twice, in the heading and as the title, because metadata can
    // repeat it. Both copies stand before the true duration, so each must be passed over.
    QByteArray errors =
        "[mov,mp4 @ 0x1] stream 0, timescale not set\nInput #0, mov,mp4, from '" + source +
        "':\n  Metadata:\n    title           : " + source +
        "\n  Duration: 00:01:00.00, start: 0.000000, bitrate: 9 kb/s\n"
        "  Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps\n"
        "Stream mapping:\n  Stream #0:0 -> #0:0 (h264 -> mpeg4)\nOutput #0, avi, to '" +
        result + "':\n";
    // Every cut into two reads, and one byte at a time.
    for (qsizetype cut = 0; cut <= errors.size(); ++cut) {
        ProgressParser parser;
        // The names are set before any output goes in, because the parser can tell their text from
        // the transcoder's own only if it knows them when that text arrives.
        parser.setNames({source, result});
        parser.feedErrorOutput(errors.first(cut));
        parser.feedErrorOutput(errors.sliced(cut));
        // Tells the parser that no more error output follows, before the duration is read. The
        // tests that set no names read it without this call.
        parser.finishErrorOutput();
        QCOMPARE(parser.progress().durationUs, expected);
    }
    ProgressParser bytewise;
    bytewise.setNames({source, result});
    // The view points at the loop's own variable, which is gone after the turn, so the parser has
    // to copy the bytes of an unfinished line. as_const keeps the loop from detaching the shared
    // array.
    for (const char c : std::as_const(errors))
        bytewise.feedErrorOutput(QByteArrayView(&c, 1));
    bytewise.finishErrorOutput();
    QCOMPARE(bytewise.progress().durationUs, expected);
}

void TestProgressParser::overlongLinesAreDroppedNotKept() {
    ProgressParser parser;
    // One mebibyte without a line end, fed twenty times below: a parser that kept the unfinished
    // line would hold 20 MiB by then.
    const QByteArray flood(1024 * 1024, 'x');
    for (int i = 0; i < 20; ++i)
        QVERIFY(!parser.feed(flood));
    // The first line is the end of the over-long one; the block still ends.
    QVERIFY(parser.feed("out_time_us=5000000\nprogress=continue\n"));
    // The out_time_us=5000000 was glued to the flood and dropped with it, so the block ended
    // without a position.
    QCOMPARE(parser.progress().positionUs, qint64(-1));
    QVERIFY(parser.feed("out_time_us=6000000\nprogress=continue\n"));
    QCOMPARE(parser.progress().positionUs, qint64(6'000'000));

    // A line exactly at the bound is still read.
    const QByteArray longest =
        "out_time_us=" + QByteArray(ProgressParser::kMaxLineLength - 19, '0') + "7000000\n";
    // The key with its equals sign takes 12 bytes and the last digits 7, hence the 19 taken off
    // for the zeros. The line is then exactly at the bound, plus its line feed.
    QCOMPARE(longest.size(), ProgressParser::kMaxLineLength + 1);
    parser.feed(longest.left(500));
    parser.feed(longest.mid(500));
    QVERIFY(parser.feed("progress=continue\n"));
    // The leading zeros do not change the number. It lies above the 6,000,000 told before, so the
    // rule against going backwards cannot hide a line that was dropped.
    QCOMPARE(parser.progress().positionUs, qint64(7'000'000));

    // The error output is read only up to the source's duration.
    ProgressParser errors;
    // The return value says whether this call settled the duration: false for the flood, true for
    // the first duration line after it, false again for the 9 s line, which must not replace the 2
    // s.
    QVERIFY(!errors.feedErrorOutput(flood));
    QVERIFY(errors.feedErrorOutput("\n  Duration: 00:00:02.00, start: 0\n"));
    QVERIFY(!errors.feedErrorOutput("  Duration: 00:00:09.00, start: 0\n"));
    QCOMPARE(errors.progress().durationUs, qint64(2'000'000));
}

void TestProgressParser::percent_data() {
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<int>("expected");

    QTest::newRow("start") << qint64(0) << qint64(10'000'000) << 0;
    // 4,399,999 of 10,000,000 is 43.99999 %, told as 43, so 100 does not show before the end is
    // reached.
    QTest::newRow("rounds down") << qint64(4'399'999) << qint64(10'000'000) << 43;
    // The last frame may end past the stated length; 100.4 % is held at 100.
    QTest::newRow("past the end by a frame") << qint64(10'040'000) << qint64(10'000'000) << 100;
    QTest::newRow("position unknown") << qint64(-1) << qint64(10'000'000) << -1;
    QTest::newRow("duration unknown") << qint64(5'000'000) << qint64(-1) << -1;
    // Nothing can be divided by a zero length, so it counts as unknown, even at position zero.
    QTest::newRow("zero duration") << qint64(0) << qint64(0) << -1;
    QTest::newRow("over a hundred hours, no overflow")
        << qint64(180'000'000'000) << qint64(360'000'000'000) << 50;
    // Position times 100 would be 1e20 and overflow qint64, so the percentage has to be worked out
    // another way. The true ratio is 27.7 %.
    QTest::newRow("far past any real length, no overflow")
        << qint64(1'000'000'000'000'000'000) << qint64(3'600'000'000'000'000'000) << 27;
}

void TestProgressParser::percent() {
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(int, expected);
    // The fields not named here keep their defaults; position and duration alone decide the
    // percentage.
    QCOMPARE(PercentOf({.positionUs = position, .durationUs = duration}), expected);
}

QTEST_GUILESS_MAIN(TestProgressParser)
#include "tst_progressparser.moc"
