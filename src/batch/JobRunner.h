// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/SourceReadAhead.h"
#include "engine/TranscodeProgress.h"
#include "profiles/ConvertResult.h"
#include "profiles/ProfileFormValues.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QThread;

namespace clipvane {

class JobWorker;

// What one job converts, and with what.
struct JobSettings {
    QString source;
    QString profile;
    ProfileFormValues values;
    bool skipExisting = false; // leave the source out when its result exists already
    // The folder the source was added from, whose tree is kept under the output folder;
    // empty for a file given on its own or when the tree is not kept.
    QString base;
};

// How one job of a run ended.
struct JobOutcome {
    int id = -1;
    QString source;
    ConvertResult result;
};

// Runs a list of conversion jobs, the same for the window and the command line: up to
// `jobs` at once (one by default), started in the order of the list as slots come free.
// Jobs can be appended while it runs (they run after those before them) and removed
// before their turn. Each job has a thread of its own with its own converter, because a
// converter waits for its transcoder in a nested event loop and conversions on one
// thread would nest. Every signal, and every call of `prepare`, happens on the thread
// that owns the runner, so its receivers never need a lock. While jobs run, the source of
// the next one waiting is read ahead (SourceReadAhead).
// A slot comes free when its transcoder ends: the next job's transcoder starts while the
// job before it has its result checked and put in place on its own thread, so the check
// adds nothing to the run's time. Jobs are still told ended in the order they started
// where they overlap so: one that ends while a job started before it is being checked is
// told after that one.
class JobRunner : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QString transcoderPath; // the transcoder every job runs
        int jobs = 1;
        // Called as a job is about to start, on the owner's thread: may change what the
        // job converts with, read at that moment rather than when it was appended. A job
        // for which it answers false is dropped without running.
        std::function<bool(int id, JobSettings& settings)> prepare;
        // The source a waiting job is to convert, as far as it is known before its turn,
        // for reading it ahead: an owner whose jobs get their source from `prepare` tells
        // it here. Not set: the source the job was appended with.
        std::function<QString(int id)> sourceAhead;
    };

    explicit JobRunner(Setup setup, QObject* parent = nullptr);
    // Ends the job threads; call stop() and wait for finished() first to end running
    // conversions the usual way.
    ~JobRunner() override;

    // Adds a job at the end of the list and returns its id (ids count from 0 in the order
    // jobs are appended). Once the run has finished nothing is appended: -1.
    int append(const JobSettings& settings);
    // Takes a job that has not started out of the list; false when it has started, ended
    // or is unknown.
    bool remove(int id);

    // Starts converting; finished() follows once every job has ended (or, after stop(),
    // once the running ones have).
    void start();

    // How many jobs may run at once from now on (at least 1); a change reaches the jobs
    // started after it.
    void setJobs(int jobs);
    int jobs() const { return m_setup.jobs; }

    // Ends the running job with this id (it ends as cancelled), or drops it before its
    // turn.
    void cancel(int id);
    // Ends every running job; the jobs after them still run.
    void cancelRunning();
    // Starts no further job and ends the running ones.
    void stop();

    bool stopped() const { return m_stopped; }
    bool isFinished() const { return m_finished; }
    // Jobs in the list: ended, running and waiting (removed ones not counted).
    int total() const { return m_total; }
    // The jobs converting, in the order they started: started and not ended, and not past
    // their transcoder (a job whose result is being checked counts no more).
    QList<int> runningIds() const;
    // The jobs that have not started, in list order (after stop(): those never reached).
    QList<int> waitingIds() const;
    const JobSettings& settings(int id) const;
    // The jobs that have ended, in list order (not in the order they ended).
    QList<JobOutcome> outcomes() const;

signals:
    void jobStarted(int id);
    // How far the running job has got, as its transcoder reports it.
    void jobProgress(int id, const clipvane::TranscodeProgress& progress);
    void jobFinished(int id, const clipvane::ConvertResult& result);
    // A message the profile mapping shows (an undefined profile), and the error report of
    // a failing step inside it; each comes before the end of its job.
    void message(const QString& title, const QString& text);
    void errorReported(const QString& title, const QString& text);
    void finished();

private:
    friend class JobWorker;

    struct Entry {
        JobSettings settings;
        ConvertResult result;
        enum class State { Waiting, Running, Ended, Removed } state = State::Waiting;
        // How far a running job has got: its transcoder runs (or is yet to start), has
        // ended while the result is checked, or the job has ended and waits to be told
        // after a job started before it.
        enum class Phase { Converting, Checking, Done } phase = Phase::Converting;
        int worker = -1;
    };

    void dispatch();
    // Starts reading the source of the next job to wait, so that its start need not.
    void readAheadNext();
    // A slot with no job; when every slot is busy, a new one with its own thread.
    int idleSlot();
    void onTranscoderEnded(int id);
    void onJobFinished(int worker, int id, const ConvertResult& result);
    // Tells the ended jobs that no job started before them holds back, in the order they
    // started.
    void reportEnded();
    void finishIfDone();

    Setup m_setup;
    QList<Entry> m_entries;
    QList<QThread*> m_threads;
    QList<JobWorker*> m_workers;
    QList<bool> m_busy;
    QList<int> m_runningOrder; // started and not yet told ended, in the order they started
    int m_next = 0;            // first entry that may still be waiting
    int m_total = 0;
    bool m_started = false;
    bool m_stopped = false;
    bool m_finished = false;
    bool m_dispatching = false;
    // Declared last: destroyed after the job threads, which take from it, have ended.
    SourceReadAhead m_readAhead;
};

} // namespace clipvane
