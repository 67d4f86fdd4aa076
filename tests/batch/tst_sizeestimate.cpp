// SPDX-License-Identifier: GPL-3.0-or-later
// The size estimate against what the carried FFmpeg really writes: short clips of a plain
// test picture and of one with film grain are converted with fixed-rate and by-quality
// profiles, and each result's size must be within a fifth of the single figure, or within
// the range.
#include "batch/ConvertFile.h"
#include "batch/SizeEstimate.h"
#include "engine/Avc.h"
#include "engine/MediaFacts.h"
#include "engine/PictureLook.h"
#include "profiles/Catalogue.h"
#include "profiles/ProfileCases.h"
#include "profiles/ProfileFormValues.h"
#include "support/NullProgress.h"
#include "support/ScopedEnv.h"
#include "support/TestClip.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace clipvane;
using namespace clipvane::test;

namespace {

enum class Clip { Plain, Grain, Tall };

// A plain test picture; the same with film grain, as cameras film, which costs the
// encoders by quality the most; a standing phone picture of a larger size.
TestClip ClipOf(Clip kind) {
    TestClip clip;
    clip.pattern = QStringLiteral("testsrc2");
    clip.size = QStringLiteral("640x480");
    clip.rate = QStringLiteral("30");
    clip.seconds = 3;
    clip.codecArguments = {"-c:v", "libx264", "-crf", "16", "-c:a", "aac", "-b:a", "128k"};
    if (kind == Clip::Grain)
        clip.codecArguments =
            QStringList{"-vf", "noise=alls=14:allf=t:all_seed=7,gblur=sigma=0.7"} +
            clip.codecArguments;
    if (kind == Clip::Tall) {
        clip.size = QStringLiteral("720x1280");
        clip.rate = QStringLiteral("60");
    }
    return clip;
}

} // namespace

class TestSizeEstimate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void bytesText_data();
    void bytesText();
    void estimateText_data();
    void estimateText();
    void resultsText_data();
    void resultsText();
    void unknownProfileHasNoEstimate();
    void filesAddUp();
    void slowerSourceKeepsItsRate();
    void estimateHoldsTheRealSize_data();
    void estimateHoldsTheRealSize();

private:
    QString sourceOf(Clip kind);

    QTemporaryDir m_transcoderDir;
    QTemporaryDir m_work;
    QMap<Clip, QString> m_sources;
    std::optional<ScopedEnv> m_temp;
};

void TestSizeEstimate::initTestCase() {
    QVERIFY(m_transcoderDir.isValid());
    QVERIFY(m_work.isValid());
    QVERIFY(QFile::copy(QStringLiteral(CLIPVANE_FFMPEG),
                        m_transcoderDir.filePath(QStringLiteral("ffmpeg.exe"))));
    m_temp.emplace("TEMP", QFile::encodeName(m_transcoderDir.path()));
}

void TestSizeEstimate::cleanupTestCase() {
    m_temp.reset();
}

QString TestSizeEstimate::sourceOf(Clip kind) {
    if (!m_sources.contains(kind)) {
        const QString path = m_work.filePath(QStringLiteral("source%1.mp4").arg(int(kind)));
        if (!MakeTestClip(path, ClipOf(kind)))
            return QString();
        m_sources.insert(kind, path);
    }
    return m_sources.value(kind);
}

void TestSizeEstimate::bytesText_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << "0 bytes";
    QTest::newRow("one") << qint64(1) << "1 byte";
    QTest::newRow("under a kilobyte") << qint64(999) << "999 bytes";
    QTest::newRow("a kilobyte") << qint64(1000) << "1.0 kB";
    QTest::newRow("rounds into the next unit") << qint64(999'600) << "1.0 MB";
    QTest::newRow("one decimal below ten") << qint64(4'549'000) << "4.5 MB";
    QTest::newRow("whole above ten") << qint64(14'400'000) << "14 MB";
    QTest::newRow("hundreds") << qint64(850'000) << "850 kB";
    QTest::newRow("gigabytes") << qint64(1'230'000'000) << "1.2 GB";
    QTest::newRow("terabytes") << qint64(2'500'000'000'000) << "2.5 TB";
}

void TestSizeEstimate::bytesText() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(SizeEstimate::bytesText(bytes), text);
}

void TestSizeEstimate::estimateText_data() {
    QTest::addColumn<qint64>("low");
    QTest::addColumn<qint64>("high");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("text");
    QTest::newRow("one figure") << qint64(1'200'000'000) << qint64(1'200'000'000) << 14
                                << "about 1.2 GB for 14 files";
    QTest::newRow("one file") << qint64(4'500'000) << qint64(4'500'000) << 1
                              << "about 4.5 MB for 1 file";
    QTest::newRow("range in one unit")
        << qint64(300'000'000) << qint64(900'000'000) << 14 << "about 300\u2013900 MB for 14 files";
    QTest::newRow("range over two units") << qint64(800'000'000) << qint64(1'200'000'000) << 3
                                          << "about 800 MB\u20131.2 GB for 3 files";
    QTest::newRow("range that rounds to one figure")
        << qint64(1'210'000) << qint64(1'240'000) << 2 << "about 1.2 MB for 2 files";
}

void TestSizeEstimate::estimateText() {
    QFETCH(qint64, low);
    QFETCH(qint64, high);
    QFETCH(int, files);
    QFETCH(QString, text);
    QCOMPARE(SizeEstimate::text(SizeRange{low, high}, files), text);
}

void TestSizeEstimate::resultsText_data() {
    QTest::addColumn<qint64>("results");
    QTest::addColumn<qint64>("sources");
    QTest::addColumn<QString>("text");
    QTest::newRow("smaller") << qint64(1'100'000'000) << qint64(2'900'000'000)
                             << "1.1 GB, 38 % of the sources";
    QTest::newRow("larger") << qint64(3'000'000) << qint64(1'000'000)
                            << "3.0 MB, 300 % of the sources";
    QTest::newRow("a small share")
        << qint64(45'000) << qint64(1'000'000) << "45 kB, 4.5 % of the sources";
    QTest::newRow("sources unknown") << qint64(45'000) << qint64(0) << "45 kB";
}

void TestSizeEstimate::resultsText() {
    QFETCH(qint64, results);
    QFETCH(qint64, sources);
    QFETCH(QString, text);
    QCOMPARE(SizeEstimate::resultsText(results, sources), text);
}

void TestSizeEstimate::unknownProfileHasNoEstimate() {
    MediaFacts facts;
    facts.durationSeconds = 10;
    QVERIFY(!SizeEstimate::forSource(QStringLiteral("Old phone"), firstStartValues(), facts));
    QVERIFY(!SizeEstimate::forSources(QString(), firstStartValues(), {facts}));
}

// Two sources give the sum of their results; one without a length adds nothing.
void TestSizeEstimate::filesAddUp() {
    const MediaRead plain = ReadMediaFacts(sourceOf(Clip::Plain));
    const MediaRead tall = ReadMediaFacts(sourceOf(Clip::Tall));
    QVERIFY(plain.facts && tall.facts);
    MediaFacts noLength = *plain.facts;
    noLength.durationSeconds = noLength.videoDurationSeconds = noLength.audioDurationSeconds = 0;
    for (const QString& profile :
         {QStringLiteral("Sony PSP (Normal)"), QStringLiteral("MP4 H.264 (plays everywhere)")}) {
        const SizeRange one = *SizeEstimate::forSource(profile, firstStartValues(), *plain.facts);
        const SizeRange two = *SizeEstimate::forSource(profile, firstStartValues(), *tall.facts);
        const SizeRange both = *SizeEstimate::forSources(profile, firstStartValues(),
                                                         {*plain.facts, *tall.facts, noLength});
        QCOMPARE(both, (SizeRange{one.low + two.low, one.high + two.high}));
        QVERIFY(one.high > 0);
    }
    // A tall picture is held inside the frame turned, and 60 a second halved to 30 for
    // the 480p target: its range is that of 480x854 at 30, not of 720x1280 at 60.
    MediaFacts small = *tall.facts;
    small.width = 480;
    small.height = 854;
    small.frameRate = small.averageFrameRate = 30;
    QCOMPARE(*SizeEstimate::forSource(QStringLiteral("MP4 H.264 480p (small)"), firstStartValues(),
                                      *tall.facts),
             *SizeEstimate::forSource(QStringLiteral("MP4 H.264 480p (small)"), firstStartValues(),
                                      small));
}

// A catalogue profile's rate is a ceiling: a source of 15 pictures a second keeps them, and
// a result by quality takes half of what 30 would.
void TestSizeEstimate::slowerSourceKeepsItsRate() {
    MediaFacts fast;
    fast.durationSeconds = 60;
    fast.hasVideo = true;
    fast.videoStream = 0;
    fast.width = 640;
    fast.height = 480;
    fast.frameRate = fast.averageFrameRate = 29.97;
    MediaFacts slow = fast;
    slow.frameRate = slow.averageFrameRate = 15;
    const QString profile = QStringLiteral("AVI (MPEG4-XviD-Best Quality)");
    const SizeRange atFast = *SizeEstimate::forSource(profile, firstStartValues(), fast);
    const SizeRange atSlow = *SizeEstimate::forSource(profile, firstStartValues(), slow);
    QVERIFY2(std::abs(double(atSlow.high) / double(atFast.high) - 15 / 29.97) < 0.01,
             qPrintable(QStringLiteral("%1 and %2").arg(atSlow.high).arg(atFast.high)));
}

void TestSizeEstimate::estimateHoldsTheRealSize_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<Clip>("clip");
    QTest::addColumn<bool>("range"); // the size depends on the picture
    const struct {
        const char* profile;
        bool range;
    } profiles[] = {
        // Fixed rates, with FFmpeg's own rate control running over in a short clip.
        {"Custom Format", false},
        {"iPOD Video (320x240) MPEG4", false},
        {"iPhone Video", true},
        {"FLV (Flash Live Video)", false},
        {"Sony PSP (Normal)", false},
        {"Sony PSP (Minimal Size)", false},
        {"Sony PSP (PSP AVC)", false},
        {"Zune MPEG-4 AVC", false},
        {"3GP (for Mobile)", false},
        {"QuickTime MOV", false},
        {"MP3 Sound (MP3)", false},
        {"WAVE Sound (WAV)", false},
        {"M4A AAC sound", false},
        // More than the finest quantiser spends on a plain picture.
        {"Zune WMV", true},
        {"Zune MPEG-4 Video", true},
        // By quality.
        {"AVI (MPEG4-XviD-Best Quality)", true},
        {"AVI (MPEG4-DivX-Compatible)", true},
        {"MPEG (Best Quality)", true},
        {"WMV(WindowsMedia-Compatible)", true},
        {"RM (RealONE/RealPlayer)", true},
        {"Animated GIF (160x120) GIF", true},
        {"Animated GIF (Same as Input) GIF", true},
        {"GIF for sharing", true},
        {"MP4 H.264 (plays everywhere)", true},
        {"MP4 H.264 480p (small)", true},
        {"MP4 H.265 (half the size)", true},
        {"WebM VP9 (for the web)", true},
        {"MKV AV1 (smallest)", true},
        {"MOV ProRes 422 (for editing)", true},
        {"MP3 sound (high quality)", true},
        {"Opus sound", true},
        {"FLAC sound (lossless)", true},
    };
    for (const auto& row : profiles)
        for (const Clip clip : {Clip::Plain, Clip::Grain})
            QTest::addRow("%s, %s", row.profile, clip == Clip::Plain ? "plain" : "grain")
                << QString::fromLatin1(row.profile) << clip << row.range;
    QTest::newRow("MP4 H.264 480p (small), tall and fast")
        << QStringLiteral("MP4 H.264 480p (small)") << Clip::Tall << true;
    QTest::newRow("iPhone Video, tall and fast")
        << QStringLiteral("iPhone Video") << Clip::Tall << true;
    QTest::newRow("Sony PSP (Normal), tall and fast")
        << QStringLiteral("Sony PSP (Normal)") << Clip::Tall << true;
}

void TestSizeEstimate::estimateHoldsTheRealSize() {
    QFETCH(QString, profile);
    QFETCH(Clip, clip);
    QFETCH(bool, range);
    const QString source = sourceOf(clip);
    QVERIFY(!source.isEmpty());
    MediaRead read = ReadMediaFacts(source);
    QVERIFY2(read.facts, qPrintable(read.reason));
    // As the conversion sees it: whether the pictures are interlaced.
    LookAtPictures(*read.facts, source);

    const QString out = m_work.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(out));
    ProfileFormValues values = firstStartValues();
    values.Option3 = true;
    values.Text2 = out;
    QTimer timer;
    NullProgress progress;
    Avc avc(&timer, &progress);
    const ConvertResult result = ConvertFile(source, profile, values, avc, {});
    QCOMPARE(result.kind, ConvertResult::Kind::Converted);
    const qint64 real = QFileInfo(result.destination).size();
    QVERIFY(real > 0);

    const std::optional<SizeRange> estimate = SizeEstimate::forSource(profile, values, *read.facts);
    QVERIFY(estimate);
    qInfo("%s: real %lld, estimated %lld..%lld", QTest::currentDataTag(), real, estimate->low,
          estimate->high);
    QCOMPARE(estimate->isRange(), range);
    if (range) {
        QVERIFY2(estimate->low <= real && real <= estimate->high,
                 qPrintable(QStringLiteral("%1 outside %2..%3")
                                .arg(real)
                                .arg(estimate->low)
                                .arg(estimate->high)));
    } else {
        const double off = std::abs(double(estimate->high - real)) / double(real);
        QVERIFY2(off <= 0.2, qPrintable(QStringLiteral("%1 estimated as %2 (%3 % off)")
                                            .arg(real)
                                            .arg(estimate->high)
                                            .arg(100 * off, 0, 'f', 1)));
    }
}

QTEST_GUILESS_MAIN(TestSizeEstimate)
#include "tst_sizeestimate.moc"
