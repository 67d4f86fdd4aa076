// SPDX-License-Identifier: GPL-3.0-or-later
// The transcoder's arguments fitted to what the source holds: added after the profile's
// own switches, and only where the source needs them.
#include "engine/ConverterSettings.h"
#include "engine/MediaFacts.h"
#include "profiles/Catalogue.h"
#include "profiles/ProfileCases.h"
#include "profiles/ProfileTable.h"

#include <QTest>

using namespace clipvane;

namespace {

// A clean source: 8-bit 4:2:0, square pixels, upright, SDR, constant rate, one picture
// and one stereo track.
MediaFacts PlainSource(int width = 640, int height = 480) {
    MediaFacts f;
    f.hasVideo = true;
    f.videoStream = 0;
    f.width = width;
    f.height = height;
    f.pixelFormat = QStringLiteral("yuv420p");
    f.frameRate = f.averageFrameRate = 30;
    f.durationSeconds = 60;
    MediaFacts::Stream video;
    video.index = 0;
    video.kind = MediaFacts::StreamKind::Video;
    MediaFacts::Stream audio;
    audio.index = 1;
    audio.kind = MediaFacts::StreamKind::Audio;
    audio.channels = 2;
    audio.isDefault = true;
    f.streams = {video, audio};
    f.defaultAudioStream = 1;
    return f;
}

// What keeps a source's sound in step with its pictures, given to every result with sound.
const QStringList kSoundInStep{"-af", "aresample=async=1:first_pts=0"};
// The end of every GIF's filters: the palette made from its final pictures.
const QString kPalette = QStringLiteral(
    "split[pictures][forpalette];[forpalette]palettegen[palette];[pictures][palette]paletteuse");

bool IsGifProfile(const QString& profile) {
    return profile.startsWith(QLatin1String("Animated GIF"));
}

ConverterSettings SettingsOf(const QString& profile) {
    ConverterSettings s;
    const std::optional<ProfileRow> row = ProfileTable::rowFor(profile, test::firstStartValues());
    if (row) {
        ProfileTable::apply(*row, s);
        s.DestFile = QStringLiteral("/out/clip") + row->extension;
    }
    s.SourceFile = QStringLiteral("/in/clip.mkv");
    return s;
}

QString ValueAfter(const QStringList& args, const QString& option) {
    const qsizetype at = args.lastIndexOf(option);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

} // namespace

class TestSourceFitArguments : public QObject {
    Q_OBJECT
private slots:
    void cleanSourceOfTheFramesShapeKeepsTheArguments_data();
    void cleanSourceOfTheFramesShapeKeepsTheArguments();
    void sourceNeedsAreAddedAfterTheProfilesSwitches_data();
    void sourceNeedsAreAddedAfterTheProfilesSwitches();
    void eightBitsWhereTheEncoderTakesThem_data();
    void eightBitsWhereTheEncoderTakesThem();
    // The profiles that keep the source's size and rate hold them to what their target
    // takes: brought inside its frame (turned for a standing picture) and never enlarged,
    // a faster rate halved until it fits, the level the result's rate needs.
    void todayTargetsBoundTheSource_data();
    void todayTargetsBoundTheSource();
    // The tracks, colours and tags each of them keeps.
    void todayTargetsKeepWhatTheyHold_data();
    void todayTargetsKeepWhatTheyHold();
    // When and where a clip was taken reach every profile's result, in their standard
    // forms only.
    void timeAndPlaceAreNamedForEveryProfile();
};

void TestSourceFitArguments::cleanSourceOfTheFramesShapeKeepsTheArguments_data() {
    QTest::addColumn<QString>("profile");
    for (const QString& profile : Catalogue::profiles())
        QTest::newRow(qPrintable(profile)) << profile;
}

// Every profile: a clean source whose shape is the frame's gets exactly the arguments the
// settings alone give, and, where the result has sound, what keeps it in step.
void TestSourceFitArguments::cleanSourceOfTheFramesShapeKeepsTheArguments() {
    QFETCH(QString, profile);
    const ConverterSettings s = SettingsOf(profile);
    int width = 640;
    int height = 480;
    const QStringList size = s.VideoSize.split(QLatin1Char('x'));
    if (size.size() == 2) {
        width = size[0].toInt() * 2;
        height = size[1].toInt() * 2;
    }
    const MediaFacts source = PlainSource(width, height);
    QStringList expected = BuildTranscoderArguments(s, true);
    // Knowing the source, the profile's deinterlacer touches only frames that say they
    // are interlaced.
    const qsizetype vf = expected.indexOf(QStringLiteral("-vf"));
    if (vf >= 0 && expected[vf + 1].startsWith(QLatin1String("yadif")))
        expected[vf + 1].replace(0, 5, QStringLiteral("yadif=deint=interlaced"));
    if (!IsGifProfile(profile))
        expected =
            expected.mid(0, expected.size() - 1) + kSoundInStep + expected.mid(expected.size() - 1);
    QCOMPARE(BuildTranscoderArguments(s, true, &source), expected);
}

void TestSourceFitArguments::sourceNeedsAreAddedAfterTheProfilesSwitches_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<MediaFacts>("source");
    QTest::addColumn<QString>("filters");   // the -vf value; "" none
    QTest::addColumn<QStringList>("added"); // what stands between the filters and the output

    MediaFacts wide = PlainSource(1280, 720);
    QTest::newRow("16:9 into 4:3 is letterboxed")
        << "iPOD Video (320x240) MPEG4" << wide
        << "scale=320:180,setsar=1,pad=320:240:(ow-iw)/2:(oh-ih)/2:black" << kSoundInStep;
    MediaFacts portrait = PlainSource(240, 320);
    QTest::newRow("portrait is pillarboxed, after deinterlacing")
        << "AVI (MPEG4-DivX-Compatible)" << portrait
        << "yadif=deint=interlaced,scale=180:240,setsar=1,pad=320:240:(ow-iw)/2:(oh-ih)/2:black"
        << kSoundInStep;
    MediaFacts turned = PlainSource(320, 240);
    turned.rotation = 90;
    QTest::newRow("turned by the matrix: fitted as shown")
        << "iPhone Video" << turned
        << "scale=180:240,setsar=1,pad=320:240:(ow-iw)/2:(oh-ih)/2:black" << kSoundInStep;
    MediaFacts dvd = PlainSource(720, 480);
    dvd.sarNum = 32;
    dvd.sarDen = 27;
    QTest::newRow("anamorphic kept as shown, square pixels, even sizes")
        << "WMV(WindowsMedia-Compatible)" << dvd << "yadif=deint=interlaced,scale=854:480,setsar=1"
        << kSoundInStep;
    QTest::newRow("anamorphic before the GIF's own scaling")
        << "Animated GIF (64x48) GIF" << dvd
        << QString("scale=64:36,setsar=1,pad=64:48:(ow-iw)/2:(oh-ih)/2:black,scale=s=64x48,fps=2," +
                   kPalette)
        << QStringList();
    // A phone's fast pictures, for players of 30 a second at most: every second, third,
    // ... picture, so that motion stays even.
    MediaFacts fast = PlainSource();
    fast.frameRate = fast.averageFrameRate = 120;
    QTest::newRow("120 fps into the iPod: every fourth picture")
        << "iPOD Video (320x240) MPEG4" << fast << ""
        << (QStringList{"-r", "30.000"} + kSoundInStep);
    MediaFacts ntsc = PlainSource();
    ntsc.frameRate = ntsc.averageFrameRate = 60000.0 / 1001;
    QTest::newRow("59.94 fps into the iPhone: every second picture")
        << "iPhone Video" << ntsc << "" << (QStringList{"-r", "29.970"} + kSoundInStep);
    MediaFacts pal = PlainSource();
    pal.frameRate = pal.averageFrameRate = 50;
    QTest::newRow("50 fps into the iPod: 25") << "iPOD Video2 (640x480) MPEG4" << pal << ""
                                              << (QStringList{"-r", "25.000"} + kSoundInStep);
    MediaFacts bursts = PlainSource();
    bursts.frameRate = 120;
    bursts.averageFrameRate = 24;
    bursts.variableFrameRate = true;
    QTest::newRow("variable rate with fast stretches: its fastest counts")
        << "iPhone Video" << bursts << "" << (QStringList{"-r", "30.000"} + kSoundInStep);
    QTest::newRow("60 fps where the profile names its rate")
        << "AVI (MPEG4-DivX-Compatible)" << ntsc << "yadif=deint=interlaced" << kSoundInStep;
    QTest::newRow("60 fps to a player without a limit")
        << "WMV(WindowsMedia-Compatible)" << ntsc << "yadif=deint=interlaced" << kSoundInStep;
    MediaFacts brief = PlainSource();
    brief.durationSeconds = 0.2;
    QTest::newRow("a clip shorter than a GIF's frame keeps its last picture")
        << "Animated GIF (Same as Input) GIF" << brief
        << QString("fps=2:eof_action=pass," + kPalette) << QStringList();
    MediaFacts still = PlainSource();
    still.durationSeconds = 0;
    QTest::newRow("a single picture, without a length, too")
        << "Animated GIF (64x48) GIF" << still
        << QString("scale=s=64x48,fps=2:eof_action=pass," + kPalette) << QStringList();
    MediaFacts deep = PlainSource();
    deep.pixelFormat = QStringLiteral("yuv422p10le");
    deep.bitDepth = 10;
    QTest::newRow("10-bit 4:2:2 becomes 8-bit 4:2:0")
        << "QuickTime MOV" << deep << "yadif=deint=interlaced"
        << (QStringList{"-pix_fmt", "yuv420p"} + kSoundInStep);
    QTest::newRow("a GIF makes its own palette from 10-bit")
        << "Animated GIF (Same as Input) GIF" << deep << QString("fps=2," + kPalette)
        << QStringList();
    QTest::newRow("PSP AVC: its H.264 limits, then 8 bits")
        << "Sony PSP (PSP AVC)" << deep
        << "scale=278:208,setsar=1,pad=368:208:(ow-iw)/2:(oh-ih)/2:black"
        << (QStringList{"-profile:v", "main", "-level:v", "3.0", "-pix_fmt", "yuv420p"} +
            kSoundInStep);
    MediaFacts pq = deep;
    pq.pixelFormat = QStringLiteral("yuv420p10le");
    pq.transfer = MediaFacts::Transfer::Pq;
    pq.colorTransfer = QStringLiteral("smpte2084");
    pq.colorPrimaries = QStringLiteral("bt2020");
    pq.colorSpace = QStringLiteral("bt2020nc");
    QTest::newRow("PQ tone-mapped and tagged as SDR")
        << "MPEG (Max Compatible)" << pq
        << "yadif=deint=interlaced,zscale=tin=smpte2084:pin=bt2020:min=bt2020nc:t=linear:npl=100,"
           "format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:param=0.5:desat=0,"
           "zscale=t=bt709,format=gbrp16le,zscale=m=bt709:r=tv,format=yuv420p"
        << (QStringList{"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
                        "-color_range", "tv", "-pix_fmt", "yuv420p"} +
            kSoundInStep);
    MediaFacts tracks = PlainSource();
    MediaFacts::Stream surround;
    surround.index = 1;
    surround.kind = MediaFacts::StreamKind::Audio;
    surround.channels = 6;
    MediaFacts::Stream stereo = surround;
    stereo.index = 2;
    stereo.channels = 2;
    stereo.isDefault = true;
    MediaFacts::Stream text;
    text.index = 3;
    text.kind = MediaFacts::StreamKind::Subtitle;
    text.textSubtitle = true;
    MediaFacts::Stream pictures = text;
    pictures.index = 4;
    pictures.textSubtitle = false;
    tracks.streams = {tracks.streams[0], surround, stereo, pictures, text};
    tracks.defaultAudioStream = 2;
    QTest::newRow("the default track and the text subtitle, into MP4")
        << "Zune MPEG-4 Video" << tracks << ""
        << (QStringList{"-map", "0:0", "-map", "0:2", "-map", "0:3", "-c:s:0", "mov_text"} +
            kSoundInStep);
    QTest::newRow("no subtitle into AVI")
        << "Sony PSP (Normal)" << tracks
        << "scale=278:208,setsar=1,pad=368:208:(ow-iw)/2:(oh-ih)/2:black"
        << (QStringList{"-map", "0:0", "-map", "0:2"} + kSoundInStep);
    QTest::newRow("a GIF: the picture alone")
        << "Animated GIF (Same as Input) GIF" << tracks << QString("fps=2," + kPalette)
        << QStringList{"-map", "0:0"};
    QTest::newRow("sound only: the default track alone")
        << "MP3 Sound (MP3)" << tracks << "" << (QStringList{"-map", "0:2"} + kSoundInStep);
    MediaFacts silent = PlainSource();
    silent.streams.removeLast();
    silent.defaultAudioStream = -1;
    QTest::newRow("no sound, nothing to keep in step")
        << "AVI (MPEG4-DivX-Compatible)" << silent << "yadif=deint=interlaced" << QStringList();
    MediaFacts five = PlainSource();
    five.streams[1].channels = 6;
    QTest::newRow("5.1 mixed to stereo where the profile names no channels")
        << "iPOD Nano (MP3)" << five << "" << (QStringList{"-ac", "2"} + kSoundInStep);
    MediaFacts studio = PlainSource();
    studio.streams[1].sampleRate = 96000;
    QTest::newRow("96 kHz into Windows Media Audio, the container's own sound")
        << "WMV(WindowsMedia-Best Quality)" << studio << "yadif=deint=interlaced"
        << (QStringList{"-ar", "48000"} + kSoundInStep);
    QTest::newRow("96 kHz where the profile names its rate")
        << "WMV(WindowsMedia-Compatible)" << studio << "yadif=deint=interlaced" << kSoundInStep;
    QTest::newRow("96 kHz into MP3, whose encoder picks a rate it takes")
        << "AVI (MPEG4-DivX-Best Quality)" << studio << "yadif=deint=interlaced" << kSoundInStep;
    MediaFacts cd = PlainSource();
    cd.streams[1].sampleRate = 48000;
    QTest::newRow("48 kHz into Windows Media Audio as it is")
        << "WMV(WindowsMedia-Best Quality)" << cd << "yadif=deint=interlaced" << kSoundInStep;
    QTest::newRow("4K into RealMedia: full HD, shape kept")
        << "RM (RealONE/RealPlayer)" << PlainSource(3840, 2160)
        << "yadif=deint=interlaced,scale=1920:1080,setsar=1" << kSoundInStep;
    QTest::newRow("4K portrait into RealMedia")
        << "RM (RealONE/RealPlayer)" << PlainSource(2160, 3840)
        << "yadif=deint=interlaced,scale=1080:1920,setsar=1" << kSoundInStep;
    QTest::newRow("full HD into RealMedia as it is")
        << "RM (RealONE/RealPlayer)" << PlainSource(1920, 1080) << "yadif=deint=interlaced"
        << kSoundInStep;
    QTest::newRow("4K into another same-size format as it is")
        << "MPEG (Best Quality)" << PlainSource(3840, 2160) << "yadif=deint=interlaced"
        << kSoundInStep;
    QTest::newRow("5.1 into the profile's own channel count")
        << "3GP (for Mobile)" << five
        << "scale=176:132,setsar=1,pad=176:144:(ow-iw)/2:(oh-ih)/2:black" << kSoundInStep;
}

void TestSourceFitArguments::sourceNeedsAreAddedAfterTheProfilesSwitches() {
    QFETCH(QString, profile);
    QFETCH(MediaFacts, source);
    QFETCH(QString, filters);
    QFETCH(QStringList, added);

    const ConverterSettings s = SettingsOf(profile);
    const QStringList plain = BuildTranscoderArguments(s, true);
    const QStringList fitted =
        BuildTranscoderArguments(s, true, &source, ProfileTable::targetNeedsFor(profile));
    QCOMPARE(ValueAfter(fitted, QStringLiteral("-vf")), filters);

    // The profile's own switches stand first and unchanged, the filters apart.
    QStringList ownSwitches = plain;
    ownSwitches.removeLast(); // the destination
    const qsizetype vf = ownSwitches.indexOf(QStringLiteral("-vf"));
    if (vf >= 0)
        ownSwitches.remove(vf, 2);
    QStringList head = fitted.mid(0, ownSwitches.size());
    QCOMPARE(head, ownSwitches);

    QStringList rest = fitted.mid(ownSwitches.size());
    rest.removeLast();
    if (rest.value(0) == QLatin1String("-vf"))
        rest.remove(0, 2);
    QCOMPARE(rest, added);
    QCOMPARE(fitted.last(), plain.last());
}

void TestSourceFitArguments::eightBitsWhereTheEncoderTakesThem_data() {
    QTest::addColumn<QString>("codec"); // as the custom box holds it
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("eightBits");

    QTest::newRow("h264") << "h264"
                          << "/out/c.mkv" << true;
    QTest::newRow("xvid") << "xvid"
                          << "/out/c.avi" << true;
    QTest::newRow("flash h263") << "h263"
                                << "/out/c.flv" << true;
    QTest::newRow("container's own") << ""
                                     << "/out/c.mov" << true;
    // RGB-only and full-range encoders choose for themselves.
    QTest::newRow("png") << "png"
                         << "/out/c.avi" << false;
    QTest::newRow("mjpeg") << "mjpeg"
                           << "/out/c.avi" << false;
    QTest::newRow("unknown to FFmpeg") << "nothing"
                                       << "/out/c.avi" << false;
}

void TestSourceFitArguments::eightBitsWhereTheEncoderTakesThem() {
    QFETCH(QString, codec);
    QFETCH(QString, destination);
    QFETCH(bool, eightBits);

    ConverterSettings s;
    s.SourceFile = QStringLiteral("/in/clip.mkv");
    s.DestFile = destination;
    s.VideoCodec = codec;
    MediaFacts deep = PlainSource();
    deep.pixelFormat = QStringLiteral("yuv420p10le");
    const QStringList args = BuildTranscoderArguments(s, true, &deep);
    QCOMPARE(ValueAfter(args, QStringLiteral("-pix_fmt")),
             eightBits ? QStringLiteral("yuv420p") : QString());
}

void TestSourceFitArguments::todayTargetsBoundTheSource_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("scale"); // the -vf's scaling; "" when the size stays
    QTest::addColumn<QString>("newRate");
    QTest::addColumn<QString>("level");

    const QString h264 = QStringLiteral("MP4 H.264 (plays everywhere)");
    const QString h480 = QStringLiteral("MP4 H.264 480p (small)");
    QTest::newRow("1080p30 as it is") << h264 << 1920 << 1080 << 30.0 << ""
                                      << ""
                                      << "4.1";
    QTest::newRow("a small one not enlarged")
        << QStringLiteral("MP4 H.264 720p") << 640 << 480 << 25.0 << ""
        << ""
        << "4.1";
    QTest::newRow("4K brought to 1080p")
        << h264 << 3840 << 2160 << 30.0 << "scale=1920:1080,setsar=1"
        << ""
        << "4.1";
    QTest::newRow("wide film by its width")
        << h264 << 3840 << 1600 << 24.0 << "scale=1920:800,setsar=1"
        << ""
        << "4.1";
    QTest::newRow("standing phone clip as it is") << h264 << 1080 << 1920 << 30.0 << ""
                                                  << ""
                                                  << "4.1";
    QTest::newRow("standing 4K into the turned frame")
        << h264 << 2160 << 3840 << 30.0 << "scale=1080:1920,setsar=1"
        << ""
        << "4.1";
    QTest::newRow("60 kept, level 4.2") << h264 << 1920 << 1080 << 60.0 << ""
                                        << ""
                                        << "4.2";
    QTest::newRow("120 halved to 60") << h264 << 1920 << 1080 << 120.0 << ""
                                      << "60.000"
                                      << "4.2";
    QTest::newRow("90 halved to 45") << h264 << 1280 << 720 << 90.0 << ""
                                     << "45.000"
                                     << "4.2";
    QTest::newRow("240 halved twice") << h264 << 1280 << 720 << 240.0 << ""
                                      << "60.000"
                                      << "4.2";
    QTest::newRow("50 halved for the small one")
        << h480 << 1920 << 1080 << 50.0 << "scale=854:480,setsar=1"
        << "25.000"
        << "3.1";
    QTest::newRow("vp9 4K") << QStringLiteral("WebM VP9 (for the web)") << 3840 << 2160 << 30.0
                            << "scale=1920:1080,setsar=1"
                            << ""
                            << "";
    QTest::newRow("h265 4K as it is")
        << QStringLiteral("MP4 H.265 (half the size)") << 3840 << 2160 << 30.0 << ""
        << ""
        << "";
    QTest::newRow("h265 8K brought to 4K") << QStringLiteral("MP4 H.265 (half the size)") << 7680
                                           << 4320 << 30.0 << "scale=3840:2160,setsar=1"
                                           << ""
                                           << "";
    QTest::newRow("prores keeps everything")
        << QStringLiteral("MOV ProRes 422 (for editing)") << 7680 << 4320 << 120.0 << ""
        << ""
        << "";
}

void TestSourceFitArguments::todayTargetsBoundTheSource() {
    QFETCH(QString, profile);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, rate);
    QFETCH(QString, scale);
    QFETCH(QString, newRate);
    QFETCH(QString, level);

    const ConverterSettings s = SettingsOf(profile);
    MediaFacts source = PlainSource(width, height);
    source.frameRate = source.averageFrameRate = rate;
    const QStringList args =
        BuildTranscoderArguments(s, true, &source, ProfileTable::targetNeedsFor(profile));
    QCOMPARE(ValueAfter(args, QStringLiteral("-vf")), scale);
    QCOMPARE(ValueAfter(args, QStringLiteral("-r")), newRate);
    QCOMPARE(ValueAfter(args, QStringLiteral("-level:v")), level);
}

void TestSourceFitArguments::todayTargetsKeepWhatTheyHold_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<MediaFacts>("source");
    QTest::addColumn<QStringList>("present"); // each pair must stand in the arguments
    QTest::addColumn<QStringList>("absent");  // none of these may

    MediaFacts hlg = PlainSource();
    hlg.pixelFormat = QStringLiteral("yuv420p10le");
    hlg.bitDepth = 10;
    hlg.transfer = MediaFacts::Transfer::Hlg;
    hlg.colorPrimaries = QStringLiteral("bt2020");
    hlg.colorSpace = QStringLiteral("bt2020nc");
    MediaFacts tracks = PlainSource();
    MediaFacts::Stream surround;
    surround.index = 2;
    surround.kind = MediaFacts::StreamKind::Audio;
    surround.channels = 6;
    tracks.streams.append(surround);
    MediaFacts::Stream text;
    text.index = 3;
    text.kind = MediaFacts::StreamKind::Subtitle;
    text.codec = QStringLiteral("ass");
    text.textSubtitle = true;
    tracks.streams.append(text);
    MediaFacts song;
    MediaFacts::Stream sound;
    sound.index = 0;
    sound.kind = MediaFacts::StreamKind::Audio;
    sound.channels = 2;
    MediaFacts::Stream cover;
    cover.index = 1;
    cover.kind = MediaFacts::StreamKind::Video;
    cover.attachedPicture = true;
    song.streams = {sound, cover};
    song.defaultAudioStream = 0;
    song.durationSeconds = 200;

    QTest::newRow("hlg kept by h265")
        << "MP4 H.265 (half the size)" << hlg
        << QStringList{"-pix_fmt",     "yuv420p10le",      "-color_trc",
                       "arib-std-b67", "-color_primaries", "bt2020"}
        << QStringList{"tonemap"};
    QTest::newRow("hlg kept by av1")
        << "MKV AV1 (smallest)" << hlg
        << QStringList{"-pix_fmt", "yuv420p10le", "-color_trc", "arib-std-b67"}
        << QStringList{"tonemap"};
    QTest::newRow("hlg tone-mapped by h264")
        << "MP4 H.264 (plays everywhere)" << hlg << QStringList{"-color_trc", "bt709"}
        << QStringList{"yuv420p10le"};
    QTest::newRow("8-bit sdr av1 is 10-bit")
        << "MKV AV1 (smallest)" << PlainSource() << QStringList{"-pix_fmt", "yuv420p10le"}
        << QStringList{"-color_trc"};
    QTest::newRow("every track into av1, styled subtitle as it is")
        << "MKV AV1 (smallest)" << tracks
        << QStringList{"-map",    "0:1",    "-map", "0:2", "-disposition:a:0",
                       "default", "-c:s:0", "copy"}
        << QStringList{"-ac 2"};
    QTest::newRow("the default track into h264, subtitle as text")
        << "MP4 H.264 (plays everywhere)" << tracks
        << QStringList{"-map", "0:1", "-c:s:0", "mov_text"} << QStringList{"0:2"};
    QTest::newRow("webvtt into webm") << "WebM VP9 (for the web)" << tracks
                                      << QStringList{"-c:s:0", "webvtt"} << QStringList{"0:2"};
    QTest::newRow("cover copied into m4a")
        << "M4A AAC sound" << song
        << QStringList{"-map", "0:1", "-c:v", "copy", "-disposition:v:0", "attached_pic"}
        << QStringList{"-vn"};
    QTest::newRow("a film's pictures out of m4a")
        << "M4A AAC sound" << PlainSource() << QStringList{"-vn"} << QStringList{"-c:v"};
    QTest::newRow("no cover into opus")
        << "Opus sound" << song << QStringList{"-vn"} << QStringList{"attached_pic"};
}

void TestSourceFitArguments::todayTargetsKeepWhatTheyHold() {
    QFETCH(QString, profile);
    QFETCH(MediaFacts, source);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    const ConverterSettings s = SettingsOf(profile);
    const QStringList args =
        BuildTranscoderArguments(s, true, &source, ProfileTable::targetNeedsFor(profile));
    const QString joined = args.join(u' ');
    for (qsizetype i = 0; i + 1 < present.size(); i += 2)
        QVERIFY2(joined.contains(present[i] + u' ' + present[i + 1]),
                 qPrintable(present[i] + u' ' + present[i + 1] + QStringLiteral(" in ") + joined));
    for (const QString& word : absent)
        QVERIFY2(!joined.contains(word), qPrintable(word + QStringLiteral(" in ") + joined));
}

void TestSourceFitArguments::timeAndPlaceAreNamedForEveryProfile() {
    MediaFacts phone = PlainSource();
    phone.creationTime = QStringLiteral("2024-07-01T10:20:30.000000Z");
    phone.location = QStringLiteral("+48.8577+002.2950+035.000/");
    for (const QString& profile : Catalogue::profiles() + Catalogue::todayProfiles()) {
        const ConverterSettings s = SettingsOf(profile);
        const QStringList args =
            BuildTranscoderArguments(s, true, &phone, ProfileTable::targetNeedsFor(profile));
        QVERIFY2(args.contains(QStringLiteral("creation_time=2024-07-01T10:20:30.000000Z")),
                 qPrintable(profile));
        QVERIFY2(args.contains(QStringLiteral("location=+48.8577+002.2950+035.000/")),
                 qPrintable(profile));
    }
    // A place the file keeps under the plain key is copied by FFmpeg itself.
    phone.locationIsOwnKey = true;
    const QStringList args =
        BuildTranscoderArguments(SettingsOf(QStringLiteral("QuickTime MOV")), true, &phone);
    QVERIFY(!args.join(u' ').contains(QStringLiteral("location=")));
}

QTEST_GUILESS_MAIN(TestSourceFitArguments)
#include "tst_sourcefitarguments.moc"
