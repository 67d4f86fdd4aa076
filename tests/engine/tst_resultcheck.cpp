// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ResultCheck.h"

#include <QTest>

using namespace clipvane;

Q_DECLARE_METATYPE(clipvane::MediaHeader)

namespace {

MediaHeader Header(double seconds, bool video, bool audio, bool guessed = false) {
    MediaHeader header;
    header.readable = true;
    header.durationUs = seconds < 0 ? -1 : static_cast<qint64>(seconds * 1e6);
    header.hasVideo = video;
    header.hasAudio = audio;
    header.durationGuessed = guessed;
    return header;
}

} // namespace

// When a result the transcoder finished still is not the conversion of its source.
class TestResultCheck : public QObject {
    Q_OBJECT

private slots:
    void verdict_data();
    void verdict();
};

void TestResultCheck::verdict_data() {
    QTest::addColumn<MediaHeader>("source");
    QTest::addColumn<MediaHeader>("result");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("still");
    QTest::addColumn<QString>("problem");

    const MediaHeader film = Header(60, true, true);
    QTest::newRow("whole") << film << Header(60.04, true, true) << "avi" << false << "";
    QTest::newRow("a second short of a minute")
        << film << Header(59, true, true) << "avi" << false << "";
    QTest::newRow("36 s of 60")
        << film << Header(36.2, true, true) << "avi" << false
        << "the result is 36 s long, the source 60 s: the source is damaged or ends early";
    QTest::newRow("2 % of a long film is more than a second")
        << Header(200, true, true) << Header(196.5, true, true) << "mp4" << false << "";
    QTest::newRow("over 2 % short of a long film")
        << Header(200, true, true) << Header(195, true, true) << "mp4" << false
        << "the result is 195 s long, the source 200 s: the source is damaged or ends early";
    QTest::newRow("longer is no fault") << film << Header(61.5, true, true) << "avi" << false << "";
    QTest::newRow("source length only guessed from its bit rate")
        << Header(60, false, true, true) << Header(40, false, true) << "mp3" << false << "";
    QTest::newRow("result length unknown")
        << film << Header(-1, true, true) << "gif" << false << "";
    QTest::newRow("unreadable") << film << MediaHeader{} << "avi" << false
                                << "the result cannot be read as a video or sound file";
    QTest::newRow("sound lost") << film << Header(60, true, false) << "avi" << false
                                << "the result holds no sound, though the source has it";
    QTest::newRow("pictures lost") << film << Header(60, false, true) << "mp4" << false
                                   << "the result holds no pictures, though the source has them";
    QTest::newRow("sound file from a film")
        << film << Header(60, false, true) << "mp3" << false << "";
    QTest::newRow("GIF carries no sound")
        << film << Header(60, true, false) << "gif" << false << "";
    QTest::newRow("silent source")
        << Header(60, true, false) << Header(60, true, false) << "avi" << false << "";
    QTest::newRow("one picture of a film")
        << film << Header(0.04, true, false) << "image2" << true << "";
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

QTEST_GUILESS_MAIN(TestResultCheck)
#include "tst_resultcheck.moc"
