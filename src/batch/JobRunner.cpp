// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/JobRunner.h"

#include "batch/ConvertFile.h"
#include "core/Failure.h"
#include "engine/Avc.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace clipvane {

// One slot: lives on its own thread and converts one job at a time with its own converter.
class JobWorker : public QObject {
public:
    JobWorker(JobRunner* runner, int slot, QString transcoderPath)
        : m_runner(runner)
        , m_slot(slot)
        , m_transcoderPath(std::move(transcoderPath)) {}

    // Runs on the slot's thread.
    void convert(int id, const JobSettings& settings) {
        if (!m_avc) {
            // Made here so that it and its processes belong to this thread. No timer and
            // no progress text: the owner shows progress from jobProgress.
            m_avc = new Avc(nullptr, nullptr, this);
            m_avc->setTranscoderPath(m_transcoderPath);
            m_avc->setOwnProcessGroup(true);
            QObject::connect(
                m_avc, &Avc::progressChanged, this, [this](const TranscodeProgress& progress) {
                    JobRunner* runner = m_runner;
                    const int id = m_id;
                    post([runner, id, progress] { emit runner->jobProgress(id, progress); });
                });
            // Posted before the job's end, so the runner always learns of the two in turn.
            QObject::connect(m_avc, &Avc::transcoderEnded, this, [this] {
                JobRunner* runner = m_runner;
                const int id = m_id;
                post([runner, id] { runner->onTranscoderEnded(id); });
            });
        }
        m_id = id;
        JobRunner* runner = m_runner;
        ConvertFLVMessages messages;
        messages.showMessage = [this, runner](const QString& title, const QString& text) {
            post([runner, title, text] { emit runner->message(title, text); });
        };
        messages.reportError = [this, runner](const QString& title, const QString& text) {
            post([runner, title, text] { emit runner->errorReported(title, text); });
        };
        ConvertResult result;
        try {
            result =
                ConvertFile(settings.source, settings.profile, settings.values, *m_avc, messages,
                            settings.skipExisting, settings.base, &m_runner->m_readAhead);
        } catch (const Failure& failure) {
            // A failure outside the mapping's own steps ends this job, never the thread.
            result.kind = ConvertResult::Kind::Refused;
            result.refusal = failure.description();
        } catch (const std::exception& error) {
            result.kind = ConvertResult::Kind::Refused;
            result.refusal = QString::fromUtf8(error.what());
        }
        // A source skipped or refused before it was read leaves its read ahead behind.
        m_runner->m_readAhead.drop(settings.source);
        m_id = -1;
        const int slot = m_slot;
        post([runner, slot, id, result] { runner->onJobFinished(slot, id, result); });
    }

    // Runs on the slot's thread, inside the converter's wait when a job is converting. A
    // request for a job that has ended meanwhile changes nothing.
    void cancel(int id) {
        if (m_avc && (id < 0 || id == m_id))
            m_avc->CancelConvert();
    }

private:
    // Delivered on the owner's thread, in the order posted.
    template <typename F> void post(F&& call) {
        QMetaObject::invokeMethod(m_runner, std::forward<F>(call), Qt::QueuedConnection);
    }

    JobRunner* m_runner;
    int m_slot;
    QString m_transcoderPath;
    Avc* m_avc = nullptr;
    int m_id = -1; // the job being converted
};

JobRunner::JobRunner(Setup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup)) {
    m_setup.jobs = std::max(1, m_setup.jobs);
}

JobRunner::~JobRunner() {
    // A job still converting is cancelled first, so no thread waits on a transcoder here.
    for (JobWorker* worker : std::as_const(m_workers))
        QMetaObject::invokeMethod(
            worker, [worker] { worker->cancel(-1); }, Qt::QueuedConnection);
    for (QThread* thread : std::as_const(m_threads)) {
        thread->quit();
        thread->wait();
        delete thread;
    }
}

int JobRunner::append(const JobSettings& settings) {
    if (m_finished)
        return -1;
    Entry entry;
    entry.settings = settings;
    m_entries.append(entry);
    ++m_total;
    const int id = static_cast<int>(m_entries.size()) - 1;
    if (m_started)
        dispatch();
    return id;
}

bool JobRunner::remove(int id) {
    if (id < 0 || id >= m_entries.size() || m_entries[id].state != Entry::State::Waiting)
        return false;
    m_entries[id].state = Entry::State::Removed;
    --m_total;
    return true;
}

void JobRunner::start() {
    if (m_started)
        return;
    m_started = true;
    dispatch();
    // With nothing to run the end still comes from the event loop, as it does otherwise.
    if (runningIds().isEmpty())
        QTimer::singleShot(0, this, [this] { finishIfDone(); });
}

void JobRunner::setJobs(int jobs) {
    m_setup.jobs = std::max(1, jobs);
    if (m_started)
        dispatch();
}

void JobRunner::cancel(int id) {
    if (id < 0 || id >= m_entries.size())
        return;
    const Entry& entry = m_entries.at(id);
    if (entry.state == Entry::State::Waiting) {
        remove(id);
        finishIfDone();
        return;
    }
    if (entry.state != Entry::State::Running)
        return;
    JobWorker* worker = m_workers.at(entry.worker);
    QMetaObject::invokeMethod(
        worker, [worker, id] { worker->cancel(id); }, Qt::QueuedConnection);
}

void JobRunner::cancelRunning() {
    for (const int id : std::as_const(m_runningOrder))
        cancel(id);
}

void JobRunner::stop() {
    m_stopped = true;
    cancelRunning();
    if (m_started)
        finishIfDone();
}

QList<int> JobRunner::runningIds() const {
    QList<int> converting;
    for (const int id : m_runningOrder)
        if (m_entries.at(id).phase == Entry::Phase::Converting)
            converting.append(id);
    return converting;
}

QList<int> JobRunner::waitingIds() const {
    QList<int> ids;
    for (qsizetype id = m_next; id < m_entries.size(); ++id)
        if (m_entries.at(id).state == Entry::State::Waiting)
            ids.append(static_cast<int>(id));
    return ids;
}

const JobSettings& JobRunner::settings(int id) const {
    return m_entries.at(id).settings;
}

QList<JobOutcome> JobRunner::outcomes() const {
    QList<JobOutcome> ended;
    for (qsizetype id = 0; id < m_entries.size(); ++id) {
        const Entry& entry = m_entries.at(id);
        if (entry.state == Entry::State::Ended)
            ended.append(JobOutcome{static_cast<int>(id), entry.settings.source, entry.result});
    }
    return ended;
}

int JobRunner::idleSlot() {
    for (qsizetype slot = 0; slot < m_workers.size(); ++slot)
        if (!m_busy.at(slot))
            return static_cast<int>(slot);
    const int slot = static_cast<int>(m_workers.size());
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("convert job %1").arg(slot + 1));
    auto* worker = new JobWorker(this, slot, m_setup.transcoderPath);
    worker->moveToThread(thread);
    // The worker and its converter go on the slot's own thread as it ends.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    thread->start();
    m_threads.append(thread);
    m_workers.append(worker);
    m_busy.append(false);
    return slot;
}

void JobRunner::dispatch() {
    // A receiver of jobStarted may append, remove or stop; the outer pass goes on then.
    if (m_dispatching)
        return;
    m_dispatching = true;
    while (!m_stopped && !m_finished && runningIds().size() < m_setup.jobs) {
        while (m_next < m_entries.size() && m_entries.at(m_next).state != Entry::State::Waiting)
            ++m_next;
        if (m_next >= m_entries.size())
            break;
        const int id = m_next++;
        Entry& entry = m_entries[id];
        if (m_setup.prepare && !m_setup.prepare(id, entry.settings)) {
            entry.state = Entry::State::Removed;
            --m_total;
            continue;
        }
        const int slot = idleSlot();
        JobWorker* worker = m_workers.at(slot);
        m_busy[slot] = true;
        entry.state = Entry::State::Running;
        entry.worker = slot;
        m_runningOrder.append(id);
        const JobSettings settings = entry.settings;
        emit jobStarted(id);
        QMetaObject::invokeMethod(
            worker, [worker, id, settings] { worker->convert(id, settings); },
            Qt::QueuedConnection);
    }
    m_dispatching = false;
    readAheadNext();
}

void JobRunner::readAheadNext() {
    if (m_stopped || m_finished || !m_started)
        return;
    for (qsizetype id = m_next; id < m_entries.size(); ++id) {
        if (m_entries.at(id).state == Entry::State::Waiting) {
            m_readAhead.begin(m_setup.sourceAhead ? m_setup.sourceAhead(static_cast<int>(id))
                                                  : m_entries.at(id).settings.source);
            return;
        }
    }
}

void JobRunner::onTranscoderEnded(int id) {
    Entry& entry = m_entries[id];
    if (entry.state != Entry::State::Running || entry.phase != Entry::Phase::Converting)
        return;
    entry.phase = Entry::Phase::Checking;
    dispatch();
}

void JobRunner::onJobFinished(int worker, int id, const ConvertResult& result) {
    m_busy[worker] = false;
    m_entries[id].phase = Entry::Phase::Done;
    m_entries[id].result = result;
    reportEnded();
    dispatch();
    finishIfDone();
}

void JobRunner::reportEnded() {
    // A receiver of jobFinished may append, cancel or stop, so the list is looked at anew
    // after each one told.
    for (;;) {
        int next = -1;
        for (const int id : std::as_const(m_runningOrder)) {
            const Entry::Phase phase = m_entries.at(id).phase;
            if (phase == Entry::Phase::Checking)
                break;
            if (phase == Entry::Phase::Done) {
                next = id;
                break;
            }
        }
        if (next < 0)
            return;
        m_runningOrder.removeOne(next);
        m_entries[next].state = Entry::State::Ended;
        emit jobFinished(next, m_entries.at(next).result);
    }
}

void JobRunner::finishIfDone() {
    if (m_finished || !m_started || m_dispatching || !m_runningOrder.isEmpty())
        return;
    if (!m_stopped && !waitingIds().isEmpty())
        return;
    m_finished = true;
    emit finished();
}

} // namespace clipvane
