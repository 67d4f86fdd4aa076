// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions through the component with the real transcoder, checked with ffprobe.
#include "engine/Avc.h"
#include "engine/TranscoderFolder.h"
#include "support/NullProgress.h"
#include "support/Probe.h"
#include "support/ScopedEnv.h"
#include "support/TestClip.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using namespace clipvane;

// Runs real conversions through Avc and compares what ffprobe reports with a table of
// expectations. initTestCase prepares one temporary folder, points TEMP at it, places the
// transcoder and makes the single source clip the rows share. For each row of convert_data,
// convert builds a fresh Avc, lets the row's function set the options, converts into the same
// folder and checks either the streams of the result or the error text. The rows use different
// destination names, so no result overwrites another.
Q_DECLARE_METATYPE(clipvane::ConversionOutcome::Kind)

namespace {

using Fill = std::function<void(Avc&)>;

// "codec_type/key" -> value of the file's first stream of that type, e.g. "video/width".
QVariantMap Probe(const QString& file) {
    QVariantMap found;
    const QJsonArray streams = test::ProbeFile(file).value("streams").toArray();
    for (const QJsonValue& stream : streams) {
        const QJsonObject object = stream.toObject();
        const QString type = object.value("codec_type").toString();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = type + QLatin1Char('/') + it.key();
            // The first stream of a type wins: with two audio streams, "audio/channels" is that of
            // the first. A later stream only fills in keys the earlier ones lacked.
            if (!found.contains(key))
                found.insert(key, it.value().toVariant());
        }
    }
    return found;
}

} // namespace

class TestTranscoderRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void convert_data();
    void convert();

private:
    QTemporaryDir m_dir;
    // Optional, so that the override can start after m_dir is known to be valid. Declared after
    // m_dir, it is also destroyed before the folder is removed.
    std::optional<test::ScopedEnv> m_temp;
    QString m_clip;
};

void TestTranscoderRun::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_temp.emplace("TEMP", QFile::encodeName(m_dir.path()));
    PlaceTranscoder();

    // A name with a blank, a colon and a double quote: it must reach ffmpeg intact and
    // never be read as a protocol or split.
    m_clip = m_dir.filePath(QStringLiteral("my clip: \"take 1\".mkv"));
    QVERIFY(test::MakeTestClip(m_clip, {.codecArguments = {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}}));
}

void TestTranscoderRun::cleanupTestCase() {
    m_temp.reset();
}

void TestTranscoderRun::convert_data() {
    QTest::addColumn<QString>("destName");
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<ConversionOutcome::Kind>("kind");
    QTest::addColumn<QVariantMap>("expected");

    using K = ConversionOutcome::Kind;
    // Sizes are expected as numbers and rates as strings, and convert compares both as text. The
    // audio bitrate is set in thousands: "48" comes back as "48000".
    QTest::newRow("AVI (MPEG4-DivX-Compatible)") << "party.avi" << Fill([](Avc& a) {
        a.VideoSize("320x240");
        a.VideoFrameRate("29.97");
        a.VideoBitrate("360");
        a.VideoCodec("mpeg4");
        a.AudioChannels("2");
        a.AudioBitrate("48");
        a.AudioSamples("22050");
        a.SameQuality(true);
        a.DeInterlace(true);
    }) << K::Finished << QVariantMap{{"video/codec_name", "mpeg4"},  {"video/width", 320},
                                     {"video/height", 240},          {"audio/channels", 2},
                                     {"audio/sample_rate", "22050"}, {"audio/bit_rate", "48000"}};
    // The row asks for 15 frames a second yet expects "2/1", two a second, so the requested rate
    // must not reach this GIF.
    QTest::newRow("animated GIF with a palette") << "party.GIF" << Fill([](Avc& a) {
        a.VideoSize("64x48");
        a.ForceFormat("gif");
        a.VideoFrameRate("15");
        a.DeInterlace(true);
    }) << K::Finished
                                                 << QVariantMap{{"video/codec_name", "gif"},
                                                                {"video/width", 64},
                                                                {"video/height", 48},
                                                                {"video/r_frame_rate", "2/1"}};
    // The codec name asked for and the one probed differ: "h263" is reported as "flv1", just as
    // "xvid" below is reported as "mpeg4".
    QTest::newRow("H.263 into FLV") << "party.flv" << Fill([](Avc& a) {
        a.VideoSize("320x240");
        a.VideoCodec("h263");
        a.VideoBitrate("300");
        a.AudioCodec("mp3");
        a.AudioSamples("22050");
    }) << K::Finished << QVariantMap{{"video/codec_name", "flv1"}, {"audio/codec_name", "mp3"}};
    QTest::newRow("xvid") << "party_xvid.avi" << Fill([](Avc& a) { a.VideoCodec("xvid"); })
                          << K::Finished << QVariantMap{{"video/codec_name", "mpeg4"}};
    QTest::newRow("h264 with AAC") << "party.mp4" << Fill([](Avc& a) {
        a.VideoCodec("h264");
        a.AudioCodec("aac");
        a.AudioBitrate("128");
    }) << K::Finished << QVariantMap{{"video/codec_name", "h264"}, {"audio/codec_name", "aac"}};
    // The expected map stays empty because convert returns before probing when the row is to fail.
    QTest::newRow("unknown encoder is a failure")
        << "party_bad.avi" << Fill([](Avc& a) { a.VideoCodec("nothing"); }) << K::Failed
        << QVariantMap{};
}

void TestTranscoderRun::convert() {
    QFETCH(QString, destName);
    QFETCH(Fill, fill);
    QFETCH(ConversionOutcome::Kind, kind);
    QFETCH(QVariantMap, expected);

    QTimer timer;
    test::NullProgress sink;
    Avc avc(&timer, &sink);
    QSignalSpy complete(&avc, &Avc::Complete);
    const QString dest = m_dir.filePath(destName);
    fill(avc);
    avc.SourceFile(m_clip);
    avc.DestFile(dest);
    avc.ConvertMedia(true);

    // No event loop runs between the call and this check, so Complete must have been emitted
    // exactly once before ConvertMedia returned.
    QCOMPARE(complete.size(), 1);
    const ConversionOutcome outcome = avc.lastOutcome();
    QVERIFY2(outcome.kind == kind, qPrintable(outcome.errorTail));
    if (kind == ConversionOutcome::Kind::Failed) {
        QVERIFY2(outcome.errorTail.contains("Unknown encoder 'nothing'"),
                 qPrintable(outcome.errorTail));
        return;
    }
    // A key that ffprobe did not report reads as an empty string here, so a missing stream fails
    // the comparison and the message shows nothing after the colon.
    const QVariantMap probed = Probe(dest);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(probed.value(it.key()).toString() == it.value().toString(),
                 qPrintable(it.key() + ": " + probed.value(it.key()).toString()));
}

QTEST_GUILESS_MAIN(TestTranscoderRun)
#include "tst_transcoderrun.moc"
