// SPDX-License-Identifier: GPL-3.0-or-later
// The component's progress signal: from fakes that print scripted reports, from a fake
// that floods its output, and from the real transcoder.
#include "engine/Avc.h"
#include "engine/ProgressParser.h"
#include "engine/TranscoderFolder.h"
#include "support/ConverterFixtures.h"
#include "support/NullProgress.h"
#include "support/RecordedArguments.h"
#include "support/ScopedEnv.h"
#include "support/TestClip.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
// The flood test measures what the program keeps, not the freed reads that the address
// sanitizer would otherwise hold back in its quarantine.
extern "C" const char* __asan_default_options() {
    // The sanitizer's runtime looks this function up by its plain C name at start-up, so neither
    // the name nor the C linkage may change.
    return "quarantine_size_mb=0";
}
#endif

using namespace clipvane;

namespace {

// Writes a report as position, duration and speed in one text. A value that is not known shows as
// -1, and a whole speed prints without a fraction: 2 s of 10 s at 3x gives "2000000 10000000 3".
QString Describe(const TranscodeProgress& p) {
    return QStringLiteral("%1 %2 %3").arg(p.positionUs).arg(p.durationUs).arg(p.speed);
}

// The progress each signal told, in order.
QStringList Told(const QSignalSpy& spy) {
    QStringList told;
    for (const QList<QVariant>& signal : spy)
        told << Describe(signal.at(0).value<TranscodeProgress>());
    return told;
}

// The second field of statm is the number of resident pages, so it is multiplied by the page size
// to get bytes. This works on Linux only; elsewhere the file cannot be opened and the result is 0.
qint64 ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

} // namespace

class TestAvcProgress : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void progressSwitchesComeFirst();
    void scriptedReports_data();
    void scriptedReports();
    void floodKeepsMemoryBounded();
    void realTranscoder_data();
    void realTranscoder();

private:
    void installFake(const QString& name);
    void runScript(const QByteArray& script);
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // As the component is declared last, it is destroyed first, while the timer and sink it points
    // to still exist.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::optional<test::ScopedEnv> m_temp;
    QTimer m_timer;
    test::NullProgress m_sink;
    std::unique_ptr<Avc> m_avc;
};

void TestAvcProgress::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_temp.emplace("TEMP", QFile::encodeName(m_dir->path()));
    m_avc = std::make_unique<Avc>(&m_timer, &m_sink);
}

// The component goes first because it uses the timer, and the folder goes last because TEMP names
// it until m_temp is reset.
void TestAvcProgress::cleanup() {
    m_avc.reset();
    m_timer.stop();
    m_temp.reset();
    m_dir.reset();
}

void TestAvcProgress::installFake(const QString& name) {
    const QString target = path(QStringLiteral("ffmpeg.exe"));
    QFile::remove(target);
    QVERIFY(QFile::copy(QStringLiteral(CLIPVANE_FAKES_DIR "/") + name, target));
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner));
}

// fake_progress reads its script from its source file.
void TestAvcProgress::runScript(const QByteArray& script) {
    installFake(QStringLiteral("fake_progress"));
    QFile source(path(QStringLiteral("script.mov")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(script);
    // Closing writes the buffered script to the disk; the fake is another process and would
    // otherwise find an empty or partial file.
    source.close();
    m_avc->SourceFile(source.fileName());
    m_avc->DestFile(path(QStringLiteral("out.avi")));
    // Blocks until the run has ended, so callers can check the signals as soon as runScript
    // returns.
    m_avc->ConvertMedia(true);
}

// The progress switches ask for a report only: the command line text stays as it was,
// and the request after them is the one the settings make.
void TestAvcProgress::progressSwitchesComeFirst() {
    installFake(QStringLiteral("fake_record"));
    // Only this test needs the arguments recorded, so the variable is tied to its scope.
    test::ScopedEnv record("CLIPVANE_FAKE_RECORD", QFile::encodeName(path("args.json")));
    const ConverterSettings settings =
        test::AviDivXSettings(path(QStringLiteral("in.mov")), path(QStringLiteral("out.avi")));
    test::FillAvc(*m_avc, settings);
    m_avc->ConvertMedia(true);
    // Compares the full argument vector, including the progress switches that RecordedArguments
    // leaves out.
    QCOMPARE(test::RecordedArgumentVector(path("args.json")),
             ProgressArguments() + BuildTranscoderArguments(settings, true));
    QCOMPARE(m_avc->lastCommandLine(),
             BuildCommandLine(settings, true, path(QStringLiteral("ffmpeg.exe"))));
    QVERIFY(!m_avc->lastCommandLine().contains(QStringLiteral(" -progress ")));
}

void TestAvcProgress::scriptedReports_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("expected");

    // A doubled backslash stays in the script as \n, which the fake prints as a line break, while
    // a real line break ends a command of the script. The duration of 00:00:10.00 becomes 10000000
    // microseconds in the expected reports.
    const QByteArray input = "err Input #0, avi, from 'a.avi':\\n  Duration: 00:00:10.00, "
                             "start: 0.000000, bitrate: 800 kb/s\\n\ndrain\n";
    // The duration alone gives the first report, with position -1. The N/A block adds none. The
    // reads "out_time_us=20" and "00000" join to 2000000, and "spe" and "ed=2.5x" to a speed of
    // 2.5. The last block stops at 9960000, so a successful end adds a report at the full
    // 10000000.
    QTest::newRow("split reads, finished: ends at the whole duration")
        << input + "out frame=1\\nout_time_us=N/A\\nspeed=N/A\\nprogress=continue\\n\n"
                   "drain\nout out_time_us=20\ndrain\n"
                   "out 00000\\nout_time=00:00:02.000000\\nspe\ndrain\n"
                   "out ed=2.5x\\nprogress=continue\\n\ndrain\n"
                   "out out_time_us=9960000\\nspeed=3x\\nprogress=end\\n\n"
        << QStringList{"-1 10000000 0", "2000000 10000000 2.5", "9960000 10000000 3",
                       "10000000 10000000 3"};
    // The exit code is 1, so the last report stays at the 4500000 that was reached. A final step
    // to the full duration would show a failed run as complete.
    QTest::newRow("failed: no whole duration")
        << input + "out out_time_us=4000000\\nspeed=1x\\nprogress=continue\\n\ndrain\n"
                   "out out_time_us=4500000\\nspeed=1x\\nprogress=end\\n\nerr broken\\n\nexit 1\n"
        << QStringList{"-1 10000000 0", "4000000 10000000 1", "4500000 10000000 1"};
    // Without a known duration the second value remains -1, and a successful end adds no last
    // report because there is no full length to jump to.
    QTest::newRow("no duration")
        << QByteArray("err   Duration: N/A, start: 0.000000, bitrate: N/A\\n\ndrain\n"
                      "out out_time_us=3000000\\nspeed=1x\\nprogress=continue\\n\ndrain\n"
                      "out out_time_us=6000000\\nspeed=1x\\nprogress=end\\n\n")
        << QStringList{"3000000 -1 1", "6000000 -1 1"};
    // Neither stream holds a duration or a progress block, so not a single signal may be raised.
    QTest::newRow("nothing readable")
        << QByteArray("out garbage\\n\\x\\y\\z\nerr Unknown encoder 'nothing'\\n\nexit 1\n")
        << QStringList{};
}

void TestAvcProgress::scriptedReports() {
    QFETCH(QByteArray, script);
    QFETCH(QStringList, expected);
    QSignalSpy progress(m_avc.get(), &Avc::progressChanged);
    QSignalSpy complete(m_avc.get(), &Avc::Complete);
    runScript(script);
    QCOMPARE(complete.size(), 1);
    // Comparing the whole list checks the number and order of the reports as well as their values,
    // so a repeated report would fail too.
    QCOMPARE(Told(progress), expected);
}

// A transcoder that writes 100 MB without a line end and then a million progress lines
// is read as it writes: memory stays bounded, the event loop keeps running, and the last
// block is still told.
void TestAvcProgress::floodKeepsMemoryBounded() {
    qint64 peak = 0;
    int samples = 0;
    QTimer sampler;
    // The sampler can fire only while ConvertMedia lets the event loop run. The check for at least
    // one sample below thus also proves that the flood does not block the loop.
    sampler.setInterval(20);
    connect(&sampler, &QTimer::timeout, this, [&] {
        peak = std::max(peak, ResidentBytes());
        ++samples;
    });
    QSignalSpy progress(m_avc.get(), &Avc::progressChanged);
    // The baseline is taken just before the run, so memory the test program already uses does not
    // count as growth.
    const qint64 before = ResidentBytes();
    sampler.start();
    // 104857600 bytes are 100 times 1024 times 1024, sent without a line break; the "out" command
    // after them ends that line.
    runScript("flood 104857600\nout \\n\nblocks 1000000\n"
              "out out_time_us=2000000\\nprogress=end\\n\n");
    sampler.stop();
    // One more sample, for growth since the timer last fired.
    peak = std::max(peak, ResidentBytes());
    QVERIFY(samples > 0);
    QVERIFY(!progress.isEmpty());
    // The closing block names no speed, so the 1 was kept from a block before it. No duration was
    // printed, hence the -1 and no extra report at the end.
    QCOMPARE(Told(progress).last(), QStringLiteral("2000000 -1 1"));
    QCOMPARE(m_avc->lastOutcome().kind, ConversionOutcome::Kind::Finished);
    const qint64 grown = peak - before;
    // The limit is a tenth of the unbroken line, so a reader that held the line until its end
    // would go far beyond it.
    QVERIFY2(grown < 10 * 1024 * 1024, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));
}

void TestAvcProgress::realTranscoder_data() {
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("destName");
    QTest::addColumn<QStringList>("settings"); // setter name, value, ...

    const QString plain = QStringLiteral("ten seconds.mkv");
    QTest::newRow("MPEG-4 video") << plain << "clip.avi" << QStringList{"VideoCodec", "mpeg4"};
    QTest::newRow("audio only (MP3)") << plain << "clip.mp3" << QStringList{"AudioCodec", "mp3"};
    QTest::newRow("GIF at 2 frames a second")
        << plain << "clip.gif" << QStringList{"VideoSize", "64x48", "VideoFrameRate", "2"};
    // The transcoder prints names as they are: these would pass for lines of its report.
    QTest::newRow("names that fake a duration")
        << "ten\n  Duration: 00:00:01.00, start: 0.000000, bitrate: 1 kb\n.mkv"
        << "clip\n  Duration: 00:00:02.00, start: 0.000000\n.avi"
        << QStringList{"VideoCodec", "mpeg4"};
}

// A 10-second clip through the real transcoder: progress never goes backwards and ends at
// 100% of the source's duration, whatever the names hold.
void TestAvcProgress::realTranscoder() {
    QFETCH(QString, sourceName);
    QFETCH(QString, destName);
    QFETCH(QStringList, settings);

    PlaceTranscoder();
    const QString clip = path(sourceName);
    QVERIFY(test::MakeTestClip(clip, {.size = QStringLiteral("320x240"),
                                      .rate = QStringLiteral("25"),
                                      .seconds = 10,
                                      .codecArguments = {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}}));
    // Takes the list two entries at a time, name and then value. A setter that is new in the data
    // needs a branch here, since a name not listed is passed over.
    for (qsizetype i = 0; i + 1 < settings.size(); i += 2) {
        const QString& value = settings.at(i + 1);
        if (settings.at(i) == QLatin1String("VideoCodec"))
            m_avc->VideoCodec(value);
        else if (settings.at(i) == QLatin1String("AudioCodec"))
            m_avc->AudioCodec(value);
        else if (settings.at(i) == QLatin1String("VideoSize"))
            m_avc->VideoSize(value);
        else if (settings.at(i) == QLatin1String("VideoFrameRate"))
            m_avc->VideoFrameRate(value);
    }
    m_avc->SourceFile(clip);
    m_avc->DestFile(path(destName));
    // Must be connected before ConvertMedia, which returns only when the run and its reports are
    // over.
    QSignalSpy progress(m_avc.get(), &Avc::progressChanged);
    m_avc->ConvertMedia(true);
    QVERIFY2(m_avc->lastOutcome().kind == ConversionOutcome::Kind::Finished,
             qPrintable(m_avc->lastOutcome().errorTail));

    QVERIFY(progress.size() >= 2);
    TranscodeProgress last;
    double fastest = 0.0;
    for (const QList<QVariant>& signal : progress) {
        const TranscodeProgress p = signal.at(0).value<TranscodeProgress>();
        // Checked for every report and not just the last. A duration taken from one of the faked
        // names would show here as 1000000 or 2000000.
        QCOMPARE(p.durationUs, qint64(10'000'000));
        QVERIFY2(p.positionUs >= last.positionUs, qPrintable(Describe(p)));
        last = p;
        // Early reports may come before a speed is known and carry 0, so the test asks only that
        // some report had a real one.
        fastest = std::max(fastest, p.speed);
    }
    QCOMPARE(PercentOf(last), 100);
    // A percentage alone could hide an overshoot, so the position itself may pass the 10 s by less
    // than 100 ms.
    QVERIFY2(last.positionUs < 10'100'000, qPrintable(Describe(last)));
    QVERIFY(fastest > 0.0);
}

QTEST_GUILESS_MAIN(TestAvcProgress)
#include "tst_avcprogress.moc"
