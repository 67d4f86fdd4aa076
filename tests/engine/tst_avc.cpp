// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Avc.h"
#include "engine/ErrorTail.h"
#include "support/ActWhen.h"
#include "support/ConverterFixtures.h"
#include "support/FakePid.h"
#include "support/RecordedArguments.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

using namespace clipvane;
using clipvane::test::ActWhen;
using clipvane::test::ProcessIsGone;
using clipvane::test::StartedPid;

// Lets the outcome kind be a column in outcomes_data and be fetched by type in outcomes.
Q_DECLARE_METATYPE(clipvane::ConversionOutcome::Kind)

namespace {

// Keeps the texts in the order they were set, so a test can match them one by one with the
// Converting signals.
class RecordingSink : public ProgressTextSink {
public:
    void setProgressText(const QString& text) override { texts << text; }
    QStringList texts;
};

// Cuts off the prefix by its length without checking it, and a rest that is no number gives 0.
// "Please wait... 7" gives 7.
int TickOf(const QString& text) {
    return text.mid(QStringLiteral("Please wait... ").size()).toInt();
}

} // namespace

// Each test gets a private folder as TEMP, the transcoder folder, with a fake transcoder
// copied in as "ffmpeg.exe", and a fresh component bound to a timer and a recording sink.
class TestAvc : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusalsKeepTheSettings_data();
    void refusalsKeepTheSettings();
    void argumentsReachTheTranscoder();
    void ticksCarryOnAcrossRuns();
    void shortRunRaisesNoConverting();
    void outcomes_data();
    void outcomes();
    void cancelEndsOnlyTheRun_data();
    void cancelEndsOnlyTheRun();
    void cancelWhenIdleIsHarmless();
    void destroyedMidRun();
    void errorTail_data();
    void errorTail();

private:
    void installFake(const QString& name);
    void setBasicSettings(const QString& source = QStringLiteral("clip.mov"));
    QStringList recordedArguments() const;
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Members are destroyed in reverse order, so the component, declared last, goes before the
    // timer and the sink it holds pointers to. Keep it last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::optional<test::ScopedEnv> m_temp;
    QTimer m_timer;
    RecordingSink m_sink;
    std::unique_ptr<Avc> m_avc;
};

// The order matters: the folder must exist before TEMP can name it, and TEMP is set before the
// component is made. The two variables tell the fakes where to leave their arguments and their
// process id.
void TestAvc::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_temp.emplace("TEMP", QFile::encodeName(m_dir->path()));
    qputenv("CLIPVANE_FAKE_RECORD", QFile::encodeName(path("args.json")));
    qputenv("CLIPVANE_FAKE_PID", QFile::encodeName(path("pid")));
    // One sink serves the whole test class, so texts from the test before would otherwise be
    // counted in this one.
    m_sink.texts.clear();
    m_avc = std::make_unique<Avc>(&m_timer, &m_sink);
}

// Takes things down in the reverse order of init: first the component, which uses the timer and
// sink, and the folder last, once TEMP has been let go. Qt Test runs this after a failed test too.
void TestAvc::cleanup() {
    m_avc.reset();
    m_timer.stop();
    // Lists the fakes' variables that init or a test sets. One that is missing here would stay in
    // the process environment and change how the fake behaves in later tests, so a new variable
    // has to be added to the list.
    for (const char* name :
         {"CLIPVANE_FAKE_RECORD", "CLIPVANE_FAKE_PID", "CLIPVANE_FAKE_EXIT", "CLIPVANE_FAKE_HOLD",
          "CLIPVANE_FAKE_NO_OUTPUT", "CLIPVANE_FAKE_IGNORE_TERM", "CLIPVANE_FAKE_STDERR"})
        qunsetenv(name);
    m_temp.reset();
    m_dir.reset();
}

void TestAvc::installFake(const QString& name) {
    const QString target = path(QStringLiteral("ffmpeg.exe"));
    // QFile::copy refuses to overwrite, so a transcoder left from an earlier call has to go first.
    // The remove does nothing if there is none.
    QFile::remove(target);
    QVERIFY(QFile::copy(QStringLiteral(CLIPVANE_FAKES_DIR "/") + name, target));
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner));
}

// Only paths are set. Nothing creates clip.mov, and the runs with fake_record finish all the same.
void TestAvc::setBasicSettings(const QString& source) {
    m_avc->SourceFile(path(source));
    m_avc->DestFile(path(QStringLiteral("out.avi")));
}

// The result leaves out the switches that ask for progress reports, so it can be compared directly
// with what BuildTranscoderArguments returns. Index 3 is the source, after "-nostdin",
// "-hide_banner" and "-i".
QStringList TestAvc::recordedArguments() const {
    return test::RecordedArguments(path(QStringLiteral("args.json")));
}

void TestAvc::refusalsKeepTheSettings_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("transcoder"); // "fake", "missing" or "folder"
    QTest::addColumn<QString>("message");

    QTest::newRow("no source") << ""
                               << "out.avi"
                               << "fake"
                               << "No source filename defined";
    QTest::newRow("no destination") << "in.mov"
                                    << ""
                                    << "fake"
                                    << "No destination filename defined";
    // Source, destination and transcoder are all missing here, yet one message is expected: the
    // check of the source comes first and ends the call.
    QTest::newRow("neither") << ""
                             << ""
                             << "missing"
                             << "No source filename defined";
    QTest::newRow("transcoder missing") << "in.mov"
                                        << "out.avi"
                                        << "missing"
                                        << "Unable to locate ffmpeg.exe";
    // Something named ffmpeg.exe exists, but it is a folder. A check for mere existence would let
    // it through.
    QTest::newRow("transcoder is a folder") << "in.mov"
                                            << "out.avi"
                                            << "folder"
                                            << "Unable to locate ffmpeg.exe";
}

void TestAvc::refusalsKeepTheSettings() {
    QFETCH(QString, source);
    QFETCH(QString, dest);
    QFETCH(QString, transcoder);
    QFETCH(QString, message);

    if (transcoder == QLatin1String("fake"))
        installFake(QStringLiteral("fake_record"));
    else if (transcoder == QLatin1String("folder"))
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("ffmpeg.exe")));

    // A marker for later: if the refused call keeps the settings, this value shows up as "360k" in
    // the arguments of the run that succeeds.
    m_avc->VideoBitrate(QStringLiteral("360"));
    if (!source.isEmpty())
        m_avc->SourceFile(path(source));
    if (!dest.isEmpty())
        m_avc->DestFile(path(dest));

    QSignalSpy errors(m_avc.get(), &Avc::ErrorEvent);
    QSignalSpy complete(m_avc.get(), &Avc::Complete);
    // A refusal is told by ErrorEvent alone. Nothing was started, so there is no Complete, the
    // timer stands still and the last outcome remains None.
    m_avc->ConvertMedia(true);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), message);
    QCOMPARE(complete.size(), 0);
    QVERIFY(!m_timer.isActive());
    QCOMPARE(m_avc->lastOutcome().kind, ConversionOutcome::Kind::None);

    // Mend what was missing; the next run still uses the settings written before.
    QDir(m_dir->path()).rmdir(QStringLiteral("ffmpeg.exe"));
    installFake(QStringLiteral("fake_record"));
    if (source.isEmpty())
        m_avc->SourceFile(path(QStringLiteral("late.mov")));
    if (dest.isEmpty())
        m_avc->DestFile(path(QStringLiteral("late.avi")));
    m_avc->ConvertMedia(true);
    // The count is still the 1 from the refusal, so the second call added no error.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(complete.size(), 1);
    const QStringList args = recordedArguments();
    QVERIFY2(args.contains(QStringLiteral("360k")), qPrintable(args.join(' ')));
    // Where the row gave a source before the refusal, that same source must still be in use; only
    // a row without one gets late.mov.
    QCOMPARE(args.at(3), path(source.isEmpty() ? QStringLiteral("late.mov") : source));
}

void TestAvc::argumentsReachTheTranscoder() {
    installFake(QStringLiteral("fake_record"));
    // The names hold blanks, double quotes and a part that looks like a switch. Each must arrive
    // as one argument: split at its blank, the destination would turn into "party" and "-y.avi".
    const ConverterSettings expected = test::AviDivXSettings(
        path(QStringLiteral(R"(my "party" clip.mov)")), path(QStringLiteral("party -y.avi")));
    test::FillAvc(*m_avc, expected);

    QSignalSpy complete(m_avc.get(), &Avc::Complete);
    QSignalSpy errors(m_avc.get(), &Avc::ErrorEvent);
    m_avc->ConvertMedia(true);
    QCOMPARE(complete.size(), 1);
    QCOMPARE(errors.size(), 0);
    QCOMPARE(recordedArguments(), BuildTranscoderArguments(expected, true));
    QCOMPARE(recordedArguments().at(3), expected.SourceFile);
    QCOMPARE(m_avc->lastCommandLine(),
             BuildCommandLine(expected, true, path(QStringLiteral("ffmpeg.exe"))));
    QCOMPARE(m_avc->lastOutcome().kind, ConversionOutcome::Kind::Finished);
    QVERIFY(!m_timer.isActive());

    // Every setting is back at its initial value: the next call has no source.
    m_avc->ConvertMedia(true);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("No source filename defined"));
    m_avc->SourceFile(expected.SourceFile);
    m_avc->DestFile(expected.DestFile);
    m_avc->ConvertMedia(false);
    // After the reset, only the fixed switches and the two names are left. A codec or bitrate from
    // the first run would show up as an extra entry.
    QCOMPARE(recordedArguments(), (QStringList{"-nostdin", "-hide_banner", "-i",
                                               expected.SourceFile, expected.DestFile}));
}

void TestAvc::ticksCarryOnAcrossRuns() {
    installFake(QStringLiteral("fake_record"));
    const QString go = path(QStringLiteral("go"));
    // The fake goes on running until the file named here appears, so the test decides how long a
    // run lasts.
    qputenv("CLIPVANE_FAKE_HOLD", QFile::encodeName(go));
    // The transcoder runs until the component has ticked so many times.
    const auto finishAfterTicks = [&](Avc* avc, int ticks) {
        // The file from an earlier run has to go, or the next run would end before its first tick.
        QFile::remove(go);
        // The lambda carries its own count, starting at 0 for the component it is connected to.
        // When the component is destroyed, the connection goes with it, so a second component
        // needs a new call.
        connect(avc, &Avc::Converting, this, [go, ticks, count = 0]() mutable {
            if (++count == ticks) {
                QFile file(go);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        });
    };
    QSignalSpy converting(m_avc.get(), &Avc::Converting);
    QSignalSpy complete(m_avc.get(), &Avc::Complete);

    finishAfterTicks(m_avc.get(), 3);
    setBasicSettings();
    QElapsedTimer clock;
    clock.start();
    m_avc->ConvertMedia(true);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(complete.size(), 1);
    // One tick per 300 ms at most, less what a coarse timer may come early.
    QVERIFY2(converting.size() >= 3 && converting.size() * 270 <= elapsed,
             qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(converting.size()).arg(elapsed)));
    QCOMPARE(m_sink.texts.size(), converting.size());
    // Neighbouring texts must differ by exactly 1, so no tick is skipped or repeated. The first
    // number is not fixed, since the count belongs to the process and not to this run.
    for (int i = 1; i < m_sink.texts.size(); ++i)
        QCOMPARE(TickOf(m_sink.texts.at(i)), TickOf(m_sink.texts.at(i - 1)) + 1);
    QCOMPARE(m_sink.texts.last(), QStringLiteral("Please wait... %1").arg(Avc::tickCount()));
    const int lastOfFirstRun = TickOf(m_sink.texts.last());

    // A new component in the same process keeps counting.
    m_avc = std::make_unique<Avc>(&m_timer, &m_sink);
    QSignalSpy secondConverting(m_avc.get(), &Avc::Converting);
    m_sink.texts.clear();
    finishAfterTicks(m_avc.get(), 1);
    setBasicSettings();
    m_avc->ConvertMedia(true);
    QVERIFY(!secondConverting.isEmpty());
    // The count goes on where it stopped: if the first run ended at 4, this one starts at 5.
    QCOMPARE(TickOf(m_sink.texts.first()), lastOfFirstRun + 1);
}

void TestAvc::shortRunRaisesNoConverting() {
    installFake(QStringLiteral("fake_record"));
    QSignalSpy converting(m_avc.get(), &Avc::Converting);
    QSignalSpy complete(m_avc.get(), &Avc::Complete);
    // The count is static and may hold ticks from earlier tests, so the test compares it with this
    // value and not with 0.
    const int before = Avc::tickCount();
    setBasicSettings();
    QElapsedTimer clock;
    clock.start();
    m_avc->ConvertMedia(true);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(complete.size(), 1);
    QVERIFY(!m_timer.isActive());
    // A tick is due only once a run has lasted 300 ms; a starved machine can take longer
    // just to start the fake, and then there is nothing to show here.
    if (elapsed >= 280)
        QSKIP(qPrintable(QStringLiteral("the run took %1 ms").arg(elapsed)));
    QCOMPARE(converting.size(), 0);
    QVERIFY(m_sink.texts.isEmpty());
    QCOMPARE(Avc::tickCount(), before);
}

// An empty exitCode leaves the fake's exit code unset and unchecked, and an empty lastLine means
// that the row does not check the last line of the error output.
void TestAvc::outcomes_data() {
    QTest::addColumn<QString>("fake");
    QTest::addColumn<QByteArray>("exitCode");
    QTest::addColumn<bool>("writesOutput");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<ConversionOutcome::Kind>("kind");
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<QByteArray>("errorOutput"); // what the fake writes there

    using K = ConversionOutcome::Kind;
    QTest::newRow("finished") << "fake_record" << QByteArray("0") << true << true << K::Finished
                              << "" << QByteArray();
    QTest::newRow("non-zero exit")
        << "fake_record" << QByteArray("3") << true << true << K::Failed << "" << QByteArray();
    // An exit code of 0 is not enough for Finished: the destination must have been written as
    // well. The fake reports nothing here, so the text comes from the component itself.
    QTest::newRow("exit 0 but no output")
        << "fake_record" << QByteArray("0") << false << true << K::Failed
        << "The transcoder wrote no output file." << QByteArray();
    QTest::newRow("error line") << "fake_fail" << QByteArray() << true << true << K::Failed
                                << "Unknown encoder 'nothing'" << QByteArray();
    // The transcoder is there but may not be executed. It passes the check that refuses a missing
    // one and fails only when it is started, so it counts as a failed run and not as a refusal.
    QTest::newRow("cannot start") << "fake_record" << QByteArray() << true << false << K::Failed
                                  << "" << QByteArray();
    // FFmpeg 5.1 exits with 0 when the disk fills up as it writes the end of the file.
    QTest::newRow("exit 0 but the end not written")
        << "fake_record" << QByteArray("0") << true << true << K::Failed
        << "Error closing file /out/b.avi: No space left on device"
        << QByteArray("frame=  25 fps=0.0\rError writing trailer of /out/b.avi: No space left on "
                      "device\nError closing file /out/b.avi: No space left on device\n");
}

void TestAvc::outcomes() {
    QFETCH(QString, fake);
    QFETCH(QByteArray, exitCode);
    QFETCH(bool, writesOutput);
    QFETCH(bool, executable);
    QFETCH(ConversionOutcome::Kind, kind);
    QFETCH(QString, lastLine);
    QFETCH(QByteArray, errorOutput);

    installFake(fake);
    // Sets the permissions again without the execute bit that installFake gave.
    if (!executable)
        QVERIFY(QFile::setPermissions(path(QStringLiteral("ffmpeg.exe")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    if (!exitCode.isEmpty())
        qputenv("CLIPVANE_FAKE_EXIT", exitCode);
    if (!writesOutput)
        qputenv("CLIPVANE_FAKE_NO_OUTPUT", "1");
    if (!errorOutput.isEmpty())
        qputenv("CLIPVANE_FAKE_STDERR", errorOutput);

    QSignalSpy complete(m_avc.get(), &Avc::Complete);
    QSignalSpy errors(m_avc.get(), &Avc::ErrorEvent);
    setBasicSettings();
    m_avc->ConvertMedia(true);
    // Once a run has been attempted, its end is told by Complete, whether it finished or failed.
    // ErrorEvent is kept for calls refused beforehand, so it must stay silent in these rows.
    QCOMPARE(complete.size(), 1);
    QCOMPARE(errors.size(), 0);
    const ConversionOutcome outcome = m_avc->lastOutcome();
    QCOMPARE(outcome.kind, kind);
    if (!exitCode.isEmpty())
        QCOMPARE(outcome.exitCode, exitCode.toInt());
    // The reason for a failure is looked for at the end of the error output, as the transcoder's
    // last words.
    if (!lastLine.isEmpty())
        QCOMPARE(outcome.errorTail.split('\n').last(), lastLine);
    // The whole error output is kept, one line per line, not only its end.
    if (!errorOutput.isEmpty())
        QCOMPARE(outcome.errorTail, QString::fromUtf8(errorOutput).replace(u'\r', u'\n').trimmed());
    // The system's wording for a failed start varies, so the test asks only that there is some
    // text.
    if (!executable)
        QVERIFY(!outcome.errorTail.isEmpty());
}

void TestAvc::cancelEndsOnlyTheRun_data() {
    QTest::addColumn<bool>("ignoresTerm");
    QTest::addColumn<int>("limitMs");
    // The limits sit well clear of what they tell apart on a busy machine: a transcoder
    // that ends on SIGTERM is not waited for through the 3 s grace period, and one that
    // ignores it is killed long before its own 60 s are over.
    QTest::newRow("ends on SIGTERM") << false << 2500;
    QTest::newRow("killed after the grace period") << true << 20000;
}

void TestAvc::cancelEndsOnlyTheRun() {
    QFETCH(bool, ignoresTerm);
    QFETCH(int, limitMs);

    installFake(QStringLiteral("fake_sleep"));
    if (ignoresTerm)
        qputenv("CLIPVANE_FAKE_IGNORE_TERM", "1");
    QSignalSpy complete(m_avc.get(), &Avc::Complete);
    QSignalSpy errors(m_avc.get(), &Avc::ErrorEvent);

    // Filled in by the condition below while it waits, and still needed after the run to check
    // that this very process has ended.
    qint64 pid = 0;
    QElapsedTimer sinceCancel;
    // Cancel from a handler nested in the wait, as the window's button does, once the
    // fake has told its process id.
    const ActWhen cancel(
        "the transcoder's process id", [&] { return (pid = StartedPid(path("pid"))) > 0; },
        [&] {
            // The clock starts before the cancel, so time spent inside CancelConvert counts
            // towards the limit too.
            sinceCancel.start();
            m_avc->CancelConvert();
        });
    setBasicSettings();
    // Returns only when the run is over. The handler above therefore acts while this call is still
    // on the stack.
    m_avc->ConvertMedia(true);

    QVERIFY(cancel.acted());
    QVERIFY2(sinceCancel.elapsed() < limitMs, qPrintable(QString::number(sinceCancel.elapsed())));
    // By the time ConvertMedia returns, the process itself must be gone, not merely asked to stop.
    QVERIFY(ProcessIsGone(pid));
    // A cancelled run still raises Complete, exactly once and without an error; only the outcome's
    // kind tells it from a finished one.
    QCOMPARE(complete.size(), 1);
    QCOMPARE(errors.size(), 0);
    QCOMPARE(m_avc->lastOutcome().kind, ConversionOutcome::Kind::Cancelled);
    QVERIFY(!m_timer.isActive());
    // A cancelled run clears the settings just as a finished one does, so this call is refused for
    // want of a source.
    m_avc->ConvertMedia(true);
    QCOMPARE(errors.size(), 1); // settings were reset
}

void TestAvc::cancelWhenIdleIsHarmless() {
    QSignalSpy complete(m_avc.get(), &Avc::Complete);
    QSignalSpy errors(m_avc.get(), &Avc::ErrorEvent);
    QSignalSpy converting(m_avc.get(), &Avc::Converting);
    m_avc->CancelConvert();
    // Sizes cannot be negative, so a sum of 0 means that none of the three signals was raised.
    QCOMPARE(complete.size() + errors.size() + converting.size(), 0);

    // A cancel between runs does not leak into the next one.
    installFake(QStringLiteral("fake_record"));
    setBasicSettings();
    // If the idle cancel had left a mark behind, this run would end as Cancelled instead of
    // Finished.
    m_avc->ConvertMedia(true);
    QCOMPARE(m_avc->lastOutcome().kind, ConversionOutcome::Kind::Finished);
}

void TestAvc::destroyedMidRun() {
    installFake(QStringLiteral("fake_sleep"));
    // A plain pointer, because the handler deletes the component while its own ConvertMedia is
    // running. The component made by init stays idle beside it.
    auto* avc = new Avc(&m_timer, &m_sink);
    // Turns null when the object is destroyed, so the test can ask about the component without
    // touching it.
    QPointer<Avc> watch(avc);
    QSignalSpy complete(avc, &Avc::Complete);
    avc->SourceFile(path(QStringLiteral("in.mov")));
    avc->DestFile(path(QStringLiteral("out.avi")));
    // The window closing while a file converts releases the component inside the wait.
    qint64 pid = 0;
    const ActWhen destroy(
        "the transcoder's process id", [&] { return (pid = StartedPid(path("pid"))) > 0; },
        [avc] { delete avc; });
    QElapsedTimer clock;
    clock.start();
    // When this returns, avc points to a deleted object. From here on only the watch, the spy and
    // the test's own members may be used.
    avc->ConvertMedia(true);
    QVERIFY(destroy.acted());
    QVERIFY(watch.isNull());
    QVERIFY(clock.elapsed() < 20000); // not the fake's own 60 s
    // Destruction ends the run silently: a Complete raised now would reach listeners from an
    // object that is going away.
    QCOMPARE(complete.size(), 0);
    // The timer outlives the component, so the component has to stop it on its way out, or it
    // would go on firing for nobody.
    QVERIFY(!m_timer.isActive());
    QVERIFY(ProcessIsGone(pid));
}

// The capacity counts bytes and bounds what is kept; the count is the number of lines asked for at
// the end.
void TestAvc::errorTail_data() {
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QByteArrayList{} << 100 << 3 << "";
    // The chunks join to the lines a, empty, b, c, two blanks and d. Without the blank ones a, b,
    // c and d are left, and the last three of them are wanted.
    QTest::newRow("last lines, blanks skipped")
        << QByteArrayList{"a\n\nb\n", "c\n  \n", "d"} << 100 << 3 << "b\nc\nd";
    QTest::newRow("progress lines end in CR")
        << QByteArrayList{"frame=1\rframe=2\r", "Conversion failed!\n"} << 100 << 2
        << "frame=2\nConversion failed!";
    QTest::newRow("lines split across chunks")
        << QByteArrayList{"Unknown enc", "oder 'x'\n"} << 100 << 5 << "Unknown encoder 'x'";
    // The last 16 bytes are "xx", a line break, "first", a line break, "second" and a line break.
    // The "xx" is the rest of a line whose start was lost, so it is dropped and not shown as a
    // line.
    QTest::newRow("bounded, cut line dropped")
        << QByteArrayList{QByteArray(50, 'x') + "\nfirst\n", "second\n"} << 16 << 5
        << "first\nsecond";
    // "whole line" and its line break make 11 bytes, so the cut falls right behind the break that
    // ends "gone". The first line kept is complete and must not be dropped as a cut one.
    QTest::newRow("bound cuts right after a line break, next line whole")
        << QByteArrayList{"gone\n", "whole line\n"} << 11 << 5 << "whole line";
    // 5 + 1 + 6 = 12 bytes fill the capacity exactly. Nothing was lost, so the first line has to
    // stay even though the buffer is full.
    QTest::newRow("exactly full, nothing cut")
        << QByteArrayList{"first\nsecond"} << 12 << 5 << "first\nsecond";
}

void TestAvc::errorTail() {
    QFETCH(QByteArrayList, chunks);
    QFETCH(int, capacity);
    QFETCH(int, count);
    QFETCH(QString, expected);
    ErrorTail tail(capacity);
    // Feeds the chunks one at a time, as reads from a process would deliver them, so a line may
    // end in a later chunk than it began.
    for (const QByteArray& chunk : chunks)
        tail.append(chunk);
    QCOMPARE(tail.lastLines(count), expected);
}

// Runs the tests under a QCoreApplication, which gives timers and process events their event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestAvc)
#include "tst_avc.moc"
