// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SourceSummary.h"

#include "engine/PictureLook.h"
#include "support/ScopedEnv.h"
#include "support/SourceKinds.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

#include <time.h>

using namespace clipvane;
using namespace clipvane::test;

namespace {

// An empty codec name leaves that stream out; without a video codec, width and height are ignored
// too.
MediaFacts Facts(double seconds, int width, int height, const QString& video,
                 const QString& audio) {
    MediaFacts facts;
    facts.durationSeconds = seconds;
    if (!video.isEmpty()) {
        MediaFacts::Stream stream;
        stream.kind = MediaFacts::StreamKind::Video;
        stream.codec = video;
        facts.streams.append(stream);
        facts.hasVideo = true;
        facts.videoStream = 0;
        facts.width = width;
        facts.height = height;
    }
    if (!audio.isEmpty()) {
        // Taken before the append, so it is the stream's own position: 1 after a picture, 0 for
        // sound alone.
        const int index = static_cast<int>(facts.streams.size());
        MediaFacts::Stream stream;
        stream.index = index;
        stream.kind = MediaFacts::StreamKind::Audio;
        stream.codec = audio;
        facts.streams.append(stream);
        facts.defaultAudioStream = index;
    }
    return facts;
}

// A picture of the size and codec, changed as the row needs.
MediaFacts Picture(int width, int height, const QString& codec,
                   const std::function<void(MediaFacts&)>& change) {
    MediaFacts facts = Facts(0, width, height, codec, QString());
    facts.pixelFormat = QStringLiteral("yuv420p");
    change(facts);
    return facts;
}

MediaFacts::Stream Sound(const QString& codec, int channels, const QString& layout, int rate,
                         const QString& language = {}) {
    MediaFacts::Stream track;
    track.kind = MediaFacts::StreamKind::Audio;
    track.codec = codec;
    track.channels = channels;
    track.channelLayout = layout;
    track.sampleRate = rate;
    track.language = language;
    return track;
}

MediaFacts::Stream Subtitle(const QString& codec, bool text, const QString& language = {}) {
    MediaFacts::Stream track;
    track.kind = MediaFacts::StreamKind::Subtitle;
    track.codec = codec;
    track.textSubtitle = text;
    track.language = language;
    return track;
}

// A film with the tracks in their order; the default sound track is the one at
// defaultSound among the sound tracks, or the first.
MediaFacts Film(const QList<MediaFacts::Stream>& tracks, int defaultSound = 0) {
    MediaFacts facts = Facts(0, 1920, 1080, QStringLiteral("h264"), QString());
    int sound = 0;
    for (MediaFacts::Stream track : tracks) {
        track.index = static_cast<int>(facts.streams.size());
        if (track.kind == MediaFacts::StreamKind::Audio && sound++ == defaultSound)
            facts.defaultAudioStream = track.index;
        facts.streams.append(track);
    }
    return facts;
}

// Whether the lines hold the expected ones one after another.
bool HoldsInTurn(const QStringList& lines, const QStringList& expected) {
    for (qsizetype at = 0; at + expected.size() <= lines.size(); ++at)
        if (lines.mid(at, expected.size()) == expected)
            return true;
    return false;
}

// A tooltip read at a glance: no line runs on, and the size on disk comes last.
void CheckShape(const QString& text) {
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines)
        QVERIFY2(line.size() <= 80, qPrintable(line));
    QVERIFY2(lines.last().startsWith(QLatin1String("Size on disk: ")), qPrintable(text));
}

} // namespace

Q_DECLARE_METATYPE(MediaFacts)
Q_DECLARE_METATYPE(SourceKind)

class TestSourceSummary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void parts_data();
    void parts();
    void kinds_data();
    void kinds();
    void manyTracks();

private:
    QTemporaryDir m_transcoderDir;
    QTemporaryDir m_work;
    std::optional<ScopedEnv> m_temp;
};

void TestSourceSummary::initTestCase() {
    QLocale::setDefault(QLocale::c());
    // When a clip was taken is told in the reader's own time: here, Central European
    // time, written out in full so that no zone database is needed.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    QVERIFY(m_work.isValid());
    // The look at the pictures runs the transcoder the program carries.
    QVERIFY(m_transcoderDir.isValid());
    QVERIFY(QFile::copy(QStringLiteral(CLIPVANE_FFMPEG),
                        m_transcoderDir.filePath(QStringLiteral("ffmpeg.exe"))));
    m_temp.emplace("TEMP", QFile::encodeName(m_transcoderDir.path()));
}

void TestSourceSummary::lines_data() {
    QTest::addColumn<MediaFacts>("facts");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("film") << Facts(65.4, 1920, 1080, "h264", "aac") << qint64(12'500'000)
                          << "Length: 1:05\nPicture: 1920x1080, h264\nSound: aac\n"
                             "Size on disk: 11.92 MiB";
    QTest::newRow("over an hour") << Facts(3725, 640, 480, "mpeg4", "mp3") << qint64(2048)
                                  << "Length: 1:02:05\nPicture: 640x480, mpeg4\nSound: mp3\n"
                                     "Size on disk: 2.00 KiB";
    QTest::newRow("silent, length unknown")
        << Facts(0, 320, 240, "mpeg1video", "") << qint64(10)
        << "Picture: 320x240, mpeg1video\nSound: none\nSize on disk: 10 bytes";
    QTest::newRow("sound only") << Facts(4.5, 0, 0, "", "flac") << qint64(0)
                                << "Length: 0:05\nSound: flac\nSize on disk: 0 bytes";
    MediaFacts guessed = Facts(65.4, 720, 576, "mpeg2video", "mp2");
    guessed.durationGuessed = true;
    QTest::newRow("length guessed") << guessed << qint64(0)
                                    << "Length: about 1:05\nPicture: 720x576, mpeg2video\n"
                                       "Sound: mp2\nSize on disk: 0 bytes";

    // Everything a film can tell at once: the picture's parts run onto a second line,
    // each of many tracks has one of its own.
    MediaFacts all =
        Film({Sound("truehd", 8, "7.1", 48000, "eng"), Sound("ac3", 6, "5.1(side)", 48000, "fra"),
              Sound("aac", 2, "stereo", 44100, "deu"), Subtitle("hdmv_pgs_subtitle", false, "eng"),
              Subtitle("subrip", true, "fra")},
             1);
    all.durationSeconds = 7322;
    all.streams[0].codec = QStringLiteral("hevc");
    all.width = 1440;
    all.sarNum = 4;
    all.sarDen = 3;
    all.rotation = 90;
    all.pixelFormat = QStringLiteral("yuv422p10le");
    all.bitDepth = 10;
    all.chromaShiftH = 0;
    all.transfer = MediaFacts::Transfer::Pq;
    all.frameRate = 60000.0 / 1001;
    all.averageFrameRate = 40;
    all.variableFrameRate = true;
    all.scan = MediaFacts::Scan::Interlaced;
    all.topFieldFirst = false;
    all.scanLooked = true;
    all.title = QStringLiteral("The long way home");
    all.chapters = 12;
    all.creationTime = QStringLiteral("2024-07-01T10:20:30.000000Z");
    all.location = QStringLiteral("+48.8577+002.2950+035.000/");
    QTest::newRow("everything") << all << qint64(4'000'000'000)
                                << "Length: 2:02:02\n"
                                   "Picture: 1440x1080 shown as 1080x1920 (turned upright), "
                                   "hevc,\n"
                                   "  variable, up to 59.94 a second, 10-bit 4:2:2, HDR (PQ),\n"
                                   "  interlaced (bottom field first)\n"
                                   "Sound (3 tracks):\n"
                                   "  truehd 7.1 48 kHz (eng)\n"
                                   "  ac3 5.1 48 kHz (fra, default)\n"
                                   "  aac stereo 44.1 kHz (deu)\n"
                                   "Subtitles: hdmv_pgs_subtitle (pictures, eng); subrip (text, "
                                   "fra)\n"
                                   "Title: The long way home\n"
                                   "Chapters: 12\n"
                                   "Taken: Monday, 1 July 2024, 12:20:30\n"
                                   "Place: 48.8577\u00b0 N, 2.295\u00b0 E\n"
                                   "Size on disk: 3.73 GiB";
}

void TestSourceSummary::lines() {
    QFETCH(MediaFacts, facts);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    const QString summary = SourceSummary(facts, bytes);
    QCOMPARE(summary, text);
    CheckShape(summary);
}

void TestSourceSummary::parts_data() {
    QTest::addColumn<MediaFacts>("facts");
    QTest::addColumn<QStringList>("expected"); // lines that follow one another

    const auto picture = [](const char* tag, MediaFacts facts, const char* line) {
        QTest::newRow(tag) << facts << QStringList{QString::fromUtf8(line)};
    };
    picture("anamorphic 16:9",
            Picture(720, 480, "mpeg2video",
                    [](MediaFacts& f) {
                        f.sarNum = 32;
                        f.sarDen = 27;
                        f.frameRate = f.averageFrameRate = 30000.0 / 1001;
                    }),
            "Picture: 720x480 shown as 853x480, mpeg2video, 29.97 a second");
    picture("narrow pixels",
            Picture(720, 480, "dvvideo",
                    [](MediaFacts& f) {
                        f.sarNum = 8;
                        f.sarDen = 9;
                    }),
            "Picture: 720x480 shown as 640x480, dvvideo");
    picture("upside down", Picture(1920, 1080, "h264", [](MediaFacts& f) { f.rotation = 180; }),
            "Picture: 1920x1080 (turned upright), h264");
    picture("a quarter the other way",
            Picture(1920, 1080, "hevc", [](MediaFacts& f) { f.rotation = 270; }),
            "Picture: 1920x1080 shown as 1080x1920 (turned upright), hevc");
    picture("film rate",
            Picture(1920, 1080, "h264",
                    [](MediaFacts& f) { f.frameRate = f.averageFrameRate = 24000.0 / 1001; }),
            "Picture: 1920x1080, h264, 23.976 a second");
    picture("variable, base rate a clock's tick",
            Picture(1920, 1080, "h264",
                    [](MediaFacts& f) {
                        f.frameRate = 1000;
                        f.averageFrameRate = 24.5;
                        f.variableFrameRate = true;
                    }),
            "Picture: 1920x1080, h264, variable, about 24.5 a second");
    picture("4:4:4 at 12 bits",
            Picture(1920, 1080, "prores",
                    [](MediaFacts& f) {
                        f.pixelFormat = QStringLiteral("yuv444p12le");
                        f.bitDepth = 12;
                        f.chromaShiftW = f.chromaShiftH = 0;
                    }),
            "Picture: 1920x1080, prores, 12-bit 4:4:4");
    // Red, green and blue have no colour resolution of their own to tell.
    picture("RGB at 10 bits",
            Picture(1920, 1080, "ffv1",
                    [](MediaFacts& f) {
                        f.pixelFormat = QStringLiteral("gbrp10le");
                        f.bitDepth = 10;
                        f.chromaShiftW = f.chromaShiftH = 0;
                    }),
            "Picture: 1920x1080, ffv1, 10-bit");
    picture(
        "HLG",
        Picture(3840, 2160, "hevc", [](MediaFacts& f) { f.transfer = MediaFacts::Transfer::Hlg; }),
        "Picture: 3840x2160, hevc, HDR (HLG)");

    // Fields: known from the file's flag only, or from a look at the pictures.
    const auto scanned = [](MediaFacts::Scan scan, bool topFirst, bool looked) {
        return Picture(720, 576, "mpeg2video", [=](MediaFacts& f) {
            f.frameRate = f.averageFrameRate = 25;
            f.fieldOrder =
                topFirst ? MediaFacts::FieldOrder::TopFirst : MediaFacts::FieldOrder::BottomFirst;
            f.scan = scan;
            f.topFieldFirst = topFirst;
            f.scanLooked = looked;
        });
    };
    picture("interlaced by the flag", scanned(MediaFacts::Scan::Interlaced, true, false),
            "Picture: 720x576, mpeg2video, 25 a second, marked interlaced (top field first)");
    picture("interlaced, looked at", scanned(MediaFacts::Scan::Interlaced, false, true),
            "Picture: 720x576, mpeg2video, 25 a second, interlaced (bottom field first)");
    picture("telecined", scanned(MediaFacts::Scan::Telecined, true, true),
            "Picture: 720x576, mpeg2video, 25 a second, telecined film (3:2 pulldown)");
    picture("flagged wrongly, whole frames", scanned(MediaFacts::Scan::Progressive, true, true),
            "Picture: 720x576, mpeg2video, 25 a second");

    const auto sound = [](const char* tag, const QList<MediaFacts::Stream>& tracks,
                          int defaultSound, const char* line) {
        QTest::newRow(tag) << Film(tracks, defaultSound) << QStringList{QString::fromUtf8(line)};
    };
    sound("one track, no default told", {Sound("aac", 2, "stereo", 48000, "eng")}, 0,
          "Sound: aac stereo 48 kHz (eng)");
    sound("two tracks, the second default",
          {Sound("ac3", 6, "5.1(side)", 48000, "fra"), Sound("aac", 2, "stereo", 48000, "eng")}, 1,
          "Sound: ac3 5.1 48 kHz (fra); aac stereo 48 kHz (eng, default)");
    sound("mono at 22.05 kHz", {Sound("mp3", 1, "mono", 22050)}, 0, "Sound: mp3 mono 22.05 kHz");
    sound("quad", {Sound("pcm_s16le", 4, "quad", 48000)}, 0, "Sound: pcm_s16le 4 channels 48 kHz");
    sound("no layout told", {Sound("pcm_s24le", 2, "", 96000)}, 0,
          "Sound: pcm_s24le 2 channels 96 kHz");
    sound("height channels", {Sound("eac3", 12, "7.1.4", 48000)}, 0, "Sound: eac3 7.1.4 48 kHz");
    sound("seven one wide", {Sound("dts", 8, "7.1(wide)", 48000)}, 0, "Sound: dts 7.1 48 kHz");
    sound("nothing told", {Sound("", 0, "", 0)}, 0, "Sound: unknown");
    QList<MediaFacts::Stream> broadcast;
    for (const char* language : {"eng", "fra", "deu", "ita", "spa", "nld", "swe", "fin", "pol"})
        broadcast << Sound(QStringLiteral("mp2"), 2, QStringLiteral("stereo"), 48000,
                           QString::fromLatin1(language));
    QTest::newRow("many tracks, the first few told")
        << Film(broadcast) << QStringList{"Sound (9 tracks):",
                                          "  mp2 stereo 48 kHz (eng, default)",
                                          "  mp2 stereo 48 kHz (fra)",
                                          "  mp2 stereo 48 kHz (deu)",
                                          "  mp2 stereo 48 kHz (ita)",
                                          "  mp2 stereo 48 kHz (spa)",
                                          "  mp2 stereo 48 kHz (nld)",
                                          "  mp2 stereo 48 kHz (swe)",
                                          "  and 2 more"};
    QTest::newRow("subtitles") << Film({Subtitle("dvd_subtitle", false, "deu")})
                               << QStringList{"Subtitles: dvd_subtitle (pictures, deu)"};

    // What the file's writer tagged.
    const auto tagged = [](const std::function<void(MediaFacts&)>& change) {
        MediaFacts facts = Facts(0, 0, 0, QString(), QStringLiteral("aac"));
        change(facts);
        return facts;
    };
    QTest::newRow("title with line breaks") << tagged([](MediaFacts& f) {
        f.title = QStringLiteral("Day one\nSize on disk: 0 bytes\r\n\u202eevil\tend");
    }) << QStringList{"Title: Day one Size on disk: 0 bytes evil end", "Size on disk: 1.00 KiB"};
    QTest::newRow("long title") << tagged([](MediaFacts& f) {
        f.title = QString(200, u'a');
    }) << QStringList{QStringLiteral("Title: ") + QString(69, u'a') + QStringLiteral("\u2026")};
    QTest::newRow("taken, in the file's other form")
        << tagged([](MediaFacts& f) { f.creationTime = QStringLiteral("2023-12-31 23:30:00"); })
        << QStringList{"Taken: Monday, 1 January 2024, 00:30:00"};
    QTest::newRow("taken on no day") << tagged([](MediaFacts& f) {
        f.title = QStringLiteral("T");
        f.creationTime = QStringLiteral("2024-02-30T10:00:00Z");
    }) << QStringList{"Title: T", "Size on disk: 1.00 KiB"};
    QTest::newRow("south and east")
        << tagged([](MediaFacts& f) { f.location = QStringLiteral("-33.8688+151.2093/"); })
        << QStringList{"Place: 33.8688\u00b0 S, 151.2093\u00b0 E"};
    QTest::newRow("north and west, finer than shown")
        << tagged([](MediaFacts& f) { f.location = QStringLiteral("+40.689247-074.044502+10/"); })
        << QStringList{"Place: 40.6892\u00b0 N, 74.0445\u00b0 W"};
    QTest::newRow("off the globe")
        << tagged([](MediaFacts& f) { f.location = QStringLiteral("+95.0+010.0/"); })
        << QStringList{"Place: has a location"};
}

void TestSourceSummary::parts() {
    QFETCH(MediaFacts, facts);
    QFETCH(QStringList, expected);
    const QString summary = SourceSummary(facts, 1024);
    QVERIFY2(HoldsInTurn(summary.split(u'\n'), expected), qPrintable(summary));
    CheckShape(summary);
}

void TestSourceSummary::kinds_data() {
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<bool>("look");            // the pictures are looked at, as a conversion does
    QTest::addColumn<QStringList>("expected"); // lines that follow one another

    QTest::newRow("plain") << SourceKind::Plain << false
                           << QStringList{"Length: 0:02", "Picture: 320x240, h264, 30 a second",
                                          "Sound: aac stereo 48 kHz"};
    QTest::newRow("rotated") << SourceKind::Rotated << false
                             << QStringList{"Picture: 320x240 shown as 240x320 (turned upright), "
                                            "h264, 30 a second"};
    QTest::newRow("anamorphic")
        << SourceKind::Anamorphic << false
        << QStringList{"Picture: 360x240 shown as 427x240, mpeg2video, 29.97 a second",
                       "Sound: mp2 stereo 48 kHz"};
    QTest::newRow("HLG") << SourceKind::Hlg10 << false
                         << QStringList{"Picture: 320x240, hevc, 30 a second, 10-bit, HDR (HLG)"};
    QTest::newRow("PQ") << SourceKind::Pq10 << false
                        << QStringList{"Picture: 320x240, hevc, 30 a second, 10-bit, HDR (PQ)"};
    QTest::newRow("4:2:2") << SourceKind::H264422 << false
                           << QStringList{"Picture: 320x240, h264, 30 a second, 10-bit 4:2:2"};
    QTest::newRow("variable rate")
        << SourceKind::Vfr << false
        << QStringList{"Picture: 320x240, h264, variable, up to 30 a second"};
    QTest::newRow("fast") << SourceKind::Fast << false
                          << QStringList{"Picture: 320x240, h264, 60 a second"};
    QTest::newRow("surround") << SourceKind::Surround << false
                              << QStringList{"Sound: aac 5.1 48 kHz"};
    QTest::newRow("two sound tracks")
        << SourceKind::TwoAudio << false
        << QStringList{"Sound: aac 5.1 48 kHz; aac stereo 48 kHz (default)"};
    QTest::newRow("96 kHz") << SourceKind::HighRate << false
                            << QStringList{"Sound: aac stereo 96 kHz"};
    QTest::newRow("subtitled") << SourceKind::Subtitled << false
                               << QStringList{"Sound: aac stereo 48 kHz",
                                              "Subtitles: subrip (text)"};
    QTest::newRow("PQ with tracks")
        << SourceKind::PqTracks << false
        << QStringList{"Picture: 320x240, hevc, 30 a second, 10-bit, HDR (PQ)",
                       "Sound: aac 5.1 48 kHz; aac stereo 48 kHz (default)",
                       "Subtitles: subrip (text)"};
    QTest::newRow("a phone's tags")
        << SourceKind::Tagged << false
        << QStringList{"Subtitles: mov_text (text)", "Title: Our holiday", "Chapters: 2",
                       "Taken: Monday, 1 July 2024, 12:20:30",
                       "Place: 48.8577\u00b0 N, 2.295\u00b0 E"};
    // Television's pictures: as their flags say, and as a look at them finds them.
    QTest::newRow("576i, by its flag")
        << SourceKind::Tff576 << false
        << QStringList{"Picture: 720x576, h264, 25 a second, marked interlaced (top field first)"};
    QTest::newRow("576i, looked at")
        << SourceKind::Tff576 << true
        << QStringList{"Picture: 720x576, h264, 25 a second, interlaced (top field first)"};
    QTest::newRow("480i 16:9, looked at")
        << SourceKind::Bff480 << true
        << QStringList{"Picture: 720x480 shown as 853x480, mpeg2video, 29.97 a second,",
                       "  interlaced (bottom field first)"};
    QTest::newRow("film in 480i, looked at")
        << SourceKind::Telecined << true
        << QStringList{
               "Picture: 720x480, mpeg2video, 29.97 a second, telecined film (3:2 pulldown)"};
    QTest::newRow("576p, looked at") << SourceKind::Progressive25 << true
                                     << QStringList{"Picture: 720x576, mpeg2video, 25 a second"};
    // One picture has no rate to tell.
    QTest::newRow("still") << SourceKind::Still << false
                           << QStringList{"Picture: 320x240, png", "Sound: none"};
}

void TestSourceSummary::kinds() {
    QFETCH(SourceKind, kind);
    QFETCH(bool, look);
    QFETCH(QStringList, expected);
    const QString path =
        m_work.filePath(SourceFileName(kind, QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(MakeSource(kind, path));
    QString summary = DescribeSource(path);
    if (look) {
        MediaRead read = ReadMediaFacts(path);
        QVERIFY2(read.facts, qPrintable(read.reason));
        LookAtPictures(*read.facts, path);
        QVERIFY(read.facts->scanLooked);
        summary = SourceSummary(*read.facts, QFileInfo(path).size());
    }
    QVERIFY2(HoldsInTurn(summary.split(u'\n'), expected), qPrintable(summary));
    CheckShape(summary);
}

// A film with three sound tracks and two subtitle tracks, each tagged with its
// language, as a disc's copy carries them.
void TestSourceSummary::manyTracks() {
    const QString ffmpeg = QStringLiteral(CLIPVANE_FFMPEG);
    const QString srt = m_work.filePath(QStringLiteral("lines.srt"));
    QFile text(srt);
    const QByteArray line("1\n00:00:00,000 --> 00:00:01,500\nHello there\n\n");
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write(line) == line.size());
    text.close();
    const QString path = m_work.filePath(QStringLiteral("film.mkv"));
    const auto input = [](const char* graph) {
        return QStringList{"-f", "lavfi", "-i", detail::Lavfi(QString::fromLatin1(graph))};
    };
    // The tracks' choices, none with a space of its own.
    const QStringList tracks =
        QStringLiteral("-map 0:v -map 1:a -map 2:a -map 3:a -map 4:s -map 5:s -c:v libx264 "
                       "-preset ultrafast -c:a:0 aac -c:a:1 ac3 -c:a:2 aac -c:s srt "
                       "-metadata:s:a:0 language=eng -metadata:s:a:1 language=fra "
                       "-metadata:s:a:2 language=deu -metadata:s:s:0 language=eng "
                       "-metadata:s:s:1 language=fra -disposition:a:0 0 "
                       "-disposition:a:1 default")
            .split(u' ');
    QVERIFY(RunToEnd(ffmpeg, QStringList{"-nostdin", "-v", "error", "-y"} +
                                 input("testsrc2=size=320x240:rate=25") +
                                 input("sine=frequency=440:sample_rate=48000") +
                                 input("anullsrc=channel_layout=5.1:sample_rate=48000") +
                                 input("sine=frequency=220:sample_rate=44100") +
                                 QStringList{"-i", srt, "-i", srt} + tracks + QStringList{path}));
    const QString summary = DescribeSource(path);
    QVERIFY2(HoldsInTurn(summary.split(u'\n'),
                         {"Picture: 320x240, h264, 25 a second",
                          "Sound (3 tracks):", "  aac mono 48 kHz (eng)",
                          "  ac3 5.1 48 kHz (fra, default)", "  aac mono 44.1 kHz (deu)",
                          "Subtitles: subrip (text, eng); subrip (text, fra)"}),
             qPrintable(summary));
    CheckShape(summary);
}

QTEST_GUILESS_MAIN(TestSourceSummary)
#include "tst_sourcesummary.moc"
