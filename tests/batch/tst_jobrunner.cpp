// SPDX-License-Identifier: GPL-3.0-or-later
// The run engine both fronts drive, with the stand-in transcoder: how many files convert
// at once, jobs appended and removed while it runs, cancelling one job and stopping all.
#include "batch/JobRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "support/FakeSource.h"
#include "support/ScopedEnv.h"

using namespace clipvane;
using namespace clipvane::test;

namespace {

using Kind = ConvertResult::Kind;
using Outcome = ConversionOutcome::Kind;

// Sources in a folder of their own, results in another, and the log fake_pace writes the
// sources it was started with to.
class Bench {
public:
    // Stands first because members are initialised in declaration order and log asks media for a
    // path.
    QTemporaryDir media;
    QTemporaryDir out;
    ScopedEnv log{"CLIPVANE_FAKE_LOG", QFile::encodeName(media.filePath(QStringLiteral("log")))};

    // Leaves the prepare hook unset, so jobs run with the settings they were appended with; the
    // one test that needs the hook sets it on the returned copy before building its runner.
    JobRunner::Setup setup(int jobs) const {
        JobRunner::Setup setup;
        setup.transcoderPath = QStringLiteral(CLIPVANE_FAKES_DIR "/fake_pace");
        setup.jobs = jobs;
        return setup;
    }

    JobSettings job(const QString& name, const QByteArray& order = "ok") const {
        const QString path = media.filePath(name);
        WriteFakeSource(path, order);
        JobSettings settings;
        settings.source = path;
        settings.profile = QStringLiteral("AVI (MPEG4-XviD-Best Quality)");
        settings.values.Option3 = true;
        settings.values.Text2 = out.path();
        return settings;
    }

    // Lets a job with the "hold" order go on, by creating an empty file beside its source:
    // first.mpg is released by first.mpg.go. Opening for writing is enough to create it. False
    // means the file could not be made, so callers check the result rather than wait for a job
    // that stays held.
    bool release(const JobSettings& job) const {
        QFile go(job.source + QStringLiteral(".go"));
        return go.open(QIODevice::WriteOnly);
    }

    // The sources the stand-in was started with, in order.
    QStringList started() const {
        QFile file(media.filePath(QStringLiteral("log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A newline at the end of the log would otherwise add an empty entry and put the counts
        // one too high.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
};

// What a run did, as its signals told it.
struct Course {
    QList<int> started;
    QList<int> ended;
    QStringList events; // "start N" and "end N", as they came
    QHash<int, ConvertResult> results;
    // Sampled at each start only. That is enough for a peak, since the number of running jobs can
    // rise only when one starts. It relies on runningIds() already holding the new job when
    // jobStarted is emitted.
    int mostAtOnce = 0;

    explicit Course(JobRunner& runner) {
        QObject::connect(&runner, &JobRunner::jobStarted, &runner, [this, &runner](int id) {
            started.append(id);
            events.append(QStringLiteral("start %1").arg(id));
            mostAtOnce = std::max(mostAtOnce, static_cast<int>(runner.runningIds().size()));
        });
        QObject::connect(&runner, &JobRunner::jobFinished, &runner,
                         [this](int id, const ConvertResult& result) {
                             ended.append(id);
                             events.append(QStringLiteral("end %1").arg(id));
                             results.insert(id, result);
                         });
    }

    // An id without a result gives the kind of a default-constructed ConvertResult, so compare an
    // outcome only once the job is known to have ended.
    Outcome outcome(int id) const { return results.value(id).outcome.kind; }
};

} // namespace

class TestJobRunner : public QObject {
    Q_OBJECT
private slots:
    void neverMoreThanItsJobsAtOnce_data();
    void neverMoreThanItsJobsAtOnce();
    void theNextTranscoderStartsWhileAResultIsChecked();
    void jobsAreToldEndedInTheOrderTheyStarted();
    void jobsAppendedWhileItRunsRunAfterTheOthers();
    void aJobRemovedBeforeItsTurnDoesNotRun();
    void cancelEndsOneJobOnly();
    void stopEndsTheRunningJobsAndStartsNoMore();
    void outcomesComeInListOrder();
    void prepareReadsEachJobAtItsStart();
};

// Qt Test calls a slot with the _data suffix first, then runs its namesake once for each row.
void TestJobRunner::neverMoreThanItsJobsAtOnce_data() {
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("files");
    QTest::newRow("one by default") << 1 << 4;
    QTest::newRow("two") << 2 << 5;
    QTest::newRow("three") << 3 << 7;
    QTest::newRow("more jobs than files") << 4 << 2;
}

// The first `jobs` stand-ins each wait until that many have started, so they can only end
// if the runner really runs them side by side; every start is checked against the limit.
void TestJobRunner::neverMoreThanItsJobsAtOnce() {
    QFETCH(int, jobs);
    QFETCH(int, files);
    Bench bench;
    JobRunner runner(bench.setup(jobs));
    Course course(runner);
    const int together = std::min(jobs, files);
    for (int i = 0; i < files; ++i)
        runner.append(bench.job(QStringLiteral("clip%1.mpg").arg(i),
                                i < together ? "meet " + QByteArray::number(together) : "ok"));
    QSignalSpy finished(&runner, &JobRunner::finished);
    runner.start();
    QVERIFY(finished.wait(60000));

    QCOMPARE(course.mostAtOnce, together);
    QCOMPARE(bench.started().size(), files);
    for (int id = 0; id < files; ++id)
        QCOMPARE(course.outcome(id), Outcome::Finished);
    // One result for each source also shows that no two jobs wrote to the same output name.
    QCOMPARE(QDir(bench.out.path()).entryList(QDir::Files).size(), files);
}

// A slot comes free when its transcoder ends: the next file's transcoder is started
// before the file before it has been checked and put in place, one transcoder at a time.
void TestJobRunner::theNextTranscoderStartsWhileAResultIsChecked() {
    Bench bench;
    JobRunner runner(bench.setup(1));
    Course course(runner);
    runner.append(bench.job(QStringLiteral("clip0.mpg")));
    const JobSettings held = bench.job(QStringLiteral("clip1.mpg"), "hold");
    runner.append(held);
    runner.append(bench.job(QStringLiteral("clip2.mpg")));
    QSignalSpy finished(&runner, &JobRunner::finished);
    runner.start();
    QTRY_COMPARE_WITH_TIMEOUT(course.ended, QList<int>{0}, 30000);
    QCOMPARE(course.events, (QStringList{"start 0", "start 1", "end 0"}));
    QVERIFY(bench.release(held));
    QVERIFY(finished.wait(60000));

    QCOMPARE(course.events,
             (QStringList{"start 0", "start 1", "end 0", "start 2", "end 1", "end 2"}));
    QCOMPARE(course.mostAtOnce, 1);
    for (int id = 0; id < 3; ++id)
        QCOMPARE(course.outcome(id), Outcome::Finished);
    QCOMPARE(QDir(bench.out.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{"clip0.avi", "clip1.avi", "clip2.avi"}));
}

// A file that ends at once (a source that is gone) while the one before it has its result
// checked is told after that one, so one at a time the lines keep the list's order.
void TestJobRunner::jobsAreToldEndedInTheOrderTheyStarted() {
    Bench bench;
    JobRunner runner(bench.setup(1));
    Course course(runner);
    for (int i = 0; i < 4; ++i) {
        runner.append(bench.job(QStringLiteral("clip%1.mpg").arg(i)));
        JobSettings gone = bench.job(QStringLiteral("gone%1.mpg").arg(i));
        QVERIFY(QFile::remove(gone.source));
        runner.append(gone);
    }
    QSignalSpy finished(&runner, &JobRunner::finished);
    runner.start();
    QVERIFY(finished.wait(60000));

    QCOMPARE(course.ended, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (int id = 0; id < 8; ++id)
        QCOMPARE(course.results.value(id).kind, id % 2 == 0 ? Kind::Converted : Kind::Unreadable);
}

void TestJobRunner::jobsAppendedWhileItRunsRunAfterTheOthers() {
    Bench bench;
    JobRunner runner(bench.setup(1));
    Course course(runner);
    // Held so that the run is surely still going when the late jobs are appended; with a limit of
    // one, the second job cannot start meanwhile either.
    const JobSettings first = bench.job(QStringLiteral("first.mpg"), "hold");
    runner.append(first);
    runner.append(bench.job(QStringLiteral("second.mpg")));
    QSignalSpy finished(&runner, &JobRunner::finished);
    runner.start();
    QTRY_COMPARE_WITH_TIMEOUT(bench.started().size(), 1, 30000);
    // append() returns the new job's id, which goes on from those given before the start: 0 and 1
    // are taken, so these are 2 and 3.
    QCOMPARE(runner.append(bench.job(QStringLiteral("late.mpg"))), 2);
    QCOMPARE(runner.append(bench.job(QStringLiteral("later.mpg"))), 3);
    QCOMPARE(runner.total(), 4);
    QVERIFY(bench.release(first));
    QVERIFY(finished.wait(60000));

    QCOMPARE(course.started, (QList<int>{0, 1, 2, 3}));
    // The signals give ids and the log gives paths; comparing both shows that each id ran its own
    // source. settings() still answers after the run has ended.
    QCOMPARE(bench.started(), (QStringList{runner.settings(0).source, runner.settings(1).source,
                                           runner.settings(2).source, runner.settings(3).source}));
    // Once the run has ended, nothing joins it.
    QCOMPARE(runner.append(bench.job(QStringLiteral("too late.mpg"))), -1);
}

void TestJobRunner::aJobRemovedBeforeItsTurnDoesNotRun() {
    Bench bench;
    JobRunner runner(bench.setup(1));
    Course course(runner);
    const JobSettings first = bench.job(QStringLiteral("first.mpg"), "hold");
    runner.append(first);
    runner.append(bench.job(QStringLiteral("removed.mpg")));
    runner.append(bench.job(QStringLiteral("kept.mpg")));
    QSignalSpy finished(&runner, &JobRunner::finished);
    runner.start();
    QTRY_COMPARE_WITH_TIMEOUT(bench.started().size(), 1, 30000);
    QVERIFY(!runner.remove(0)); // running: too late to remove
    QVERIFY(runner.remove(1));
    // An id that has been removed is not found a second time.
    QVERIFY(!runner.remove(1));
    QCOMPARE(runner.total(), 2);
    QVERIFY(bench.release(first));
    QVERIFY(finished.wait(60000));

    // Removing a job does not renumber the others: the kept job is still id 2, though total() has
    // dropped from 3 to 2.
    QCOMPARE(course.started, (QList<int>{0, 2}));
    QCOMPARE(bench.started(), (QStringList{first.source, runner.settings(2).source}));
    QCOMPARE(runner.outcomes().size(), 2);
}

// With a limit of two, jobs 0 and 1 run while 2 waits. Cancelling 0 frees a place that 2 must
// take, which is why the running ids are then 1 and 2.
void TestJobRunner::cancelEndsOneJobOnly() {
    Bench bench;
    JobRunner runner(bench.setup(2));
    Course course(runner);
    runner.append(bench.job(QStringLiteral("long.mpg"), "sleep 30000"));
    const JobSettings held = bench.job(QStringLiteral("held.mpg"), "hold");
    runner.append(held);
    // Held too: one that finished at once could end before the cancelled one is seen.
    const JobSettings after = bench.job(QStringLiteral("after.mpg"), "hold");
    runner.append(after);
    QSignalSpy finished(&runner, &JobRunner::finished);
    runner.start();
    QTRY_COMPARE_WITH_TIMEOUT(bench.started().size(), 2, 30000);
    runner.cancel(0);
    QTRY_COMPARE_WITH_TIMEOUT(course.ended, QList<int>{0}, 30000);
    QCOMPARE(course.outcome(0), Outcome::Cancelled);
    // The other job was left alone, and the run goes on.
    QCOMPARE(runner.runningIds(), (QList<int>{1, 2}));
    QVERIFY(bench.release(held));
    QVERIFY(bench.release(after));
    QVERIFY(finished.wait(60000));
    QCOMPARE(course.outcome(1), Outcome::Finished);
    QCOMPARE(course.outcome(2), Outcome::Finished);
    // Only stop() marks a run as stopped; cancelling a single job does not.
    QVERIFY(!runner.stopped());
}

void TestJobRunner::stopEndsTheRunningJobsAndStartsNoMore() {
    Bench bench;
    JobRunner runner(bench.setup(2));
    Course course(runner);
    for (int i = 0; i < 5; ++i)
        runner.append(bench.job(QStringLiteral("long%1.mpg").arg(i), "sleep 30000"));
    QSignalSpy finished(&runner, &JobRunner::finished);
    QElapsedTimer clock;
    // Started before the run, so that the time also covers launching the processes.
    clock.start();
    runner.start();
    QTRY_COMPARE_WITH_TIMEOUT(bench.started().size(), 2, 30000);
    runner.stop();
    QVERIFY(finished.wait(30000));
    QVERIFY(clock.elapsed() < 25000);

    QCOMPARE(course.started, (QList<int>{0, 1}));
    QCOMPARE(course.outcome(0), Outcome::Cancelled);
    QCOMPARE(course.outcome(1), Outcome::Cancelled);
    QVERIFY(runner.stopped());
    // Jobs that had not started stay in the list as waiting; they are neither run nor dropped.
    QCOMPARE(runner.waitingIds(), (QList<int>{2, 3, 4}));
    QCOMPARE(bench.started().size(), 2);
}

// The second job ends first; the outcomes are still told in the order of the list.
void TestJobRunner::outcomesComeInListOrder() {
    Bench bench;
    JobRunner runner(bench.setup(2));
    Course course(runner);
    const JobSettings slow = bench.job(QStringLiteral("slow.mpg"), "hold");
    runner.append(slow);
    runner.append(bench.job(QStringLiteral("bad.mpg"), "fail Unknown encoder 'nothing'"));
    QSignalSpy finished(&runner, &JobRunner::finished);
    runner.start();
    // Job 0 is still held here, so job 1 is bound to end first and the order of ending is fixed,
    // not left to timing.
    QTRY_COMPARE_WITH_TIMEOUT(course.ended, QList<int>{1}, 30000);
    QVERIFY(bench.release(slow));
    QVERIFY(finished.wait(60000));

    QCOMPARE(course.ended, (QList<int>{1, 0}));
    const QList<JobOutcome> outcomes = runner.outcomes();
    QCOMPARE(outcomes.size(), 2);
    QCOMPARE(outcomes.at(0).source, slow.source);
    QCOMPARE(outcomes.at(0).result.outcome.kind, Outcome::Finished);
    QCOMPARE(outcomes.at(1).result.outcome.kind, Outcome::Failed);
}

// What a job converts is read as it starts; a job the reader refuses is dropped. The
// source of the job next in turn is asked for early, to be read ahead.
void TestJobRunner::prepareReadsEachJobAtItsStart() {
    Bench bench;
    JobRunner::Setup setup = bench.setup(1);
    QString profile = QStringLiteral("AVI (MPEG4-XviD-Best Quality)");
    QList<int> asked;
    setup.prepare = [&](int id, JobSettings& settings) {
        asked.append(id);
        settings.profile = profile;
        return id != 1;
    };
    QList<int> askedAhead;
    setup.sourceAhead = [&](int id) {
        askedAhead.append(id);
        return QString();
    };
    JobRunner runner(setup);
    Course course(runner);
    const JobSettings first = bench.job(QStringLiteral("first.mpg"), "hold");
    runner.append(first);
    runner.append(bench.job(QStringLiteral("dropped.mpg")));
    runner.append(bench.job(QStringLiteral("third.mpg")));
    QSignalSpy finished(&runner, &JobRunner::finished);
    runner.start();
    QTRY_COMPARE_WITH_TIMEOUT(bench.started().size(), 1, 30000);
    QCOMPARE(asked, QList<int>{0});
    QCOMPARE(askedAhead, QList<int>{1});
    profile = QStringLiteral("MP3 Sound (MP3)");
    QVERIFY(bench.release(first));
    QVERIFY(finished.wait(60000));

    QCOMPARE(asked, (QList<int>{0, 1, 2}));
    QCOMPARE(course.started, (QList<int>{0, 2}));
    QCOMPARE(runner.total(), 2);
    QCOMPARE(QDir(bench.out.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("first.avi"), QStringLiteral("third.mp3")}));
}

QTEST_GUILESS_MAIN(TestJobRunner)
#include "tst_jobrunner.moc"
