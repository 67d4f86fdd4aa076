// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/ConvertJobs.h"

#include "batch/ConvertFile.h"
#include "engine/Avc.h"
#include "engine/TranscodeProgress.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace clipvane {

// One job: lives on its own thread and converts one file at a time with its own converter.
class ConvertWorker : public QObject {
public:
    ConvertWorker(ConvertJobs* jobs, int job, const ConvertJobs::Setup& setup)
        : m_jobs(jobs)
        , m_job(job)
        , m_setup(setup) {}

    // Runs on the job's thread.
    void convert(int index, const QString& source, const QString& base) {
        if (!m_avc) {
            // Made here so that it and its processes belong to this thread. No timer and
            // no progress text: this converter has no window.
            m_avc = new Avc(nullptr, nullptr, this);
            m_avc->setTranscoderPath(m_setup.transcoderPath);
            m_avc->setOwnProcessGroup(true);
            QObject::connect(
                m_avc, &Avc::progressChanged, this, [this](const TranscodeProgress& progress) {
                    if (progress.positionUs < 0 || progress.durationUs <= 0)
                        return;
                    const double fraction =
                        std::min(1.0, static_cast<double>(progress.positionUs) /
                                          static_cast<double>(progress.durationUs));
                    ConvertJobs* jobs = m_jobs;
                    const int index = m_index;
                    QMetaObject::invokeMethod(
                        jobs, [jobs, index, fraction] { emit jobs->fileProgress(index, fraction); },
                        Qt::QueuedConnection);
                });
        }
        m_index = index;
        ConvertFLVMessages messages;
        messages.reportError = m_setup.reportError;
        const ConvertResult result = ConvertFile(source, m_setup.profile, m_setup.values, *m_avc,
                                                 messages, m_setup.skipExisting, base);
        ConvertJobs* jobs = m_jobs;
        const int job = m_job;
        QMetaObject::invokeMethod(
            jobs, [jobs, job, index, result] { jobs->onFileFinished(job, index, result); },
            Qt::QueuedConnection);
    }

    // Runs on the job's thread, inside the converter's wait when a file is converting.
    void cancel() {
        if (m_avc)
            m_avc->CancelConvert();
    }

private:
    ConvertJobs* m_jobs;
    int m_job;
    ConvertJobs::Setup m_setup;
    Avc* m_avc = nullptr;
    int m_index = -1; // the file being converted
};

ConvertJobs::ConvertJobs(Setup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup)) {}

ConvertJobs::~ConvertJobs() {
    // A job still converting is cancelled first, so no thread waits on a transcoder here.
    for (ConvertWorker* worker : std::as_const(m_workers))
        QMetaObject::invokeMethod(
            worker, [worker] { worker->cancel(); }, Qt::QueuedConnection);
    for (QThread* thread : std::as_const(m_threads)) {
        thread->quit();
        thread->wait();
        delete thread;
    }
}

void ConvertJobs::start(const QStringList& sources, const QStringList& bases) {
    m_sources = sources;
    m_bases = bases;
    const int jobs = std::min<int>(std::max(1, m_setup.jobs), std::max<int>(1, sources.size()));
    for (int job = 0; job < jobs; ++job) {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("convert job %1").arg(job + 1));
        auto* worker = new ConvertWorker(this, job, m_setup);
        worker->moveToThread(thread);
        // The worker and its converter go on the job's own thread as it ends.
        connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        thread->start();
        m_threads.append(thread);
        m_workers.append(worker);
    }
    for (int job = 0; job < jobs; ++job)
        dispatch(job);
    if (m_running == 0)
        QTimer::singleShot(0, this, [this] {
            if (!m_finished) {
                m_finished = true;
                emit finished();
            }
        });
}

void ConvertJobs::cancel() {
    m_cancelled = true;
    for (ConvertWorker* worker : std::as_const(m_workers))
        QMetaObject::invokeMethod(
            worker, [worker] { worker->cancel(); }, Qt::QueuedConnection);
}

void ConvertJobs::dispatch(int job) {
    if (m_cancelled || m_next >= m_sources.size())
        return;
    const int index = m_next++;
    ++m_running;
    ConvertWorker* worker = m_workers.at(job);
    const QString source = m_sources.at(index);
    const QString base = m_bases.value(index);
    emit fileStarted(index);
    QMetaObject::invokeMethod(
        worker, [worker, index, source, base] { worker->convert(index, source, base); },
        Qt::QueuedConnection);
}

void ConvertJobs::onFileFinished(int job, int index, const ConvertResult& result) {
    --m_running;
    emit fileFinished(index, result);
    dispatch(job);
    if (m_running == 0 && !m_finished) {
        m_finished = true;
        emit finished();
    }
}

} // namespace clipvane
