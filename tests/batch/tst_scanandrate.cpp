// SPDX-License-Identifier: GPL-3.0-or-later
// Television's and discs' sources through every profile with pictures, with the carried
// FFmpeg, judged as a viewer sees the result: a moving edge shows once, the motion is not
// made to judder by pictures shown twice, the colours stay in the legal range, and the
// encoder takes the size.
#include "batch/ConvertFile.h"
#include "engine/Avc.h"
#include "engine/ConverterSettings.h"
#include "profiles/Catalogue.h"
#include "profiles/ProfileCases.h"
#include "profiles/ProfileFormValues.h"
#include "profiles/ProfileTable.h"
#include "profiles/TodayProfiles.h"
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

// The profiles whose results hold pictures.
QStringList PictureProfiles() {
    static const QStringList sound{"iPOD Nano (MP3)", "iPOD Mini (MP3)", "iPOD Shuffle (MP3)",
                                   "WAVE Sound (WAV)", "MP3 Sound (MP3)"};
    QStringList profiles;
    for (const QString& profile : Catalogue::profiles())
        if (profile != Catalogue::customFormat() && !sound.contains(profile))
            profiles << profile;
    for (const TodayProfile& today : TodayProfiles::all())
        if (today.row.assigns(ProfileSetting::VideoCodec) || today.row.extension == ".gif")
            profiles << today.name;
    return profiles;
}

double RateOf(const QString& ratio) {
    const QStringList parts = ratio.split(u'/');
    return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble()
                                                        : 0;
}

// The rate of the result's pictures: their count over their length, as a player shows
// them (a container's own notion of a rate can be a time base).
double PicturesASecond(const QString& file) {
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(QStringLiteral(CLIPVANE_FFPROBE),
                {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                 "stream=nb_read_packets,avg_frame_rate,duration:format=duration", "-of", "json",
                 file});
    if (!probe.waitForFinished(120000))
        return 0;
    const QJsonObject json = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonObject stream = json.value("streams").toArray().first().toObject();
    const double pictures = stream.value("nb_read_packets").toString().toDouble();
    double seconds = stream.value("duration").toString().toDouble();
    if (seconds <= 0)
        seconds = json.value("format").toObject().value("duration").toString().toDouble();
    const double average = RateOf(stream.value("avg_frame_rate").toString());
    return average > 0 && average < 1000 ? average : (seconds > 0 ? pictures / seconds : 0);
}

// The share of pixels outside the legal range (signalstats' BRNG), over the result.
double OutOfRange(const QString& file) {
    QProcess measure;
    measure.setStandardInputFile(QProcess::nullDevice());
    measure.start(QStringLiteral(CLIPVANE_FFMPEG),
                  {"-v", "error", "-nostdin", "-i", file, "-map", "0:v:0", "-vf",
                   "signalstats=stat=brng,metadata=mode=print:file=-", "-f", "null", "-"});
    if (!measure.waitForFinished(120000))
        return 1;
    double sum = 0;
    int frames = 0;
    auto it = QRegularExpression(QStringLiteral("BRNG=([0-9.eE+-]+)"))
                  .globalMatch(QString::fromUtf8(measure.readAllStandardOutput()));
    while (it.hasNext()) {
        sum += it.next().captured(1).toDouble();
        ++frames;
    }
    return frames > 0 ? sum / frames : 1;
}

} // namespace

class TestScanAndRate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Interlaced and telecined sources come out as whole pictures in every profile, at a
    // rate above neither the source's nor the profile's.
    void wholePictures_data();
    void wholePictures();
    // A slower source keeps its rate where the profile's fixed one is faster.
    void rateIsACeiling_data();
    void rateIsACeiling();
    // Wide-gamut colours tone-mapped to SDR stay in the legal range, as an SDR
    // conversion's do.
    void coloursStayLegal_data();
    void coloursStayLegal();
    // A progressive source through a profile that deinterlaces keeps its detail.
    void progressiveKeepsItsDetail();

private:
    QString sourceOf(SourceKind kind) { return m_real.sourceOf(kind); }
    ConvertResult convert(const QString& source, const QString& profile, const QString& folder) {
        return m_real.convert(source, profile, folder);
    }

    RealConversions m_real;
};

void TestScanAndRate::initTestCase() {
    QVERIFY(m_real.begin());
}

void TestScanAndRate::cleanupTestCase() {
    m_real.end();
}

void TestScanAndRate::wholePictures_data() {
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<double>("fieldRate"); // the source's fields (or film pictures) a second
    for (const QString& profile : PictureProfiles()) {
        QTest::newRow(qPrintable(QStringLiteral("576i tff, ") + profile))
            << SourceKind::Tff576 << profile << 50.0;
        QTest::newRow(qPrintable(QStringLiteral("480i bff, ") + profile))
            << SourceKind::Bff480 << profile << 60000.0 / 1001;
        QTest::newRow(qPrintable(QStringLiteral("telecined, ") + profile))
            << SourceKind::Telecined << profile << 24000.0 / 1001;
    }
}

void TestScanAndRate::wholePictures() {
    QFETCH(SourceKind, kind);
    QFETCH(QString, profile);
    QFETCH(double, fieldRate);

    const QString source = sourceOf(kind);
    QVERIFY(!source.isEmpty());
    // The source shows what a viewer would complain of.
    const BarCount before = BarShownTwice(source);
    QVERIFY(before.pictures > 0);
    QVERIFY2(before.twice * 5 >= before.pictures * (kind == SourceKind::Telecined ? 1 : 4),
             "the source is not interlaced the way the test needs");

    const ConvertResult result =
        convert(source, profile, QStringLiteral("whole-%1").arg(QTest::currentDataTag()));
    QVERIFY2(NotFinished(result).isEmpty(), qPrintable(NotFinished(result)));
    const BarCount after = BarShownTwice(result.destination);
    QVERIFY(after.pictures > 0);
    // A film's pulldown taken out may leave a picture woven where the pattern starts.
    QVERIFY2(after.twice <= after.pictures / 50,
             qPrintable(QStringLiteral("%1 of %2 pictures show the bar twice")
                            .arg(after.twice)
                            .arg(after.pictures)));

    const double made = PicturesASecond(result.destination);
    QVERIFY(made > 0);
    QVERIFY2(made <= fieldRate * 1.01, qPrintable(QString::number(made)));
    const std::optional<ProfileRow> row = ProfileTable::rowFor(profile, firstStartValues());
    const double own = row->valueOf(ProfileSetting::VideoFrameRate).toDouble();
    if (own > 0)
        QVERIFY2(made <= own * 1.01, qPrintable(QString::number(made)));
    const double highest = ProfileTable::targetNeedsFor(profile).highestFrameRate;
    if (highest > 0)
        QVERIFY2(made <= highest * 1.01, qPrintable(QString::number(made)));
}

void TestScanAndRate::rateIsACeiling_data() {
    QTest::addColumn<SourceKind>("kind");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<double>("rate");
    for (const QString& profile : PictureProfiles()) {
        const double own = ProfileTable::rowFor(profile, firstStartValues())
                               ->valueOf(ProfileSetting::VideoFrameRate)
                               .toDouble();
        if (own <= 0)
            continue;
        for (const auto& [kind, rate] : {std::pair{SourceKind::Progressive25, 25.0},
                                         std::pair{SourceKind::Progressive24, 24000.0 / 1001}}) {
            QTest::newRow(
                qPrintable(QStringLiteral("%1 a second, %2").arg(rate, 0, 'f', 3).arg(profile)))
                << kind << profile << std::min(rate, own);
        }
    }
}

void TestScanAndRate::rateIsACeiling() {
    QFETCH(SourceKind, kind);
    QFETCH(QString, profile);
    QFETCH(double, rate);
    const QString source = sourceOf(kind);
    QVERIFY(!source.isEmpty());
    const ConvertResult result =
        convert(source, profile, QStringLiteral("rate-%1").arg(QTest::currentDataTag()));
    QVERIFY2(NotFinished(result).isEmpty(), qPrintable(NotFinished(result)));
    const double made = PicturesASecond(result.destination);
    QVERIFY2(std::abs(made - rate) / rate < 0.02,
             qPrintable(QStringLiteral("%1 a second").arg(made)));
}

void TestScanAndRate::coloursStayLegal_data() {
    QTest::addColumn<QString>("profile");
    for (const QString& profile : PictureProfiles()) {
        const TargetNeeds needs = ProfileTable::targetNeedsFor(profile);
        // GIF's palette is RGB; HDR kept is not SDR.
        if (!needs.keepsHdr && !profile.contains(QLatin1String("GIF")))
            QTest::newRow(qPrintable(profile)) << profile;
    }
}

void TestScanAndRate::coloursStayLegal() {
    QFETCH(QString, profile);
    const QString hdr = sourceOf(SourceKind::SaturatedHlg);
    const QString sdr = sourceOf(SourceKind::SdrOfPq);
    QVERIFY(!hdr.isEmpty() && !sdr.isEmpty());
    const ConvertResult mapped =
        convert(hdr, profile, QStringLiteral("hdr-%1").arg(QTest::currentDataTag()));
    QVERIFY2(NotFinished(mapped).isEmpty(), qPrintable(NotFinished(mapped)));
    const ConvertResult plain =
        convert(sdr, profile, QStringLiteral("sdr-%1").arg(QTest::currentDataTag()));
    QVERIFY2(NotFinished(plain).isEmpty(), qPrintable(NotFinished(plain)));
    const double outside = OutOfRange(mapped.destination);
    const double ordinary = OutOfRange(plain.destination);
    QVERIFY2(outside <= ordinary + 0.02,
             qPrintable(QStringLiteral("%1 outside the legal range, against %2 for SDR")
                            .arg(outside)
                            .arg(ordinary)));
}

void TestScanAndRate::progressiveKeepsItsDetail() {
    // The same profile with and without its deinterlacer, on a source whose frames say
    // they are progressive: the pictures must be the same.
    const QString source = sourceOf(SourceKind::Plain);
    QVERIFY(!source.isEmpty());
    const MediaRead read = ReadMediaFacts(source);
    QVERIFY(read.facts);
    const QString profile = QStringLiteral("WMV(WindowsMedia-Best Quality)");
    QStringList made;
    for (const bool deinterlace : {true, false}) {
        ConverterSettings s;
        ProfileTable::apply(*ProfileTable::rowFor(profile, firstStartValues()), s);
        s.DeInterlace = deinterlace;
        s.SourceFile = source;
        s.DestFile = m_real.work(QStringLiteral("detail-%1.wmv").arg(deinterlace));
        QVERIFY(RunToEnd(QStringLiteral(CLIPVANE_FFMPEG),
                         BuildTranscoderArguments(s, true, &*read.facts,
                                                  ProfileTable::targetNeedsFor(profile))));
        made << s.DestFile;
    }
    QProcess compare;
    compare.setStandardInputFile(QProcess::nullDevice());
    compare.start(QStringLiteral(CLIPVANE_FFMPEG),
                  {"-nostdin", "-i", made[0], "-i", made[1], "-filter_complex", "[0:v][1:v]psnr",
                   "-f", "null", "-"});
    QVERIFY(compare.waitForFinished(120000));
    const QString report = QString::fromUtf8(compare.readAllStandardError());
    QVERIFY2(report.contains(QLatin1String("average:inf")), qPrintable(report.right(400)));
}

QTEST_GUILESS_MAIN(TestScanAndRate)
#include "tst_scanandrate.moc"
