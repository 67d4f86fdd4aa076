// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/areas/RunArea.h"

#include "batch/ConvertFile.h"
#include "batch/FileOutcome.h"
#include "batch/JobRunner.h"
#include "batch/RunReport.h"
#include "batch/RunStatusText.h"
#include "batch/SizeEstimate.h"
#include "core/ApplicationTitle.h"
#include "core/ErrorTrap.h"
#include "core/LocalName.h"
#include "core/PathHelpers.h"
#include "engine/Avc.h"
#include "engine/TranscoderFolder.h"
#include "gui/Caption.h"
#include "gui/Dialogs.h"
#include "gui/areas/JobListArea.h"
#include "profiles/ConvertFLV.h"
#include "profiles/ProfileFormValues.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <optional>

#include <sys/stat.h>

namespace clipvane {

const QString RunArea::kLocation = QStringLiteral("in Clipvane2021/08/31.Form1.PushButton5_Click ");
const QString RunArea::kStartCaption = QStringLiteral("Start Converting");
const QString RunArea::kCancelCaption = QStringLiteral("Cancel");
const QString RunArea::kIdleText = QStringLiteral("Progress Bar");

namespace {

// A file's size, by its name's own bytes (which need not be UTF-8); -1 when there is no
// regular file.
qint64 SizeOnDisk(const QString& path) {
    struct stat file;
    if (path.isEmpty() || ::stat(LocalNameBytes(path).constData(), &file) != 0 ||
        !S_ISREG(file.st_mode))
        return -1;
    return file.st_size;
}

// The two captions with their Alt-key letters; no other control of the window uses them.
QString withMnemonic(const QString& caption) {
    return caption == RunArea::kCancelCaption ? QStringLiteral("&Cancel")
                                              : QStringLiteral("&Start Converting");
}

} // namespace

RunArea::RunArea(RunControls controls, QObject* parent)
    : QObject(parent)
    , m_controls(std::move(controls)) {
    setObjectName(QStringLiteral("RunArea"));
    connect(&m_controls.start, &QPushButton::clicked, this, [this] { PushButton5_Click(); });
    showIdleBar();
}

void RunArea::connectConverter(Avc* converter) {
    m_converter = converter;
    if (converter == nullptr)
        return;
    connect(converter, &Avc::Converting, this, &RunArea::AVC1_Converting);
    connect(converter, &Avc::Complete, this, &RunArea::AVC1_Complete);
    connect(converter, &Avc::ErrorEvent, this, &RunArea::AVC1_ErrorEvent);
}

void RunArea::stopRun() {
    if (!m_running)
        return;
    m_stopRequested = true;
    if (m_runner != nullptr)
        m_runner->stop();
}

void RunArea::setFilesAtOnce(int files) {
    m_filesAtOnce = std::max(1, files);
    if (m_runner != nullptr)
        m_runner->setJobs(m_filesAtOnce);
}

void RunArea::markRow(int id, const QString& source, const FileOutcome& outcome) {
    // Rows may have been moved while the file converted; the mark goes to its file.
    JobListArea& list = m_controls.list;
    const QPersistentModelIndex index = m_rowOfJob.value(id);
    int marked = index.isValid() ? index.row() : -1;
    if (marked < 0 || list.rowText(marked) != source)
        marked = static_cast<int>(list.rows().indexOf(source));
    if (marked >= 0)
        list.markRow(marked, outcome);
}

void RunArea::PushButton5_Click() {
    // While a run goes on every click cancels the files being converted; the caption is
    // not trusted alone, so no second run can start nested inside the first.
    if (m_running || CaptionOf(&m_controls.start) != kStartCaption) {
        // The second click of a double-click on "Start Converting" lands on "Cancel"; it
        // was meant to start the run, not to end its first file.
        if (m_running && m_startClick.elapsed() < QApplication::doubleClickInterval())
            return;
        if (m_runner != nullptr)
            m_runner->cancelRunning();
        else if (m_converter != nullptr)
            m_converter->CancelConvert();
        if (!m_running)
            setCaption(kStartCaption);
        return;
    }
    m_startClick.start();
    setCaption(kCancelCaption);

    if (m_controls.list.rowCount() == 0) {
        tell(QStringLiteral("No files added."));
        setCaption(kStartCaption);
        return;
    }
    const RunControls::Choice choice = m_controls.choice();
    if (!choice.values.Option4 && !IsFolder(ExpandHomeFolder(choice.values.Text2))) {
        tell(QStringLiteral("Folder does not exist. Please select another folder."));
        setCaption(kStartCaption);
        return;
    }

    m_running = true;
    m_stopRequested = false;
    m_controls.beginRun();
    m_summary = RunSummary{};
    m_measured = 0;
    m_resultBytes = 0;
    m_sourceBytes = 0;
    if (m_queuedOnly) {
        // Only the queued rows lose their marks; the others keep how their files ended.
        JobListArea& list = m_controls.list;
        for (int row = 0; row < list.rowCount(); ++row) {
            if (!list.rowQueued(row))
                continue;
            list.clearRowMark(row);
            list.setRowQueued(row, true);
            ++m_summary.files;
        }
    } else {
        m_controls.list.clearRowMarks();
        m_summary.files = m_controls.list.rowCount();
    }
    m_clock.start();
    emit runStarted(m_summary.files);
    setBusy(true);
    const bool placed = placeTranscoder();
    setBusy(false);
    std::optional<RunReport> report;
    if (placed) {
        convertRows();
        // Told in the order of the list, whatever order the files ended in.
        report.emplace();
        for (const JobOutcome& outcome : std::as_const(m_outcomes))
            report->add(outcome.source, outcome.result);
        m_outcomes.clear();
        removeTranscoder();
    }
    setBusy(false);
    showIdleBar();
    setCaption(kStartCaption);
    m_summary.elapsedMs = m_clock.elapsed();
    emit runEnded(m_summary);
    // A close asked for during the run ends the program; nobody is left to read it.
    if (report && !m_controls.closeRequested())
        tell(report->message(), !report->failures().isEmpty());
    m_running = false;
    m_controls.endRun();
}

RunArea::~RunArea() = default;

void RunArea::convertAgain(const QList<int>& rows) {
    if (m_running || rows.isEmpty())
        return;
    JobListArea& list = m_controls.list;
    // Only these rows: rows queued by a start that never ran are not taken along.
    for (int row = 0; row < list.rowCount(); ++row)
        list.setRowQueued(row, false);
    for (int row : rows)
        list.setRowQueued(row, true);
    m_queuedOnly = true;
    PushButton5_Click();
    m_queuedOnly = false;
}

bool RunArea::placeTranscoder() {
    try {
        // A transcoder already in the transcoder folder is the one used; the run converts
        // with a copy of it in a folder of its own, so that another window's run ending
        // and removing the shared file never pulls it from under this one.
        PlaceTranscoder();
        m_transcoder = std::make_unique<PrivateTranscoder>(TranscoderPath());
        return true;
    } catch (const Failure& failure) {
        // Without the transcoder no file can be converted: say so once, plainly, instead
        // of letting every row bring the component's own refusal.
        tell(failure.description() + QStringLiteral("\n\nNo file was converted."), true);
        return false;
    }
}

// Hands the rows to the run engine and waits, with the window's events running, until it
// has converted them: the rows there now, and those added before the end.
void RunArea::convertRows() {
    JobRunner::Setup setup;
    setup.transcoderPath = m_transcoder->path();
    setup.jobs = m_filesAtOnce;
    setup.prepare = [this](int id, JobSettings& settings) { return prepareJob(id, settings); };
    // The row as it reads now, so that its file is opened while the one before converts;
    // the row is read again at its turn, and a file changed meanwhile is read anew.
    setup.sourceAhead = [this](int id) {
        const QPersistentModelIndex index = m_rowOfJob.value(id);
        return index.isValid() ? m_controls.list.rowText(index.row()) : QString();
    };
    JobRunner runner(setup);
    m_runner = &runner;
    m_rowOfJob.clear();
    m_numberOfJob.clear();
    m_progress.start(0);

    JobListArea& list = m_controls.list;
    // A run of queued rows ("Convert Again") takes those rows only; the others keep how
    // their files ended.
    const bool queuedOnly = m_queuedOnly;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (queuedOnly) {
            if (!list.rowQueued(row))
                continue;
            list.setRowQueued(row, false);
        }
        m_rowOfJob.insert(runner.append(JobSettings{}), list.model()->index(row, 0));
    }
    m_progress.setFiles(runner.total());
    followListChanges();

    connect(&runner, &JobRunner::jobStarted, this, &RunArea::onJobStarted);
    connect(&runner, &JobRunner::jobProgress, this, &RunArea::onJobProgress);
    connect(&runner, &JobRunner::jobFinished, this, &RunArea::onJobFinished);
    connect(&runner, &JobRunner::message, this,
            [this](const QString& title, const QString& text) { showInTurn(title, text, false); });
    connect(&runner, &JobRunner::errorReported, this,
            [this](const QString& title, const QString& text) { showInTurn(title, text, true); });
    QEventLoop loop;
    connect(&runner, &JobRunner::finished, &loop, &QEventLoop::quit);
    // A close asked for before the first file ends the run at once.
    if (m_controls.closeRequested())
        runner.stop();
    runner.start();
    if (!runner.isFinished())
        loop.exec();

    for (const QMetaObject::Connection& connection : std::as_const(m_listWatch))
        disconnect(connection);
    m_listWatch.clear();
    if (runner.stopped() && m_stopRequested) {
        for (const int id : runner.waitingIds()) {
            const QPersistentModelIndex index = m_rowOfJob.value(id);
            if (index.isValid())
                list.markRow(index.row(), FileOutcome::stopped());
        }
    }
    m_summary.files = runner.total();
    m_outcomes = runner.outcomes();
    m_runner = nullptr;
    m_rowOfJob.clear();
    m_numberOfJob.clear();
    m_controls.animation.stop();
    m_animationPhase = 0;
}

// Rows added while the run goes on join it; rows taken away before their turn leave it.
void RunArea::followListChanges() {
    JobListArea& list = m_controls.list;
    QAbstractItemModel* model = list.model();
    const auto dropWaiting = [this](const auto& gone) {
        for (auto job = m_rowOfJob.cbegin(); job != m_rowOfJob.cend(); ++job)
            if (gone(job.value()))
                m_runner->remove(job.key());
        m_progress.setFiles(m_runner->total());
    };
    m_listWatch.append(connect(model, &QAbstractItemModel::rowsInserted, this,
                               [this, model](const QModelIndex& parent, int first, int last) {
                                   if (parent.isValid() || m_runner == nullptr)
                                       return;
                                   for (int row = first; row <= last; ++row) {
                                       const int id = m_runner->append(JobSettings{});
                                       if (id >= 0)
                                           m_rowOfJob.insert(id, model->index(row, 0));
                                   }
                                   m_progress.setFiles(m_runner->total());
                               }));
    m_listWatch.append(connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                               [dropWaiting](const QModelIndex& parent, int first, int last) {
                                   if (parent.isValid())
                                       return;
                                   dropWaiting([&](const QPersistentModelIndex& index) {
                                       return index.isValid() && index.row() >= first &&
                                              index.row() <= last;
                                   });
                               }));
    m_listWatch.append(connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                               [dropWaiting] { dropWaiting([](const auto&) { return true; }); }));
}

// A file's turn has come: its row is read now, as are the profile and where results go.
bool RunArea::prepareJob(int id, JobSettings& settings) {
    // A row edited away, however that happened, is never read.
    const QPersistentModelIndex index = m_rowOfJob.value(id);
    if (!index.isValid())
        return false;
    ErrorTrap trap(kLocation, m_controls.reporter);
    JobListArea& list = m_controls.list;
    QProgressBar& bar = m_controls.bar;
    const int number = m_progress.started() + 1;
    const int files = m_runner->total();
    trap.step(110, [&] { setBusy(true); });
    // A new value repaints the bar at once; the file before may still show on it (its
    // result is checked while this one starts), so nothing is painted until the value and
    // the text are both this file's.
    bar.setUpdatesEnabled(false);
    trap.step(112, [&] {
        bar.setValue(static_cast<int>(std::lround(static_cast<double>(number) / files * 100.0)));
    });
    QString source;
    QString base;
    trap.step(114, [&] {
        source = list.rowText(index.row());
        base = list.rowBase(index.row());
    });
    trap.step(116, [&] { bar.setFormat(QStringLiteral("Processing: ") + FileNameOfPath(source)); });
    bar.setUpdatesEnabled(true);
    // The new value and text are painted before the file's conversion begins.
    trap.step(118, [&] { bar.repaint(); });
    trap.step(120, [&] {
        settings.source = source;
        const RunControls::Choice choice = m_controls.choice();
        settings.profile = choice.profile;
        settings.values = choice.values;
        settings.skipExisting = choice.skipExisting;
        settings.base = base;
    });
    m_numberOfJob.insert(id, number);
    return true;
}

void RunArea::onJobStarted(int id) {
    m_progress.fileStarted(id);
    m_progress.setFiles(m_runner->total());
    // The component's timer ticks while files convert: the bar's animation.
    if (!m_controls.animation.isActive()) {
        m_controls.animation.setInterval(300);
        m_controls.animation.start();
    }
    const QString source = m_runner->settings(id).source;
    emit fileStarted(m_numberOfJob.value(id), m_runner->total(), source);
    tellRunningFiles();
}

void RunArea::onJobProgress(int id, const TranscodeProgress& progress) {
    m_progress.fileProgressed(id, progress);
    if (m_runner != nullptr)
        emit fileProgressed(m_numberOfJob.value(id), m_runner->total(), progress);
    tellRunningFiles();
}

void RunArea::onJobFinished(int id, const ConvertResult& result) {
    m_progress.fileEnded(id);
    const QString source = m_runner->settings(id).source;
    const FileOutcome outcome = FileOutcome::of(result, source);
    m_summary.count(outcome.kind);
    if (outcome.kind == FileOutcome::Kind::Converted) {
        const qint64 bytes = SizeOnDisk(result.destination);
        if (bytes >= 0) {
            ++m_measured;
            m_resultBytes += bytes;
            // Counted only beside a result, so that the share compares like with like.
            m_sourceBytes += std::max<qint64>(0, SizeOnDisk(source));
        }
    }
    markRow(id, source, outcome);
    // The component's own events for the file: a refusal is told, a conversion that
    // reached the transcoder completes; the idle look comes back once none is left.
    const bool last = m_runner->runningIds().isEmpty();
    if (result.kind == ConvertResult::Kind::Refused) {
        if (last)
            AVC1_ErrorEvent(result.refusal);
        else
            showInTurn(ApplicationTitle(), result.refusal, false);
    } else if (last && result.kind == ConvertResult::Kind::Converted) {
        AVC1_Complete();
    } else if (last) {
        m_controls.animation.stop();
        m_animationPhase = 0;
    }
    tellRunningFiles();
}

// With several files at once the status line names the running ones, with the whole
// run's share and time left.
void RunArea::tellRunningFiles() {
    if (m_runner == nullptr)
        return;
    QList<int> numbers;
    QStringList names;
    for (const int id : m_runner->runningIds()) {
        numbers.append(m_numberOfJob.value(id));
        names.append(FileNameOfPath(m_runner->settings(id).source));
    }
    if (numbers.isEmpty())
        return;
    emit runningFilesChanged(RunningFilesText(numbers, m_runner->total(), names, m_progress.done(),
                                              m_progress.secondsLeft()));
}

QString RunArea::resultsText() const {
    if (m_measured == 0)
        return {};
    return SizeEstimate::resultsText(m_resultBytes, m_sourceBytes);
}

void RunArea::removeTranscoder() {
    if (m_converter != nullptr)
        m_converter->setTranscoderPath(QString());
    m_transcoder.reset();
    try {
        DeleteFileQuietly(TranscoderPath());
    } catch (const Failure&) {
        // No transcoder folder: nothing was placed, so nothing is left to remove.
    }
}

void RunArea::AVC1_Converting() {
    const int phase = m_animationPhase;
    m_controls.bar.setValue((phase + 1) * 25);
    m_animationPhase = (phase + 1) % 4;
}

void RunArea::AVC1_Complete() {
    m_controls.animation.stop();
    if (!m_running)
        setCaption(kStartCaption);
    m_animationPhase = 0;
    setBusy(false);
    showIdleBar();
}

void RunArea::AVC1_ErrorEvent(const QString& ErrorMessage) {
    tell(ErrorMessage);
    m_controls.animation.stop();
    if (!m_running)
        setCaption(kStartCaption);
    m_animationPhase = 0;
}

void RunArea::setCaption(const QString& caption) {
    SetCaption(&m_controls.start, withMnemonic(caption));
}

void RunArea::setBusy(bool busy) {
    m_controls.cursorOwner.setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
}

void RunArea::showIdleBar() {
    // The text first: a new value repaints at once, and must not show with the old text.
    m_controls.bar.setFormat(kIdleText);
    m_controls.bar.setValue(0);
}

void RunArea::tell(const QString& text, bool warning) {
    showInTurn(ApplicationTitle(), text, warning);
}

void RunArea::showInTurn(const QString& title, const QString& text, bool warning) {
    m_messages.append(Message{title, text, warning});
    // A message asked for while another is open waits for it to be dismissed.
    if (m_showingMessage)
        return;
    m_showingMessage = true;
    while (!m_messages.isEmpty()) {
        const Message next = m_messages.takeFirst();
        m_controls.dialogs.message(next.title, next.text,
                                   next.warning ? Dialogs::Icon::Warning : Dialogs::Icon::None);
    }
    m_showingMessage = false;
}

} // namespace clipvane
