// SPDX-License-Identifier: GPL-3.0-or-later
// The profiles for today's devices, through the carried FFmpeg, over the kinds of source
// people have: each result is probed for what its target needs and what people keep.
#include "batch/ConvertFile.h"
#include "engine/Avc.h"
#include "profiles/ProfileCases.h"
#include "profiles/ProfileFormValues.h"
#include "support/RealConversions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace clipvane;
using namespace clipvane::test;

namespace {

// The sources' modification time: a day people would sort their clips by.
const QDateTime kSourceDate(QDate(2023, 8, 14), QTime(9, 30, 0), Qt::UTC);

QJsonObject Probe(const QString& file) {
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(QStringLiteral(CLIPVANE_FFPROBE),
                {"-v", "error", "-show_entries",
                 "format=format_name:format_tags:stream=index,codec_type,codec_name,profile,level,"
                 "pix_fmt,width,height,avg_frame_rate,color_transfer,color_primaries,channels:"
                 "stream_tags:stream_disposition=default,attached_pic",
                 "-show_chapters", "-of", "json", file});
    if (!probe.waitForFinished(120000))
        return {};
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
}

QList<QJsonObject> StreamsOf(const QJsonObject& probe, const QString& type) {
    QList<QJsonObject> found;
    for (const QJsonValue& value : probe.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value("codec_type").toString() == type &&
            stream.value("disposition").toObject().value("attached_pic").toInt() == 0)
            found << stream;
    }
    return found;
}

double RateOf(const QString& ratio) {
    const QStringList parts = ratio.split(u'/');
    if (parts.size() != 2 || parts[1].toDouble() <= 0)
        return 0;
    return parts[0].toDouble() / parts[1].toDouble();
}

// A tag of the file, or of its sound stream (where Ogg keeps a file's tags), in any case.
QString TagOf(const QJsonObject& probe, const QString& key) {
    QList<QJsonObject> holders{probe.value("format").toObject().value("tags").toObject()};
    for (const QJsonValue& value : probe.value("streams").toArray())
        holders << value.toObject().value("tags").toObject();
    for (const QJsonObject& tags : holders)
        for (auto it = tags.begin(); it != tags.end(); ++it)
            if (it.key().compare(key, Qt::CaseInsensitive) == 0)
                return it.value().toString();
    return {};
}

// The order of an MP4's top-level boxes: fast start puts the index before the data.
bool IndexBeforeData(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    qint64 at = 0;
    while (at + 8 <= in.size()) {
        in.seek(at);
        const QByteArray head = in.read(16);
        quint64 size = (quint64(quint8(head[0])) << 24) | (quint64(quint8(head[1])) << 16) |
                       (quint64(quint8(head[2])) << 8) | quint64(quint8(head[3]));
        const QByteArray type = head.mid(4, 4);
        if (size == 1 && head.size() == 16) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | quint8(head[i]);
        }
        if (type == "moov")
            return true;
        if (type == "mdat" || size < 8)
            return false;
        at += qint64(size);
    }
    return false;
}

} // namespace

class TestTodayProfiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Each result is what its target plays: codec, profile and level, pixels, size and
    // rate, colour, sound, the index placed for the web, what people keep and the date.
    void resultIsWhatTheTargetPlays_data();
    void resultIsWhatTheTargetPlays();
    // What a result's format cannot hold is told, not lost in silence; a format that
    // holds it keeps it.
    void whatCouldNotBeKeptIsTold_data();
    void whatCouldNotBeKeptIsTold();
    // With the dates not kept, the result is dated when it was made.
    void datesCanBeLeft();

private:
    QString sourceOf(SourceKind kind);
    ConvertResult convert(const QString& source, const QString& profile, bool keepDates = true);

    RealConversions m_real;
};

void TestTodayProfiles::initTestCase() {
    QVERIFY(m_real.begin());
}

void TestTodayProfiles::cleanupTestCase() {
    m_real.end();
}

// The sources are dated a day of their own, which their results must take.
QString TestTodayProfiles::sourceOf(SourceKind kind) {
    const QString path = m_real.sourceOf(kind);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(kSourceDate, QFileDevice::FileModificationTime))
        return QString();
    return path;
}

ConvertResult TestTodayProfiles::convert(const QString& source, const QString& profile,
                                         bool keepDates) {
    ProfileFormValues values = firstStartValues();
    values.KeepDates = keepDates;
    return m_real.convert(source, profile,
                          QString::fromLatin1(QTest::currentDataTag()) +
                              QString::fromLatin1(QTest::currentTestFunction()),
                          values);
}

void TestTodayProfiles::resultIsWhatTheTargetPlays_data() {
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("video");    // "codec profile pix_fmt", "" for none
    QTest::addColumn<int>("highestLevel"); // H.264's level_idc at most; 0: no check
    QTest::addColumn<QString>("size");     // upright, as shown
    QTest::addColumn<double>("rate");      // pictures a second
    QTest::addColumn<QString>("transfer"); // "" for SDR
    QTest::addColumn<QString>("sound");    // "codec channels", then the further tracks
    QTest::addColumn<QString>("subtitle"); // codec of each subtitle track

    using K = SourceKind;
    const QString h264 = QStringLiteral("MP4 H.264 (plays everywhere)");
    const QString h720 = QStringLiteral("MP4 H.264 720p");
    const QString h480 = QStringLiteral("MP4 H.264 480p (small)");
    const QString h265 = QStringLiteral("MP4 H.265 (half the size)");
    const QString vp9 = QStringLiteral("WebM VP9 (for the web)");
    const QString av1 = QStringLiteral("MKV AV1 (smallest)");
    const QString prores = QStringLiteral("MOV ProRes 422 (for editing)");
    const QString gif = QStringLiteral("GIF for sharing");
    const QString none;

    // Sizes: kept, never enlarged; a standing picture stands; the shape as shown, in
    // square pixels; a large one brought inside the target's frame.
    QTest::newRow("plain h264") << K::Plain << h264 << "h264 High yuv420p" << 41 << "320x240"
                                << 30.0 << none << "aac 2" << none;
    QTest::newRow("portrait h264") << K::Portrait << h264 << "h264 High yuv420p" << 41 << "240x320"
                                   << 30.0 << none << "aac 2" << none;
    QTest::newRow("rotated h264") << K::Rotated << h264 << "h264 High yuv420p" << 41 << "240x320"
                                  << 30.0 << none << "aac 2" << none;
    QTest::newRow("anamorphic h264") << K::Anamorphic << h264 << "h264 High yuv420p" << 41
                                     << "426x240" << 29.97 << none << "aac 2" << none;
    QTest::newRow("4k h264") << K::Huge << h264 << "h264 High yuv420p" << 41 << "1920x1080" << 30.0
                             << none << "aac 2" << none;
    QTest::newRow("4k 720p") << K::Huge << h720 << "h264 High yuv420p" << 41 << "1280x720" << 30.0
                             << none << "aac 2" << none;
    QTest::newRow("4k 480p") << K::Huge << h480 << "h264 High yuv420p" << 31 << "854x480" << 30.0
                             << none << "aac 2" << none;
    QTest::newRow("4k gif") << K::Huge << gif << "gif" << 0 << "480x270" << 15.0 << none << none
                            << none;
    // Rates: 60 is kept where the target plays it, halved where not; level 4.2 above 30.
    QTest::newRow("60 fps h264") << K::Fast << h264 << "h264 High yuv420p" << 42 << "320x240"
                                 << 60.0 << none << "aac 2" << none;
    QTest::newRow("60 fps 480p") << K::Fast << h480 << "h264 High yuv420p" << 31 << "320x240"
                                 << 30.0 << none << "aac 2" << none;
    QTest::newRow("variable rate vp9") << K::Vfr << vp9 << "vp9 Profile_0 yuv420p" << 0 << "320x240"
                                       << 0.0 << none << "opus 2" << none;
    // Colour: HDR tone-mapped where the result is SDR, kept with its tags where the target
    // holds it; 10-bit and 4:2:2 become what the target decodes.
    QTest::newRow("hlg h264") << K::Hlg10 << h264 << "h264 High yuv420p" << 41 << "320x240" << 30.0
                              << none << "aac 2" << none;
    QTest::newRow("hlg h265") << K::Hlg10 << h265 << "hevc Main_10 yuv420p10le" << 0 << "320x240"
                              << 30.0 << "arib-std-b67"
                              << "aac 2" << none;
    QTest::newRow("plain h265") << K::Plain << h265 << "hevc Main yuv420p" << 0 << "320x240" << 30.0
                                << none << "aac 2" << none;
    QTest::newRow("hlg vp9") << K::Hlg10 << vp9 << "vp9 Profile_0 yuv420p" << 0 << "320x240" << 30.0
                             << none << "opus 2" << none;
    QTest::newRow("hlg av1") << K::Hlg10 << av1 << "av1 Main yuv420p10le" << 0 << "320x240" << 30.0
                             << "arib-std-b67"
                             << "opus 2" << none;
    QTest::newRow("5.1 h264") << K::Surround << h264 << "h264 High yuv420p" << 41 << "320x240"
                                    << 30.0 << none << "aac 2" << none;
    QTest::newRow("4:2:2 h265") << K::H264422 << h265 << "hevc Main_10 yuv420p10le" << 0
                                << "320x240" << 30.0 << none << "aac 2" << none;
    QTest::newRow("4:2:2 prores") << K::H264422 << prores << "prores HQ yuv422p10le" << 0
                                  << "320x240" << 30.0 << none << "pcm_s24le 2" << none;
    QTest::newRow("5.1 av1") << K::Surround << av1 << "av1 Main yuv420p10le" << 0 << "320x240"
                             << 30.0 << none << "opus 6" << none;
    QTest::newRow("5.1 prores") << K::Surround << prores << "prores HQ yuv422p10le" << 0
                                << "320x240" << 30.0 << none << "pcm_s24le 6" << none;
    // Tracks: the default one first, every one where the target keeps them all; text
    // subtitles in the container's own text format.
    QTest::newRow("pq tracks h264")
        << K::PqTracks << h264 << "h264 High yuv420p" << 41 << "320x240" << 30.0 << none << "aac 2"
        << "mov_text";
    QTest::newRow("pq tracks h265") << K::PqTracks << h265 << "hevc Main_10 yuv420p10le" << 0
                                    << "320x240" << 30.0 << "smpte2084"
                                    << "aac 2"
                                    << "mov_text";
    QTest::newRow("pq tracks vp9") << K::PqTracks << vp9 << "vp9 Profile_0 yuv420p" << 0
                                   << "320x240" << 30.0 << none << "opus 2"
                                   << "webvtt";
    QTest::newRow("pq tracks av1")
        << K::PqTracks << av1 << "av1 Main yuv420p10le" << 0 << "320x240" << 30.0 << "smpte2084"
        << "opus 2 opus 6"
        << "subrip";
    // What people keep: the time and place, the title, chapters, subtitles.
    QTest::newRow("tagged h264") << K::Tagged << h264 << "h264 High yuv420p" << 41 << "320x240"
                                 << 30.0 << none << "aac 2"
                                 << "mov_text";
    QTest::newRow("tagged 480p") << K::Tagged << h480 << "h264 High yuv420p" << 31 << "320x240"
                                 << 30.0 << none << "aac 2"
                                 << "mov_text";
    QTest::newRow("tagged vp9") << K::Tagged << vp9 << "vp9 Profile_0 yuv420p" << 0 << "320x240"
                                << 30.0 << none << "opus 2"
                                << "webvtt";
    QTest::newRow("tagged av1") << K::Tagged << av1 << "av1 Main yuv420p10le" << 0 << "320x240"
                                << 30.0 << none << "opus 2"
                                << "subrip";
    QTest::newRow("tagged prores") << K::Tagged << prores << "prores HQ yuv422p10le" << 0
                                   << "320x240" << 30.0 << none << "pcm_s24le 2"
                                   << "mov_text";
    // Sound: the sound alone, a song's cover kept where the format holds one.
    QTest::newRow("tagged m4a") << K::Tagged << "M4A AAC sound" << none << 0 << none << 0.0 << none
                                << "aac 2" << none;
    QTest::newRow("tagged mp3") << K::Tagged << "MP3 sound (high quality)" << none << 0 << none
                                << 0.0 << none << "mp3 2" << none;
    QTest::newRow("tagged opus") << K::Tagged << "Opus sound" << none << 0 << none << 0.0 << none
                                 << "opus 2" << none;
    QTest::newRow("tagged flac") << K::Tagged << "FLAC sound (lossless)" << none << 0 << none << 0.0
                                 << none << "flac 2" << none;
    QTest::newRow("5.1 flac") << K::Surround << "FLAC sound (lossless)" << none << 0 << none << 0.0
                              << none << "flac 6" << none;
    QTest::newRow("song m4a") << K::CoverArt << "M4A AAC sound" << none << 0 << none << 0.0 << none
                              << "aac 2" << none;
    QTest::newRow("song mp3") << K::CoverArt << "MP3 sound (high quality)" << none << 0 << none
                              << 0.0 << none << "mp3 1" << none;
    QTest::newRow("tagged gif") << K::Tagged << gif << "gif" << 0 << "320x240" << 15.0 << none
                                << none << none;
}

void TestTodayProfiles::resultIsWhatTheTargetPlays() {
    QFETCH(SourceKind, kind);
    QFETCH(QString, profile);
    QFETCH(QString, video);
    QFETCH(int, highestLevel);
    QFETCH(QString, size);
    QFETCH(double, rate);
    QFETCH(QString, transfer);
    QFETCH(QString, sound);
    QFETCH(QString, subtitle);

    const QString source = sourceOf(kind);
    QVERIFY(!source.isEmpty());
    const ConvertResult result = convert(source, profile);
    QVERIFY2(NotFinished(result).isEmpty(), qPrintable(NotFinished(result)));
    const QJsonObject probe = Probe(result.destination);
    QVERIFY(!probe.isEmpty());

    const QList<QJsonObject> pictures = StreamsOf(probe, QStringLiteral("video"));
    if (video.isEmpty()) {
        QVERIFY2(pictures.isEmpty(), "a sound format holds no film");
    } else {
        QCOMPARE(pictures.size(), 1);
        const QJsonObject& v = pictures.first();
        const QStringList want = video.split(u' ');
        QCOMPARE(v.value("codec_name").toString(), want[0]);
        if (want.size() > 1) {
            QCOMPARE(v.value("profile").toString(), QString(want[1]).replace(u'_', u' '));
            QCOMPARE(v.value("pix_fmt").toString(), want[2]);
        }
        if (highestLevel > 0)
            QVERIFY2(v.value("level").toInt() <= highestLevel,
                     qPrintable(QString::number(v.value("level").toInt())));
        QCOMPARE(
            QStringLiteral("%1x%2").arg(v.value("width").toInt()).arg(v.value("height").toInt()),
            size);
        const double made = RateOf(v.value("avg_frame_rate").toString());
        if (rate > 0)
            QVERIFY2(std::abs(made - rate) / rate < 0.05, qPrintable(QString::number(made)));
        const QString trc = v.value("color_transfer").toString();
        if (transfer.isEmpty())
            QVERIFY2(trc.isEmpty() || trc == QLatin1String("bt709") ||
                         trc == QLatin1String("unknown"),
                     qPrintable(trc));
        else
            QCOMPARE(trc, transfer);
        if (!transfer.isEmpty())
            QCOMPARE(v.value("color_primaries").toString(), QStringLiteral("bt2020"));
    }

    // The sound tracks in order: the one the source plays by default first, and marked so.
    QStringList tracks;
    const QList<QJsonObject> audio = StreamsOf(probe, QStringLiteral("audio"));
    for (const QJsonObject& a : audio)
        tracks << a.value("codec_name").toString() << QString::number(a.value("channels").toInt());
    QCOMPARE(tracks.join(u' '), sound);
    if (audio.size() > 1)
        QCOMPARE(audio.first().value("disposition").toObject().value("default").toInt(), 1);

    QStringList subtitles;
    for (const QJsonObject& s : StreamsOf(probe, QStringLiteral("subtitle")))
        subtitles << s.value("codec_name").toString();
    QCOMPARE(subtitles.join(u' '), subtitle);

    // An MP4 or MOV for the web or a device starts playing before it has all loaded.
    if (result.destination.endsWith(QLatin1String(".mp4")) ||
        result.destination.endsWith(QLatin1String(".m4a")))
        QVERIFY2(IndexBeforeData(result.destination), "the index is not at the front");

    // When, where and what: the tags a phone's clip carries, and its chapters.
    if (kind == SourceKind::Tagged && !profile.startsWith(QLatin1String("GIF"))) {
        QCOMPARE(QDateTime::fromString(TagOf(probe, QStringLiteral("creation_time")), Qt::ISODate),
                 QDateTime::fromString(QLatin1String(kTaggedTime), Qt::ISODate));
        QVERIFY2(TagOf(probe, QStringLiteral("location"))
                     .startsWith(QLatin1String(kTaggedPlace).left(18)),
                 qPrintable(TagOf(probe, QStringLiteral("location"))));
        QCOMPARE(TagOf(probe, QStringLiteral("title")), QStringLiteral("Our holiday"));
        // FLAC's writer has no place for chapters, and says so.
        const bool chapters = !profile.startsWith(QLatin1String("FLAC"));
        QCOMPARE(probe.value("chapters").toArray().size(), chapters ? 2 : 0);
        QCOMPARE(result.notKept, chapters ? QStringList() : QStringList{"chapters"});
    }
    // A song's cover picture stays with it.
    if (kind == SourceKind::CoverArt) {
        bool cover = false;
        for (const QJsonValue& value : probe.value("streams").toArray())
            cover |= value.toObject().value("disposition").toObject().value("attached_pic").toInt();
        QVERIFY2(cover, "the cover picture is gone");
    }
    // The result is dated as its source, so that it sorts where the source sorted.
    QCOMPARE(QFileInfo(result.destination).lastModified().toUTC(), kSourceDate);
}

void TestTodayProfiles::whatCouldNotBeKeptIsTold_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("notKept");
    QTest::newRow("avi") << "AVI (MPEG4-XviD-Compatible)"
                         << "chapters, subtitles, the time it was taken, the place it was taken";
    QTest::newRow("flv") << "FLV (Flash Live Video)"
                         << "chapters, subtitles";
    QTest::newRow("quicktime") << "QuickTime MOV"
                               << "";
    QTest::newRow("zune mp4") << "Zune MPEG-4 Video"
                              << "";
    QTest::newRow("gif") << "GIF for sharing"
                         << "chapters, subtitles, the time it was taken, the place it was taken, "
                            "the title";
    QTest::newRow("opus") << "Opus sound"
                          << "";
}

void TestTodayProfiles::whatCouldNotBeKeptIsTold() {
    QFETCH(QString, profile);
    QFETCH(QString, notKept);
    const QString source = sourceOf(SourceKind::Tagged);
    QVERIFY(!source.isEmpty());
    const ConvertResult result = convert(source, profile);
    QVERIFY2(NotFinished(result).isEmpty(), qPrintable(NotFinished(result)));
    QCOMPARE(result.notKept.join(QStringLiteral(", ")), notKept);
}

void TestTodayProfiles::datesCanBeLeft() {
    const QString source = sourceOf(SourceKind::Plain);
    QVERIFY(!source.isEmpty());
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    const ConvertResult result =
        convert(source, QStringLiteral("MP4 H.264 (plays everywhere)"), false);
    QVERIFY2(NotFinished(result).isEmpty(), qPrintable(NotFinished(result)));
    QVERIFY(QFileInfo(result.destination).lastModified().toUTC() >= before);
}

QTEST_GUILESS_MAIN(TestTodayProfiles)
#include "tst_todayprofiles.moc"
