// SPDX-License-Identifier: GPL-3.0-or-later
// Sources of the kinds people convert today, through the profiles whose targets care, with
// the carried FFmpeg: each result is probed as its viewer would see it.
#include "batch/ConvertFile.h"
#include "engine/Avc.h"
#include "profiles/ProfileCases.h"
#include "profiles/ProfileFormValues.h"
#include "support/RealConversions.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace clipvane;
using namespace clipvane::test;

namespace {

// Runs a tool and gives its error output and standard output together (FFmpeg's filters
// report on the error output).
QString ToolOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    // With no input to read, a tool that asks a question gets end of file at once instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A tool that cannot start or runs past two minutes gives an empty text. The exit code is not
    // looked at: callers notice trouble by the values missing from the text.
    if (!process.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(process.readAll());
}

// Asks ffprobe for the fields the tests read, as JSON. ToolOutput merges both outputs, so "-v
// error" matters: ordinary log lines would mix with the JSON. A text that does not parse gives an
// empty object, from which StreamsOf takes empty lists.
QJsonObject ProbeStreams(const QString& file) {
    const QString json = ToolOutput(
        QStringLiteral(CLIPVANE_FFPROBE),
        {"-v", "error", "-show_entries",
         "format=duration:stream=index,codec_type,codec_name,profile,level,pix_fmt,width,"
         "height,sample_aspect_ratio,color_transfer,color_primaries,channels,duration,"
         "avg_frame_rate",
         "-of", "json", file});
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QList<QJsonObject> StreamsOf(const QJsonObject& probe, const QString& type) {
    QList<QJsonObject> found;
    for (const QJsonValue& value : probe.value("streams").toArray())
        if (value.toObject().value("codec_type").toString() == type)
            found << value.toObject();
    return found;
}

// The last value of one key of an FFmpeg filter's report, e.g. "crop=" of cropdetect.
QString LastMatch(const QString& text, const QString& pattern) {
    // The filters report repeatedly as they run, and the last report covers the most. The pattern
    // needs a group for captured(1); no match gives an empty string.
    QString last;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        last = it.next().captured(1);
    return last;
}

// The picture's shape as shown: the area that is not black bars, times the pixel shape.
double ShownShape(const QString& file, const QJsonObject& video) {
    // cropdetect gives width:height:x:y of the part inside the bars. With reset=0 it never starts
    // over, so the last report is the largest area found in the whole film.
    const QString report =
        ToolOutput(QStringLiteral(CLIPVANE_FFMPEG),
                   {"-hide_banner", "-nostdin", "-i", file, "-map", "0:v:0", "-vf",
                    "cropdetect=limit=24:round=2:reset=0", "-f", "null", "-"});
    const QStringList crop = LastMatch(report, QStringLiteral("crop=([0-9:]+)")).split(':');
    // No real shape is 0, so a failed measurement fails the caller's comparison.
    if (crop.size() < 2)
        return 0;
    // Without a usable ratio, such as "0:1", pixels are taken as square. With one, 720 x 576 at
    // 16:15 shows as 720 * 16 / 15 / 576 = 1.333.
    double sar = 1;
    const QStringList ratio = video.value("sample_aspect_ratio").toString().split(':');
    if (ratio.size() == 2 && ratio[0].toDouble() > 0 && ratio[1].toDouble() > 0)
        sar = ratio[0].toDouble() / ratio[1].toDouble();
    return crop[0].toDouble() * sar / crop[1].toDouble();
}

// Mean loudness of the first audio track in dB (about -91 for silence).
double MeanVolume(const QString& file) {
    const QString report = ToolOutput(QStringLiteral(CLIPVANE_FFMPEG),
                                      {"-hide_banner", "-nostdin", "-i", file, "-map", "0:a:0",
                                       "-af", "volumedetect", "-f", "null", "-"});
    bool ok = false;
    const double mean =
        LastMatch(report, QStringLiteral("mean_volume: (-?[0-9.]+) dB")).toDouble(&ok);
    // -200 lies far below the callers' limit, so an unreadable report does not count as audible.
    return ok ? mean : -200;
}

// Figures of a single frame, on the 8-bit scale that StatsOf converts to. One missing from the
// report comes out as 0.
struct PictureStats {
    double luma = 0;       // mean Y
    double bright = 0;     // Y of the brightest tenth
    double saturation = 0; // mean saturation
};

// signalstats of the frame at one second, scaled to a common size first.
PictureStats StatsOf(const QString& file) {
    // Seeking before "-i" jumps to one second, and one frame is taken. Scaling to 320 x 240 in
    // yuv420p makes two files comparable whatever their sizes and bit depths. metadata=print
    // writes to standard output, which ToolOutput returns with the rest.
    const QString report = ToolOutput(
        QStringLiteral(CLIPVANE_FFMPEG),
        {"-hide_banner", "-nostdin", "-ss", "1", "-i", file, "-frames:v", "1", "-vf",
         "scale=320:240,format=yuv420p,signalstats,metadata=print:file=-", "-f", "null", "-"});
    PictureStats stats;
    stats.luma = LastMatch(report, QStringLiteral("signalstats.YAVG=([0-9.]+)")).toDouble();
    stats.bright = LastMatch(report, QStringLiteral("signalstats.YHIGH=([0-9.]+)")).toDouble();
    stats.saturation = LastMatch(report, QStringLiteral("signalstats.SATAVG=([0-9.]+)")).toDouble();
    return stats;
}

// A stream's own length is preferred: the container's usually covers its longest stream and would
// hide sound or pictures that stop early. Where the stream states none, or 0, the container's
// length has to serve.
double Duration(const QJsonObject& probe, const QJsonObject& stream) {
    bool ok = false;
    const double own = stream.value("duration").toString().toDouble(&ok);
    if (ok && own > 0)
        return own;
    return probe.value("format").toObject().value("duration").toString().toDouble();
}

} // namespace

class TestSourceFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void resultPlaysRight_data();
    void resultPlaysRight();
    // A source with nothing the profile's format holds is told so in plain words, and
    // leaves nothing in the output folder; one with part of it converts.
    void sourceWithNothingTheFormatHolds_data();
    void sourceWithNothingTheFormatHolds();
    // Where the source's sound is missing, the result is silent, and what follows keeps
    // its place beside the pictures.
    void soundStaysInStep_data();
    void soundStaysInStep();

private:
    QString sourceOf(SourceKind kind);
    // The output folder of the running row, named after it.
    QString outputFolder() const;
    // Converts source with profile into the running row's own output folder.
    ConvertResult convert(const QString& source, const QString& profile,
                          const ConvertFLVMessages& messages = {});

    RealConversions m_real;
};

void TestSourceFit::initTestCase() {
    QVERIFY(m_real.begin());
}

void TestSourceFit::cleanupTestCase() {
    m_real.end();
}

QString TestSourceFit::sourceOf(SourceKind kind) {
    return m_real.sourceOf(kind);
}

QString TestSourceFit::outputFolder() const {
    return m_real.work(QString::fromLatin1(QTest::currentDataTag()));
}

ConvertResult TestSourceFit::convert(const QString& source, const QString& profile,
                                     const ConvertFLVMessages& messages) {
    return m_real.convert(source, profile, QString::fromLatin1(QTest::currentDataTag()),
                          firstStartValues(), messages);
}

void TestSourceFit::resultPlaysRight_data() {
    // A row states what must hold; false, 0 or an empty H.264 profile leaves that check out. The
    // subtitle column differs: empty means the result must have none. lengths asks for sound too:
    // "anamorphic to ipod" needs an audio stream that ends with the picture, though it may be
    // silent.
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("h264Profile"); // "": not H.264 or any
    QTest::addColumn<bool>("shape");          // the shape shown must be the source's
    QTest::addColumn<bool>("lengths");        // picture and sound as long as the source
    QTest::addColumn<bool>("audible");        // the sound is not silent
    QTest::addColumn<int>("channels");        // of the result's sound; 0: no check
    QTest::addColumn<QString>("subtitle");    // codec of the result's subtitle; "": none

    using K = SourceKind;
    // 10-bit and 4:2:2 pictures become 8-bit 4:2:0 at the profile and level the target plays.
    QTest::newRow("hlg to psp avc") << K::Hlg10 << "Sony PSP (PSP AVC)"
                                    << "Main" << true << true << true << 2 << "";
    // The PQ source brings a further check: brightness and colour are compared with an SDR version
    // of the source.
    QTest::newRow("pq to quicktime") << K::Pq10 << "QuickTime MOV"
                                     << "High" << true << false << true << 2 << "";
    QTest::newRow("4:2:2 to zune avc")
        << K::H264422 << "Zune MPEG-4 AVC"
        << "Constrained Baseline" << true << false << false << 0 << "";
    QTest::newRow("4:2:2 to quicktime") << K::H264422 << "QuickTime MOV"
                                        << "High" << false << false << false << 0 << "";
    QTest::newRow("plain to psp avc") << K::Plain << "Sony PSP (PSP AVC)"
                                      << "Main" << false << false << false << 0 << "";
    // Shapes: fitted with bars into fixed frames, kept in "same as input" ones.
    QTest::newRow("anamorphic to ipod") << K::Anamorphic << "iPOD Video (320x240) MPEG4"
                                        << "" << true << true << false << 0 << "";
    QTest::newRow("anamorphic to mpeg") << K::Anamorphic << "MPEG (Max Compatible)"
                                        << "" << true << false << false << 0 << "";
    QTest::newRow("anamorphic to gif") << K::Anamorphic << "Animated GIF (160x120) GIF"
                                       << "" << true << false << false << 0 << "";
    QTest::newRow("portrait to iphone") << K::Portrait << "iPhone Video"
                                        << "" << true << false << false << 0 << "";
    QTest::newRow("rotated to flv") << K::Rotated << "FLV (Flash Live Video)"
                                    << "" << true << true << true << 1 << "";
    QTest::newRow("rotated to mpeg") << K::Rotated << "MPEG (Best Quality)"
                                     << "" << true << false << false << 0 << "";
    // Time: variable-rate sources keep their length, sound in step.
    QTest::newRow("variable rate to avi") << K::Vfr << "AVI (MPEG4-DivX-Compatible)"
                                          << "" << false << true << true << 2 << "";
    QTest::newRow("variable rate to wmv") << K::Vfr << "WMV(WindowsMedia-Compatible)"
                                          << "" << false << true << true << 2 << "";
    QTest::newRow("variable rate to zune mp4") << K::Vfr << "Zune MPEG-4 Video"
                                               << "" << false << true << true << 2 << "";
    // Sound: the centre channel of 5.1 is heard, in whatever channels the profile has.
    QTest::newRow("5.1 to mp3 without channel count") << K::Surround << "iPOD Nano (MP3)"
                                                      << "" << false << false << true << 2 << "";
    QTest::newRow("5.1 to 3gp mono") << K::Surround << "3GP (for Mobile)"
                                     << "" << false << false << true << 1 << "";
    QTest::newRow("5.1 to wav") << K::Surround << "WAVE Sound (WAV)"
                                << "" << false << false << true << 2 << "";
    QTest::newRow("default of two tracks") << K::TwoAudio << "Zune MPEG-4 Video"
                                           << "" << false << true << true << 2 << "";
    QTest::newRow("two tracks to gif") << K::TwoAudio << "Animated GIF (160x120) GIF"
                                       << "" << true << false << false << 0 << "";
    // Other streams: text subtitles where the container holds text, nothing failing.
    QTest::newRow("subtitle to mp4") << K::Subtitled << "Zune MPEG-4 Video"
                                     << "" << false << false << true << 2 << "mov_text";
    QTest::newRow("subtitle to avi") << K::Subtitled << "AVI (MPEG4-XviD-Compatible)"
                                     << "" << false << false << true << 2 << "";
    // The same subtitles are expected as in the two rows above: the font must neither stop the
    // conversion nor cost the MP4 its text.
    QTest::newRow("attached font to mp4") << K::Attached << "Zune MPEG-4 Video"
                                          << "" << false << false << true << 2 << "mov_text";
    QTest::newRow("attached font to avi") << K::Attached << "AVI (MPEG4-XviD-Compatible)"
                                          << "" << false << false << true << 2 << "";
    QTest::newRow("data stream to ipod") << K::Extras << "iPOD Video (320x240) MPEG4"
                                         << "" << false << true << true << 2 << "";
    // What the file holds besides its pictures and sound, or time stamps that jump, are
    // no damage: such a source converts.
    QTest::newRow("subtitle past the end to avi")
        << K::LateSubtitle << "AVI (MPEG4-XviD-Compatible)"
        << "" << false << false << true << 2 << "";
    QTest::newRow("subtitle past the end to mp3") << K::LateSubtitle << "MP3 Sound (MP3)"
                                                  << "" << false << false << true << 2 << "";
    QTest::newRow("joined streams to mpeg") << K::JoinedStreams << "MPEG (Max Compatible)"
                                            << "" << false << false << true << 2 << "";
    QTest::newRow("joined streams to gif") << K::JoinedStreams << "Animated GIF (64x48) GIF"
                                           << "" << false << false << false << 0 << "";
    QTest::newRow("pictures that start late to gif") << K::LateStart << "Animated GIF (64x48) GIF"
                                                     << "" << false << false << false << 0 << "";
    QTest::newRow("pictures that start late to avi")
        << K::LateStart << "AVI (MPEG4-DivX-Compatible)"
        << "" << false << false << true << 2 << "";
    // A song's cover picture is not made a film of: the result is the sound.
    QTest::newRow("song with a cover to iphone") << K::CoverArt << "iPhone Video"
                                                 << "" << false << false << true << 0 << "";
    // For the cover rows the test also demands that the result has no video stream at all; it goes
    // by the source kind, not by a column.
    QTest::newRow("song with a cover to quicktime") << K::CoverArt << "QuickTime MOV"
                                                    << "" << false << false << true << 0 << "";
    QTest::newRow("song with a cover to psp avc") << K::CoverArt << "Sony PSP (PSP AVC)"
                                                  << "" << false << false << true << 0 << "";
    QTest::newRow("song with a cover to 3gp") << K::CoverArt << "3GP (for Mobile)"
                                              << "" << false << false << true << 1 << "";
    QTest::newRow("song with a cover to rm") << K::CoverArt << "RM (RealONE/RealPlayer)"
                                             << "" << false << false << true << 0 << "";
    // What a format or its encoder cannot hold is brought within its limits: sound above
    // 48 kHz for Windows Media Audio, pictures beyond full HD for RealMedia; and a clip
    // too short for a GIF's first frame, or one picture, still makes one.
    QTest::newRow("96 kHz sound to wmv") << K::HighRate << "WMV(WindowsMedia-Best Quality)"
                                         << "" << false << true << true << 2 << "";
    QTest::newRow("4k to rm") << K::Huge << "RM (RealONE/RealPlayer)"
                              << "" << true << false << true << 2 << "";
    QTest::newRow("60 fps to ipod") << K::Fast << "iPOD Video (320x240) MPEG4"
                                    << "" << false << true << true << 2 << "";
    QTest::newRow("brief clip to gif") << K::Brief << "Animated GIF (64x48) GIF"
                                       << "" << false << false << false << 0 << "";
    // With the columns all off, what remains is that the conversion finishes, shows no message and
    // gives one video stream without subtitles.
    QTest::newRow("picture to gif") << K::Still << "Animated GIF (Same as Input) GIF"
                                    << "" << false << false << false << 0 << "";
}

void TestSourceFit::resultPlaysRight() {
    QFETCH(SourceKind, kind);
    QFETCH(QString, profile);
    QFETCH(QString, h264Profile);
    QFETCH(bool, shape);
    QFETCH(bool, lengths);
    QFETCH(bool, audible);
    QFETCH(int, channels);
    QFETCH(QString, subtitle);

    const QString source = sourceOf(kind);
    QVERIFY(!source.isEmpty());
    // Whatever the conversion would show or report is collected, and one message is enough to fail
    // the row. The list is checked before the outcome, so its words are what a failure tells
    // first.
    ConvertFLVMessages messages;
    QStringList shown;
    messages.showMessage = [&](const QString&, const QString& text) { shown << text; };
    messages.reportError = [&](const QString&, const QString& text) { shown << text; };
    const ConvertResult result = convert(source, profile, messages);
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'\n')));
    QVERIFY2(NotFinished(result).isEmpty(), qPrintable(NotFinished(result)));

    const QJsonObject probe = ProbeStreams(result.destination);
    const QList<QJsonObject> videos = StreamsOf(probe, "video");
    if (kind == SourceKind::CoverArt)
        QVERIFY(videos.isEmpty());
    if (profile.startsWith(QLatin1String("Animated GIF")))
        QCOMPARE(videos.size(), 1);
    const QList<QJsonObject> audios = StreamsOf(probe, "audio");
    const QJsonObject sourceProbe = ProbeStreams(source);
    const double sourceLength =
        sourceProbe.value("format").toObject().value("duration").toString().toDouble();

    // Sound-only results, such as MP3, have no video stream and skip this block.
    if (!videos.isEmpty()) {
        const QJsonObject& video = videos.first();
        const QString codec = video.value("codec_name").toString();
        // GIF pictures are stored with a palette, so the 4:2:0 rule cannot apply to them.
        if (codec != QLatin1String("gif"))
            QCOMPARE(video.value("pix_fmt").toString(), QStringLiteral("yuv420p"));
        if (!h264Profile.isEmpty()) {
            QCOMPARE(codec, QStringLiteral("h264"));
            QCOMPARE(video.value("profile").toString(), h264Profile);
            // ffprobe gives ten times the level, so 30 is level 3.0. The QuickTime profile is held
            // to no level.
            if (profile != QLatin1String("QuickTime MOV"))
                QVERIFY2(video.value("level").toInt() <= 30,
                         qPrintable(QString::number(video.value("level").toInt())));
        }
        // Whatever the source was, the result is tagged as what it is: never HDR.
        const QString transfer = video.value("color_transfer").toString();
        // These are ffprobe's names for the PQ and HLG curves. A result without a tag passes here
        // but not below, where an HDR source calls for bt709 outright.
        QVERIFY2(transfer != QLatin1String("smpte2084") &&
                     transfer != QLatin1String("arib-std-b67"),
                 qPrintable(transfer));
        if (kind == SourceKind::Hlg10 || kind == SourceKind::Pq10) {
            QCOMPARE(transfer, QStringLiteral("bt709"));
            QCOMPARE(video.value("color_primaries").toString(), QStringLiteral("bt709"));
        }
        // The iPod and iPhone decode 30 pictures a second at most.
        if (profile.startsWith(QLatin1String("iPOD Video")) ||
            profile == QLatin1String("iPhone Video")) {
            // The rate comes as a fraction, 30000/1001 for 29.97, and as 0/0 when not known, which
            // the check of the divisor refuses before the division. The extra 0.01 leaves room for
            // rounding.
            const QStringList rate = video.value("avg_frame_rate").toString().split(u'/');
            QVERIFY(rate.size() == 2 && rate[1].toDouble() > 0);
            QVERIFY2(rate[0].toDouble() / rate[1].toDouble() <= 30.01, qPrintable(rate.join(u'/')));
        }
        if (shape) {
            const double shownShape = ShownShape(result.destination, video);
            // The difference is relative: a 16:9 source, 1.778, allows about 1.707 to 1.849. That
            // leaves room for bars measured in steps of two pixels.
            QVERIFY2(qAbs(shownShape / DisplayAspectOf(kind) - 1) < 0.04,
                     qPrintable(QStringLiteral("shown %1, source %2")
                                    .arg(shownShape)
                                    .arg(DisplayAspectOf(kind))));
        }
        if (lengths) {
            // This holds the picture to the source. Sound is held to the picture further down,
            // within 0.1 s, so it can stray less than 0.25 s from the source.
            const double length = Duration(probe, video);
            QVERIFY2(
                qAbs(length - sourceLength) < 0.15,
                qPrintable(
                    QStringLiteral("picture %1 s, source %2 s").arg(length).arg(sourceLength)));
        }
    }
    if (kind == SourceKind::Pq10) {
        // Mid-tones, bright areas and colours of SDR-range content as in the SDR original.
        const QString sdr = sourceOf(SourceKind::SdrOfPq);
        QVERIFY(!sdr.isEmpty());
        const PictureStats original = StatsOf(sdr);
        const PictureStats mapped = StatsOf(result.destination);
        const QString told = QStringLiteral("luma %1/%2 bright %3/%4 saturation %5/%6")
                                 .arg(mapped.luma)
                                 .arg(original.luma)
                                 .arg(mapped.bright)
                                 .arg(original.bright)
                                 .arg(mapped.saturation)
                                 .arg(original.saturation);
        // The original is checked first: dark or grey pictures would make the ratios below
        // meaningless, up to a division by zero.
        QVERIFY2(original.saturation > 10 && original.bright > 100, qPrintable(told));
        // An original mean of 100 lets through results between 94 and 106. Saturation has more
        // room: 80 to 120 for an original of 100.
        QVERIFY2(qAbs(mapped.luma / original.luma - 1) < 0.06, qPrintable(told));
        QVERIFY2(qAbs(mapped.bright / original.bright - 1) < 0.06, qPrintable(told));
        QVERIFY2(qAbs(mapped.saturation / original.saturation - 1) < 0.2, qPrintable(told));
    }
    // Rows that ask nothing of the sound skip this, so a GIF without audio passes.
    if (audible || channels > 0 || lengths) {
        QVERIFY(!audios.isEmpty());
        if (channels > 0)
            QCOMPARE(audios.first().value("channels").toInt(), channels);
        if (audible)
            QVERIFY2(MeanVolume(result.destination) > -40,
                     qPrintable(QString::number(MeanVolume(result.destination))));
        if (lengths && !videos.isEmpty()) {
            // Sound ends with the picture, within a frame or two.
            const double picture = Duration(probe, videos.first());
            const double sound = Duration(probe, audios.first());
            QVERIFY2(
                qAbs(picture - sound) < 0.1,
                qPrintable(QStringLiteral("picture %1 s, sound %2 s").arg(picture).arg(sound)));
        }
    }
    const QList<QJsonObject> subtitles = StreamsOf(probe, "subtitle");
    if (subtitle.isEmpty()) {
        QVERIFY(subtitles.isEmpty());
    } else {
        QCOMPARE(subtitles.size(), 1);
        QCOMPARE(subtitles.first().value("codec_name").toString(), subtitle);
    }
}

void TestSourceFit::soundStaysInStep_data() {
    // The two times bound a single silence. If missing sound were simply closed up, no silence
    // would be found, and what follows would come too early by the length of the gap, 2 s in the
    // first three rows.
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<double>("silenceFrom"); // seconds into the result's sound
    QTest::addColumn<double>("silenceTo");

    using K = SourceKind;
    QTest::newRow("gap to avi") << K::SoundGap << "AVI (MPEG4-XviD-Compatible)" << 1.0 << 3.0;
    QTest::newRow("gap to mp4") << K::SoundGap << "Zune MPEG-4 Video" << 1.0 << 3.0;
    QTest::newRow("gap to mp3") << K::SoundGap << "MP3 Sound (MP3)" << 1.0 << 3.0;
    // The sound sets in a second late, so the result has to open with a second of silence.
    QTest::newRow("late sound to avi")
        << K::LateSound << "AVI (MPEG4-DivX-Compatible)" << 0.0 << 1.0;
    QTest::newRow("late sound to flv") << K::LateSound << "FLV (Flash Live Video)" << 0.0 << 1.0;
}

void TestSourceFit::soundStaysInStep() {
    QFETCH(SourceKind, kind);
    QFETCH(QString, profile);
    QFETCH(double, silenceFrom);
    QFETCH(double, silenceTo);

    const QString source = sourceOf(kind);
    QVERIFY(!source.isEmpty());
    const ConvertResult result = convert(source, profile);
    QVERIFY2(NotFinished(result).isEmpty(), qPrintable(NotFinished(result)));

    // silencedetect is told to report silences of half a second or more, so shorter pauses do not
    // disturb. A start time can come out slightly negative at the head of a file, hence the
    // optional minus sign in the pattern below.
    const QString report =
        ToolOutput(QStringLiteral(CLIPVANE_FFMPEG),
                   {"-hide_banner", "-nostdin", "-i", result.destination, "-map", "0:a:0", "-af",
                    "silencedetect=duration=0.5", "-f", "null", "-"});
    // The last silence counts: one of half a second or more at the end of the file would take the
    // place of the expected one and fail the row.
    const QString from = LastMatch(report, QStringLiteral("silence_start: (-?[0-9.]+)"));
    const QString to = LastMatch(report, QStringLiteral("silence_end: ([0-9.]+)"));
    const QString told = QStringLiteral("silence from %1 to %2").arg(from, to);
    // Checked first, because an empty string turns into 0 and would pass for a silence that starts
    // at 0.
    QVERIFY2(!from.isEmpty() && !to.isEmpty(), qPrintable(told));
    QVERIFY2(qAbs(from.toDouble() - silenceFrom) < 0.15, qPrintable(told));
    QVERIFY2(qAbs(to.toDouble() - silenceTo) < 0.15, qPrintable(told));
}

void TestSourceFit::sourceWithNothingTheFormatHolds_data() {
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("lack"); // "": converts

    using K = SourceKind;
    // The refusal is compared whole, so these strings must match the program's wording to the
    // letter.
    const QString noSound =
        QStringLiteral("the source has no sound, and the format chosen holds sound only");
    const QString noPictures = QStringLiteral(
        "the source has no moving pictures, and the format chosen holds pictures only");
    QTest::newRow("silent film to mp3") << K::Silent << "MP3 Sound (MP3)" << noSound;
    QTest::newRow("silent film to ipod mp3") << K::Silent << "iPOD Shuffle (MP3)" << noSound;
    QTest::newRow("silent film to wav") << K::Silent << "WAVE Sound (WAV)" << noSound;
    // A cover is a still, not moving pictures, so a format that holds pictures only finds nothing
    // to take.
    QTest::newRow("song with a cover to gif")
        << K::CoverArt << "Animated GIF (Same as Input) GIF" << noPictures;
    // This row and the next two have something the format can hold: pictures for AVI and GIF,
    // sound for MP3.
    QTest::newRow("silent film to avi") << K::Silent << "AVI (MPEG4-DivX-Compatible)"
                                        << "";
    QTest::newRow("silent film to gif") << K::Silent << "Animated GIF (64x48) GIF"
                                        << "";
    QTest::newRow("song with a cover to mp3") << K::CoverArt << "MP3 Sound (MP3)"
                                              << "";
}

void TestSourceFit::sourceWithNothingTheFormatHolds() {
    QFETCH(SourceKind, kind);
    QFETCH(QString, profile);
    QFETCH(QString, lack);

    const QString source = sourceOf(kind);
    QVERIFY(!source.isEmpty());
    const ConvertResult result = convert(source, profile);
    // Hidden and system entries are listed too, so a leftover part file would be seen even under a
    // dotted name.
    const QStringList left =
        QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (lack.isEmpty()) {
        QVERIFY2(NotFinished(result).isEmpty(), qPrintable(NotFinished(result)));
        QCOMPARE(left.size(), 1);
    } else {
        QCOMPARE(result.kind, ConvertResult::Kind::Unsuited);
        QCOMPARE(result.refusal, lack);
        QCOMPARE(left, QStringList());
    }
}

QTEST_GUILESS_MAIN(TestSourceFit)
#include "tst_sourcefit.moc"
