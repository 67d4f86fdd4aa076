// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/ConvertFile.h"
#include "engine/Avc.h"
#include "profiles/Catalogue.h"
#include "profiles/ConvertFLV.h"
#include "profiles/ProfileCases.h"
#include "profiles/ProfileFormValues.h"
#include "support/NullProgress.h"
#include "support/Probe.h"
#include "support/ScopedEnv.h"
#include "support/TestClip.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace clipvane;

namespace {

// The loop count of a GIF's application extension (-1 when absent) and the delay of
// every frame in hundredths of a second.
std::pair<int, QList<int>> gifTiming(const QByteArray& bytes) {
    int loops = -1;
    const qsizetype app = bytes.indexOf("NETSCAPE2.0\x03\x01");
    if (app >= 0 && app + 15 <= bytes.size())
        loops = quint8(bytes.at(app + 13)) | (quint8(bytes.at(app + 14)) << 8);
    QList<int> delays;
    for (qsizetype at = bytes.indexOf("\x21\xf9\x04"); at >= 0 && at + 6 <= bytes.size();
         at = bytes.indexOf("\x21\xf9\x04", at + 1))
        delays << (quint8(bytes.at(at + 4)) | (quint8(bytes.at(at + 5)) << 8));
    return {loops, delays};
}

} // namespace

// Every profile converts real clips with Debian's FFmpeg, a 640x480 4:3 one and a
// 1280x720 16:9 one, and the result is what the profile promises: container, codecs,
// frame size, sample rate and channels.
class TestProfileMatrix : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void matrix_data();
    void matrix();

private:
    QTemporaryDir m_transcoderDir;
    QTemporaryDir m_work;
    QMap<QString, QString> m_clips; // by frame size
    std::optional<test::ScopedEnv> m_temp;
};

void TestProfileMatrix::initTestCase() {
    QVERIFY(m_transcoderDir.isValid());
    QVERIFY(m_work.isValid());
    QVERIFY(QFile::copy(QStringLiteral(CLIPVANE_FFMPEG),
                        m_transcoderDir.filePath(QStringLiteral("ffmpeg.exe"))));
    m_temp.emplace("TEMP", QFile::encodeName(m_transcoderDir.path()));

    m_clips[QStringLiteral("640x480")] = m_work.filePath(QStringLiteral("clip.mkv"));
    QVERIFY(test::MakeTestClip(m_clips[QStringLiteral("640x480")]));
    // The busier pattern gives the large key frames that HD sources have.
    test::TestClip hd;
    hd.pattern = QStringLiteral("testsrc2");
    hd.size = QStringLiteral("1280x720");
    m_clips[QStringLiteral("1280x720")] = m_work.filePath(QStringLiteral("hd.mkv"));
    QVERIFY(test::MakeTestClip(m_clips[QStringLiteral("1280x720")], hd));
    for (const QString& clip : std::as_const(m_clips))
        QVERIFY(QFile::exists(clip));
}

void TestProfileMatrix::cleanupTestCase() {
    m_temp.reset();
}

void TestProfileMatrix::matrix_data() {
    QTest::addColumn<QString>("source"); // the source clip's frame size
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("brand");  // major brand of an ISO/QuickTime file; empty: any
    QTest::addColumn<QString>("vcodec"); // empty: any; "-": no video stream at all
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("acodec"); // empty: any; "-": no audio stream at all
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("channels");

    const QString iso = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2");
    const struct {
        const char* profile;
        QString format;
        const char* brand;
        const char* vcodec;
        const char* size;
        const char* acodec;
        const char* rate;
        const char* channels;
    } table[] = {
        // Custom Format with its first-start boxes.
        {"Custom Format", "avi", "", "mpeg4", "320x240", "mp2", "44100", "2"},
        {"AVI (MPEG4-DivX-Compatible)", "avi", "", "mpeg4", "320x240", "", "22050", "2"},
        {"AVI (MPEG4-DivX-Best Quality)", "avi", "", "mpeg4", "320x240", "", "", "2"},
        {"AVI (MPEG4-XviD-Compatible)", "avi", "", "mpeg4", "320x240", "", "22050", "2"},
        {"AVI (MPEG4-XviD-Best Quality)", "avi", "", "mpeg4", "320x240", "", "", "2"},
        {"Animated GIF (64x48) GIF", "gif", "", "gif", "64x48", "-", "", ""},
        {"Animated GIF (160x120) GIF", "gif", "", "gif", "160x120", "-", "", ""},
        {"Animated GIF (320x240) GIF", "gif", "", "gif", "320x240", "-", "", ""},
        {"Animated GIF (Same as Input) GIF", "gif", "", "gif", "=", "-", "", ""}, // source size
        {"iPOD Video (320x240) MPEG4", iso, "isom", "mpeg4", "320x240", "aac", "44100", "2"},
        {"iPOD Video2 (640x480) MPEG4", iso, "isom", "mpeg4", "640x480", "aac", "44100", "2"},
        {"iPhone Video", iso, "isom", "mpeg4", "320x240", "aac", "44100", "2"},
        {"iPOD Nano (MP3)", "mp3", "", "-", "", "mp3", "", ""},
        {"iPOD Mini (MP3)", "mp3", "", "-", "", "mp3", "", ""},
        {"iPOD Shuffle (MP3)", "mp3", "", "-", "", "mp3", "", ""},
        {"MPEG (Max Compatible)", "mpeg", "", "mpeg1video", "", "", "44100", "2"},
        {"MPEG (Best Quality)", "mpeg", "", "mpeg1video", "", "", "", "2"},
        {"WMV(WindowsMedia-Compatible)", "asf", "", "wmv2", "", "", "44100", "2"},
        {"WMV(WindowsMedia-Best Quality)", "asf", "", "wmv2", "", "", "", "2"},
        {"RM (RealONE/RealPlayer)", "rm", "", "rv20", "", "", "44100", "2"},
        {"QuickTime MOV", iso, "qt  ", "", "320x240", "aac", "44100", "2"},
        {"FLV (Flash Live Video)", "flv", "", "flv1", "352x288", "mp3", "22050", "1"},
        {"Sony PSP (Normal)", "avi", "", "mpeg4", "368x208", "aac", "24000", "2"},
        {"Sony PSP (Excellent Quality)", "avi", "", "mpeg4", "368x208", "aac", "24000", "2"},
        {"Sony PSP (Minimal Size)", "avi", "", "mpeg4", "160x112", "aac", "24000", "2"},
        {"Sony PSP (PSP AVC)", "avi", "", "h264", "368x208", "aac", "48000", "2"},
        {"Zune MPEG-4 Video", iso, "isom", "mpeg4", "320x240", "aac", "48000", "2"},
        {"Zune MPEG-4 AVC", "avi", "", "h264", "320x240", "aac", "48000", "2"},
        {"Zune WMV", "asf", "", "wmv2", "320x240", "mp3", "48000", "2"},
        {"3GP (for Mobile)", iso, "3gp", "h263", "176x144", "amr_nb", "8000", "1"},
        {"3G2 (for Mobile)", iso, "3g2", "mpeg4", "176x144", "amr_nb", "8000", "1"},
        {"WAVE Sound (WAV)", "wav", "", "-", "", "pcm_s16le", "41000", "2"},
        {"MP3 Sound (MP3)", "mp3", "", "-", "", "mp3", "44100", "2"},
    };
    for (const QString& source : {QStringLiteral("640x480"), QStringLiteral("1280x720")}) {
        QStringList covered;
        for (const auto& row : table) {
            covered << QString::fromUtf8(row.profile);
            const QString size = qstrcmp(row.size, "=") == 0 ? source : QString::fromUtf8(row.size);
            QTest::addRow("%s from %s", row.profile, qPrintable(source))
                << source << QString::fromUtf8(row.profile) << row.format
                << QString::fromUtf8(row.brand) << QString::fromUtf8(row.vcodec) << size
                << QString::fromUtf8(row.acodec) << QString::fromUtf8(row.rate)
                << QString::fromUtf8(row.channels);
        }
        QCOMPARE(covered, Catalogue::profiles());
    }
}

void TestProfileMatrix::matrix() {
    QFETCH(QString, source);
    QFETCH(QString, profile);
    QFETCH(QString, format);
    QFETCH(QString, brand);
    QFETCH(QString, vcodec);
    QFETCH(QString, size);
    QFETCH(QString, acodec);
    QFETCH(QString, rate);
    QFETCH(QString, channels);

    // Each profile and source writes into a folder of its own.
    const QString out = m_work.filePath(
        QStringLiteral("%1-%2").arg(source).arg(Catalogue::profiles().indexOf(profile)));
    QVERIFY(QDir().mkpath(out));

    ProfileFormValues values = test::firstStartValues();
    values.Option3 = true;
    values.Text2 = out;

    QTimer timer;
    test::NullProgress progress;
    Avc avc(&timer, &progress);
    QStringList shown;
    ConvertFLVMessages messages;
    messages.showMessage = [&](const QString&, const QString& text) { shown << text; };
    messages.reportError = [&](const QString&, const QString& text) { shown << text; };

    // The way a run converts: the source is read first and the arguments fitted to it.
    const ConvertResult result = ConvertFile(m_clips.value(source), profile, values, avc, messages);
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'\n')));
    QCOMPARE(result.kind, ConvertResult::Kind::Converted);
    QVERIFY2(result.outcome.kind == ConversionOutcome::Kind::Finished,
             qPrintable(result.outcome.errorTail));
    QVERIFY(QFileInfo(result.destination).size() > 0);

    const QJsonObject probe = test::ProbeFile(result.destination);
    QCOMPARE(probe.value("format").toObject().value("format_name").toString(), format);
    if (!brand.isEmpty()) {
        const QString major = probe.value("format")
                                  .toObject()
                                  .value("tags")
                                  .toObject()
                                  .value("major_brand")
                                  .toString();
        QVERIFY2(major.startsWith(brand), qPrintable(major));
    }

    QJsonObject video, audio;
    for (const QJsonValue& stream : probe.value("streams").toArray()) {
        const QJsonObject s = stream.toObject();
        (s.value("codec_type").toString() == "video" ? video : audio) = s;
    }
    if (vcodec == "-") {
        QVERIFY(video.isEmpty());
    } else {
        QVERIFY(!video.isEmpty());
        if (!vcodec.isEmpty())
            QCOMPARE(video.value("codec_name").toString(), vcodec);
        if (!size.isEmpty())
            QCOMPARE(QStringLiteral("%1x%2")
                         .arg(video.value("width").toInt())
                         .arg(video.value("height").toInt()),
                     size);
    }
    if (acodec == "-") {
        QVERIFY(audio.isEmpty());
    } else {
        QVERIFY(!audio.isEmpty());
        if (!acodec.isEmpty())
            QCOMPARE(audio.value("codec_name").toString(), acodec);
        if (!rate.isEmpty())
            QCOMPARE(audio.value("sample_rate").toString(), rate);
        if (!channels.isEmpty())
            QCOMPARE(QString::number(audio.value("channels").toInt()), channels);
    }

    if (format == "gif") {
        QFile gif(result.destination);
        QVERIFY(gif.open(QIODevice::ReadOnly));
        const auto [loops, delays] = gifTiming(gif.readAll());
        QCOMPARE(loops, 0); // 0 loops: forever
        QVERIFY(!delays.isEmpty());
        for (int delay : delays)
            QCOMPARE(delay, 50); // 2 frames per second
    }
}

QTEST_GUILESS_MAIN(TestProfileMatrix)
#include "tst_profilematrix.moc"
