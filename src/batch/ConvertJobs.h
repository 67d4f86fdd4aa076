// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "profiles/ConvertResult.h"
#include "profiles/ProfileFormValues.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QThread;

namespace clipvane {

class ConvertWorker;

// Converts a list of files with one profile, up to `jobs` at once. Each job has a thread
// of its own with its own converter, because a converter waits for its transcoder in a
// nested event loop and conversions on one thread would nest. Files are handed out in
// list order as jobs come free; every signal is delivered on the thread that owns this
// object, so its receivers never need a lock.
class ConvertJobs : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QString profile;
        ProfileFormValues values;
        QString transcoderPath; // the transcoder every job runs
        int jobs = 1;
        bool skipExisting = false; // leave out sources whose result exists already
        // Reports a failing step of the mapping; called on a job's thread.
        std::function<void(const QString& title, const QString& text)> reportError;
    };

    explicit ConvertJobs(Setup setup, QObject* parent = nullptr);
    // Ends the job threads; call cancel() and wait for finished() first to end running
    // conversions the usual way.
    ~ConvertJobs() override;

    // Starts converting; finished() follows once every file has ended (or, after cancel(),
    // once the running ones have). bases holds, for each source, the folder it was added
    // from (empty, or missing at the end, for a file given on its own).
    void start(const QStringList& sources, const QStringList& bases = {});

    // Starts no further file and cancels the running ones: their transcoders are ended and
    // they end as cancelled.
    void cancel();

    bool cancelled() const { return m_cancelled; }
    int running() const { return m_running; }

signals:
    void fileStarted(int index);
    // Share of the file converted so far, 0 to 1.
    void fileProgress(int index, double fraction);
    void fileFinished(int index, const clipvane::ConvertResult& result);
    void finished();

private:
    friend class ConvertWorker;

    void dispatch(int job);
    void onFileFinished(int job, int index, const ConvertResult& result);

    Setup m_setup;
    QStringList m_sources;
    QStringList m_bases;
    QList<QThread*> m_threads;
    QList<ConvertWorker*> m_workers;
    int m_next = 0;
    int m_running = 0;
    bool m_cancelled = false;
    bool m_finished = false;
};

} // namespace clipvane
