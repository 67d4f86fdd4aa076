// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ResultCheck.h"

#include "engine/MediaFacts.h"
#include "support/RunToEnd.h"

#include <QTemporaryDir>
#include <QTest>

using namespace clipvane;

// QTest keeps its columns as QVariant, which has to know the type. The macro must stand outside
// any namespace, hence the full name in spite of the using line above.
Q_DECLARE_METATYPE(clipvane::MediaHeader)

namespace {

// Makes a readable header. A negative length becomes -1, the mark for unknown, and the lengths of
// the separate streams keep their defaults, so these sources are judged by the whole file's length
// unless Film fills them in.
MediaHeader Header(double seconds, bool video, bool audio, bool guessed = false) {
    MediaHeader header;
    header.readable = true;
    header.durationUs = seconds < 0 ? -1 : static_cast<qint64>(seconds * 1e6);
    header.hasVideo = video;
    header.hasAudio = audio;
    header.durationGuessed = guessed;
    return header;
}

// A film whose pictures and sound each last as long as given (-1: the file does not say).
MediaHeader Film(double seconds, double video, double audio) {
    // Starts from a header with both kinds of stream; the length of the file and those of its
    // streams may disagree on purpose.
    MediaHeader header = Header(seconds, true, true);
    header.videoDurationUs = video < 0 ? -1 : static_cast<qint64>(video * 1e6);
    header.audioDurationUs = audio < 0 ? -1 : static_cast<qint64>(audio * 1e6);
    return header;
}

} // namespace

// When a result the transcoder finished still is not the conversion of its source.
class TestResultCheck : public QObject {
    Q_OBJECT

private slots:
    void verdict_data();
    void verdict();
    // A source is read once, before its conversion; the check takes its side from that
    // reading, so both readings must tell the same of every kind of file.
    void sourceFactsTellWhatTheHeaderTells_data();
    void sourceFactsTellWhatTheHeaderTells();
    // A source with none of what the format holds is told before anything is written.
    void nothingToConvert_data();
    void nothingToConvert();
};

void TestResultCheck::verdict_data() {
    QTest::addColumn<MediaHeader>("source");
    QTest::addColumn<MediaHeader>("result");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("still");
    // Empty when the result is accepted. Otherwise it is the full message, compared word for word,
    // so a change of wording has to be made here too.
    QTest::addColumn<QString>("problem");

    const MediaHeader film = Header(60, true, true);
    QTest::newRow("whole") << film << Header(60.04, true, true) << "avi" << false << "";
    QTest::newRow("a second short of a minute")
        << film << Header(59, true, true) << "avi" << false << "";
    // The seconds are rounded for the message: 36.2 is told as 36.
    QTest::newRow("36 s of 60")
        << film << Header(36.2, true, true) << "avi" << false
        << "the result is 36 s long, the source 60 s: the source is damaged or ends early";
    // The allowance grows with the length: 2 % of 200 s are 4 s, so 3.5 s missing passes here, and
    // 5 s missing in the next row does not.
    QTest::newRow("2 % of a long film is more than a second")
        << Header(200, true, true) << Header(196.5, true, true) << "mp4" << false << "";
    QTest::newRow("over 2 % short of a long film")
        << Header(200, true, true) << Header(195, true, true) << "mp4" << false
        << "the result is 195 s long, the source 200 s: the source is damaged or ends early";
    QTest::newRow("longer is no fault") << film << Header(61.5, true, true) << "avi" << false << "";
    // A third of the length is missing, but a guessed source length is no measure to hold a result
    // to, so the check lets it pass.
    QTest::newRow("source length only guessed from its bit rate")
        << Header(60, false, true, true) << Header(40, false, true) << "mp3" << false << "";
    QTest::newRow("result length unknown")
        << film << Header(-1, true, true) << "gif" << false << "";
    // A default-made header counts as unreadable, and that is told before any question of streams
    // or length.
    QTest::newRow("unreadable") << film << MediaHeader{} << "avi" << false
                                << "the result cannot be read as a video or sound file";
    QTest::newRow("sound lost") << film << Header(60, true, false) << "avi" << false
                                << "the result holds no sound, though the source has it";
    QTest::newRow("pictures lost") << film << Header(60, false, true) << "mp4" << false
                                   << "the result holds no pictures, though the source has them";
    // The same result is a fault for mp4 in the row above. What may be missing depends on what the
    // format can hold, which is why the muxer's name is passed in.
    QTest::newRow("sound file from a film")
        << film << Header(60, false, true) << "mp3" << false << "";
    QTest::newRow("GIF carries no sound")
        << film << Header(60, true, false) << "gif" << false << "";
    // A result of one stream is held to that stream's own length.
    QTest::newRow("GIF of a film whose sound runs on")
        << Film(13, 10, 13) << Header(10, true, false) << "gif" << false << "";
    // The result is 3 s shorter than the file but as long as its sound, the one stream that MP3
    // takes over.
    QTest::newRow("sound of a film whose pictures run on")
        << Film(13, 13, 10) << Header(10, false, true) << "mp3" << false << "";
    QTest::newRow("GIF of a film that ends early")
        << Film(60, 60, 60) << Header(36, true, false) << "gif" << false
        << "the result is 36 s long, the source 60 s: the source is damaged or ends early";
    // The message names 36 s, the length of the sound, and not the 60 s of the file.
    QTest::newRow("sound of a film whose sound ends early")
        << Film(60, 60, 36) << Header(30, false, true) << "mp3" << false
        << "the result is 30 s long, the source 36 s: the source is damaged or ends early";
    // The pictures' own length is unknown, and the 13 s may come from the sound alone. With
    // nothing certain to compare, 10 s is accepted.
    QTest::newRow("GIF of a film that does not tell its pictures' length")
        << Film(13, -1, 13) << Header(10, true, false) << "gif" << false << "";
    QTest::newRow("silent source")
        << Header(60, true, false) << Header(60, true, false) << "avi" << false << "";
    // One picture lasts 0.04 s whatever the source, so the length of a still is not compared.
    QTest::newRow("one picture of a film")
        << film << Header(0.04, true, false) << "image2" << true << "";
    // The pictures and the sound are the measure, not what else the file holds.
    QTest::newRow("subtitles that run on past the film")
        << Film(52, 3, 3) << Header(3.02, true, true) << "avi" << false << "";
    // With both streams in the result, the longer one is the measure: 60 s of pictures, not 59 s
    // of sound.
    QTest::newRow("a film that ends early, its streams' lengths told")
        << Film(60, 60, 59) << Header(36, true, true) << "avi" << false
        << "the result is 36 s long, the source 60 s: the source is damaged or ends early";
    // For a result with both streams, one missing length makes the 3 s of the other unreliable as
    // a measure, so the check falls back to the 52 s of the file.
    QTest::newRow("a stream's length not told: the whole file's")
        << Film(52, -1, 3) << Header(3, true, true) << "avi" << false
        << "the result is 3 s long, the source 52 s: the source is damaged or ends early";
    // The file's length is the upper limit: measured against the streams' 12 s, a result of 10 s
    // would be refused.
    QTest::newRow("streams told longer than the file")
        << Film(10, 12, 12) << Header(10, true, true) << "avi" << false << "";
    // Having lost nothing is not enough; a result without any stream is refused even when its
    // source had none either.
    QTest::newRow("nothing in it") << Header(60, false, false) << Header(60, false, false) << "avi"
                                   << false << "the result holds neither pictures nor sound";
}

void TestResultCheck::verdict() {
    QFETCH(MediaHeader, source);
    QFETCH(MediaHeader, result);
    QFETCH(QString, format);
    QFETCH(bool, still);
    QFETCH(QString, problem);
    QCOMPARE(CheckResult(source, result, format, still), problem);
}

void TestResultCheck::nothingToConvert_data() {
    QTest::addColumn<MediaHeader>("source");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("still");
    QTest::addColumn<QString>("lack");

    // Length plays no part in these rows; the sources differ in which streams they hold.
    const MediaHeader film = Header(60, true, true);
    const MediaHeader silent = Header(60, true, false);
    const MediaHeader song = Header(60, false, true);
    const MediaHeader neither = Header(60, false, false);
    const QString noSound =
        QStringLiteral("the source has no sound, and the format chosen holds sound only");
    const QString noPictures = QStringLiteral(
        "the source has no moving pictures, and the format chosen holds pictures only");
    QTest::newRow("film to a film") << film << "avi" << false << "";
    QTest::newRow("film to sound") << film << "mp3" << false << "";
    QTest::newRow("film to a GIF") << film << "gif" << false << "";
    QTest::newRow("silent film to a film") << silent << "mp4" << false << "";
    // A format for pictures and sound needs only one of the two, so a song may become a film file
    // without pictures.
    QTest::newRow("song to a film") << song << "asf" << false << "";
    QTest::newRow("silent film to MP3 (its pictures are covers)")
        << silent << "mp3" << false << noSound;
    QTest::newRow("silent film to WAV") << silent << "wav" << false << noSound;
    // A GIF holds pictures only, so a source with nothing but sound would leave it empty. The
    // still in the next row is refused for the same reason.
    QTest::newRow("song to a GIF") << song << "gif" << false << noPictures;
    QTest::newRow("song to a still") << song << "image2" << true << noPictures;
    QTest::newRow("film to a still") << film << "image2" << true << "";
    QTest::newRow("neither, to a film")
        << neither << "matroska" << false << "the source holds neither pictures nor sound";
    // Without a known format nothing can be said about what it holds, so there is no objection,
    // though the same song is refused for a GIF.
    QTest::newRow("format not known here") << song << "" << false << "";
}

void TestResultCheck::nothingToConvert() {
    QFETCH(MediaHeader, source);
    QFETCH(QString, format);
    QFETCH(bool, still);
    QFETCH(QString, lack);
    QCOMPARE(NothingToConvert(source, format, still), lack);
}

void TestResultCheck::sourceFactsTellWhatTheHeaderTells_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("guessed");

    // FFmpeg makes the test material itself, two seconds of a pattern and of a tone, so no sample
    // files are needed and the lengths are known in advance.
    const QStringList picture = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2"};
    const QStringList tone = {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"};
    QTest::newRow("film with sound") << "film.mkv" << (picture + tone) << false;
    QTest::newRow("silent film") << "silent.mp4" << picture << false;
    // No index and a varying rate: the length can only be guessed from the bit rate.
    QTest::newRow("sound with a guessed length")
        << "tone.mp3" << (tone + QStringList{"-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0"})
        << true;
    // Only the first and the last time stamps tell a transport stream's length.
    QTest::newRow("transport stream") << "film.ts" << (picture + tone) << true;
    // The picture is marked as a cover. It is stored as a video stream, but must not count as
    // moving pictures.
    QTest::newRow("sound with a cover picture")
        << "cover.mp3"
        << (tone + QStringList{"-f", "lavfi", "-i", "color=red:size=64x64:duration=1", "-map",
                               "0:a", "-map", "1:v", "-frames:v", "1", "-c:v", "png",
                               "-disposition:v", "attached_pic"})
        << false;
    // The colon and the bar belong to the file's name. Both readers have to open this one file
    // instead of joining two others.
    QTest::newRow("a name that reads as a protocol")
        << "concat:film.mkv|other.mkv" << (picture + tone) << false;
}

void TestResultCheck::sourceFactsTellWhatTheHeaderTells() {
    QFETCH(QString, name);
    QFETCH(QStringList, arguments);
    QFETCH(bool, guessed);
    // The folder and the file in it are deleted when the function returns, so both readings take
    // place before that.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    // The container is forced with -f according to the name's ending, with Matroska for the rest.
    // -nostdin keeps FFmpeg from waiting on the terminal.
    QVERIFY(test::RunToEnd(QStringLiteral(CLIPVANE_FFMPEG),
                           QStringList{"-nostdin", "-v", "error", "-y"} + arguments +
                               QStringList{"-f",
                                           name.endsWith(".mp3")   ? "mp3"
                                           : name.endsWith(".mp4") ? "mp4"
                                           : name.endsWith(".ts")  ? "mpegts"
                                                                   : "matroska",
                                           path}));

    const MediaRead read = ReadMediaFacts(path);
    QVERIFY2(read.facts.has_value(), qPrintable(read.reason));
    // The two sides come by separate ways, one worked out from the facts already read and one from
    // opening the file again, so a difference in either shows up below.
    const MediaHeader fromFacts = MediaHeader::of(*read.facts);
    const MediaHeader header = MediaHeader::read(path);
    // Without this, two unreadable headers would agree with each other and the row would pass
    // without testing anything.
    QVERIFY(header.readable);
    QCOMPARE(fromFacts.readable, header.readable);
    QCOMPARE(fromFacts.hasVideo, header.hasVideo);
    QCOMPARE(fromFacts.hasAudio, header.hasAudio);
    QCOMPARE(fromFacts.durationGuessed, header.durationGuessed);
    // Each stream's own length is told when the file keeps it, Matroska's in a tag.
    if (header.hasVideo && header.hasAudio) {
        // The 50,000 µs allow for a little more than one picture, which lasts 40,000 µs at 25 a
        // second.
        QVERIFY2(qAbs(fromFacts.videoDurationUs - 2000000) <= 50000,
                 qPrintable(QString::number(fromFacts.videoDurationUs)));
        QVERIFY2(qAbs(fromFacts.audioDurationUs - 2000000) <= 50000,
                 qPrintable(QString::number(fromFacts.audioDurationUs)));
    }
    // The whole lengths may differ by one millisecond, enough for rounding between two time units
    // but not for a different source of the length.
    QVERIFY2(
        qAbs(fromFacts.durationUs - header.durationUs) <= 1000,
        qPrintable(
            QStringLiteral("%1 against %2 us").arg(fromFacts.durationUs).arg(header.durationUs)));
    // The facts were already found equal to the header in this, so checking the header against the
    // row settles both. Agreement alone would not show that the shared answer is right.
    QCOMPARE(header.durationGuessed, guessed);
    if (name == QLatin1String("cover.mp3"))
        QVERIFY(!header.hasVideo);
}

QTEST_GUILESS_MAIN(TestResultCheck)
#include "tst_resultcheck.moc"
