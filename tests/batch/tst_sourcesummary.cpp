// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SourceSummary.h"

#include <QLocale>
#include <QTest>

using namespace clipvane;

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

} // namespace

// QTest::addColumn and QFETCH need MediaFacts as a metatype; the macro must stand outside any
// namespace.
Q_DECLARE_METATYPE(MediaFacts)

class TestSourceSummary : public QObject {
    Q_OBJECT
private slots:
    // The expected texts use the C locale's decimal point, whatever the machine is set to.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void lines_data();
    void lines();
};

void TestSourceSummary::lines_data() {
    QTest::addColumn<MediaFacts>("facts");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");

    // 65.4 s rounds to 65, so 1:05; 12,500,000 / 1,048,576 gives 11.92.
    QTest::newRow("film") << Facts(65.4, 1920, 1080, "h264", "aac") << qint64(12'500'000)
                          << "Length: 1:05\nPicture: 1920x1080, h264\nSound: aac\n"
                             "Size on disk: 11.92 MiB";
    QTest::newRow("over an hour") << Facts(3725, 640, 480, "mpeg4", "mp3") << qint64(2048)
                                  << "Length: 1:02:05\nPicture: 640x480, mpeg4\nSound: mp3\n"
                                     "Size on disk: 2.00 KiB";
    // A length of 0 drops its line, while missing sound is still told as "none".
    QTest::newRow("silent, length unknown")
        << Facts(0, 320, 240, "mpeg1video", "") << qint64(10)
        << "Picture: 320x240, mpeg1video\nSound: none\nSize on disk: 10 bytes";
    // 4.5 s rounds up to 0:05; without video the Picture line is left out.
    QTest::newRow("sound only") << Facts(4.5, 0, 0, "", "flac") << qint64(0)
                                << "Length: 0:05\nSound: flac\nSize on disk: 0 bytes";
}

void TestSourceSummary::lines() {
    QFETCH(MediaFacts, facts);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // The whole text is compared, so line order and the lack of a final line break count.
    QCOMPARE(SourceSummary(facts, bytes), text);
}

QTEST_GUILESS_MAIN(TestSourceSummary)
#include "tst_sourcesummary.moc"
