// SPDX-License-Identifier: GPL-3.0-or-later
// A whole run through the window with the transcoder the program carries.
#include "RunFixture.h"

#include "engine/TranscoderFolder.h"
#include "gui/Form1.h"
#include "gui/areas/FormatFrames.h"
#include "support/Probe.h"
#include "support/TestClip.h"
#include "support/WindowPart.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>

using namespace clipvane;
using clipvane::test::part;
using clipvane::test::RunFixture;

// Converts two generated clips and one text file to MP3 in a single run, then checks the message
// shown, probes each result and compares the sources with fingerprints taken before the window was
// started.
class TestRunFfmpeg : public QObject {
    Q_OBJECT
private slots:
    void clipsBecomeMp3AndANonVideoIsReported();
};

namespace {

bool MakeClip(const QString& path) {
    return test::MakeTestClip(
        path, {.size = "320x240", .rate = "25", .codecArguments = {"-c:v", "mpeg4"}});
}

// What a source must still be after the run: its bytes and its modification time.
struct Fingerprint {
    // A file that can't be opened gets an empty hash and an invalid time, so a source that
    // vanished during the run no longer equals its earlier fingerprint.
    QByteArray hash;
    QDateTime modified;
    bool operator==(const Fingerprint&) const = default;
};

Fingerprint FingerprintOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return {QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256),
            QFileInfo(path).lastModified()};
}

} // namespace

void TestRunFfmpeg::clipsBecomeMp3AndANonVideoIsReported() {
    RunFixture f;
    // No transcoder in place: the run writes the carried one and removes it at the end.
    QVERIFY(!QFile::exists(TranscoderPath()));
    // The quotes and spaces must survive the trip to the transcoder and back, as the result is
    // looked up below under the same base name.
    const QString quoted = f.media.filePath(QStringLiteral("my \"best\" clip.avi"));
    const QString plain = f.media.filePath(QStringLiteral("second.mkv"));
    const QString text = f.media.filePath(QStringLiteral("notes.mp4"));
    QVERIFY(MakeClip(quoted));
    QVERIFY(MakeClip(plain));
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("Shopping list: milk, bread.\n");
    // Closing flushes the buffered text to disk; a fingerprint taken earlier could miss it and
    // differ from the one after the run.
    notes.close();
    const QList<Fingerprint> before = {FingerprintOf(quoted), FingerprintOf(plain),
                                       FingerprintOf(text)};

    Form1& w = f.start();
    QVERIFY(
        part<FormatFrames>(w, "FormatFrames")->selectProfile(QStringLiteral("MP3 Sound (MP3)")));
    // The text file goes between the clips, so second.mp3 can only appear if the run carries on
    // after a failure.
    for (const QString& source : {quoted, text, plain})
        part<JobListArea>(w, "ListView1")->append(source);
    // The click returns once the run is over, so the checks below read its results without
    // waiting.
    QTest::mouseClick(part<QPushButton>(w, "PushButton5"), Qt::LeftButton);

    const QStringList messages = f.messages();
    QCOMPARE(messages.size(), 1);
    const QString message = messages.first();
    QVERIFY2(
        message.startsWith(QStringLiteral("Done.\n\nThis file was not converted:\nnotes.mp4: ")),
        qPrintable(message));
    // Read before the transcoder starts, and told in plain words.
    QVERIFY2(message.endsWith(QStringLiteral("notes.mp4: not a video or sound file")),
             qPrintable(message));

    for (const QString& name :
         {QStringLiteral("my \"best\" clip.mp3"), QStringLiteral("second.mp3")}) {
        const QJsonObject probe = test::ProbeFile(f.out.filePath(name));
        QVERIFY2(!probe.isEmpty(), qPrintable(name));
        QCOMPARE(probe.value("format").toObject().value("format_name").toString(),
                 QStringLiteral("mp3"));
        // In the probe's JSON the channel count is a number, while sample rate and duration are
        // strings; toInt() on a string would give 0.
        const QJsonObject audio = probe.value("streams").toArray().first().toObject();
        QCOMPARE(audio.value("codec_name").toString(), QStringLiteral("mp3"));
        QCOMPARE(audio.value("channels").toInt(), 2);
        QCOMPARE(audio.value("sample_rate").toString(), QStringLiteral("44100"));
        const double seconds =
            probe.value("format").toObject().value("duration").toString().toDouble();
        // A range, because MP3 holds whole frames of 1152 samples, about 26 ms each at 44100 Hz,
        // so the length is seldom exact.
        QVERIFY2(seconds > 1.8 && seconds < 2.3, qPrintable(QString::number(seconds)));
    }
    // Nothing is left for the file that failed, the sources are as they were, and the
    // transcoder is gone again.
    QVERIFY(!QFile::exists(f.out.filePath(QStringLiteral("notes.mp3"))));
    // Counting also catches leftovers under unexpected names, though QDir::Files alone leaves out
    // hidden files.
    QCOMPARE(QDir(f.out.path()).entryList(QDir::Files).size(), 2);
    const QList<Fingerprint> after = {FingerprintOf(quoted), FingerprintOf(plain),
                                      FingerprintOf(text)};
    // Lists compare element by element, so both must name the sources in the same order.
    QVERIFY(after == before);
    QVERIFY(!QFile::exists(TranscoderPath()));
}

QTEST_MAIN(TestRunFfmpeg)
#include "tst_runffmpeg.moc"
