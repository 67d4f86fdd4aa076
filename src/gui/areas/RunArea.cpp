// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/areas/RunArea.h"

#include "batch/ConvertFile.h"
#include "batch/FileOutcome.h"
#include "batch/RunReport.h"
#include "core/ApplicationTitle.h"
#include "core/ErrorTrap.h"
#include "core/PathHelpers.h"
#include "engine/Avc.h"
#include "engine/TranscoderFolder.h"
#include "gui/Caption.h"
#include "gui/Dialogs.h"
#include "gui/Form1.h"
#include "gui/areas/FormatFrames.h"
#include "gui/areas/JobListArea.h"
#include "gui/areas/OutputFolderArea.h"
#include "profiles/ConvertFLV.h"
#include "profiles/ProfileFormValues.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>
#include <optional>

namespace clipvane {

const QString RunArea::kLocation = QStringLiteral("in Clipvane2021/08/31.Form1.PushButton5_Click ");
const QString RunArea::kStartCaption = QStringLiteral("Start Converting");
const QString RunArea::kCancelCaption = QStringLiteral("Cancel");
const QString RunArea::kIdleText = QStringLiteral("Progress Bar");

namespace {

// The two captions with their Alt-key letters; no other control of the window uses them.
QString withMnemonic(const QString& caption) {
    return caption == RunArea::kCancelCaption ? QStringLiteral("&Cancel")
                                              : QStringLiteral("&Start Converting");
}

} // namespace

RunArea::RunArea(Form1& window)
    : QObject(&window)
    , m_window(window) {
    setObjectName(QStringLiteral("RunArea"));
    connect(m_window.PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Click(); });
    showIdleBar();
}

void RunArea::connectConverter(Avc* converter) {
    if (converter == nullptr)
        return;
    connect(converter, &Avc::Converting, this, &RunArea::AVC1_Converting);
    connect(converter, &Avc::Complete, this, &RunArea::AVC1_Complete);
    connect(converter, &Avc::ErrorEvent, this, &RunArea::AVC1_ErrorEvent);
    connect(converter, &Avc::progressChanged, this, &RunArea::onProgress);
}

void RunArea::stopRun() {
    if (!m_running)
        return;
    m_stopRequested = true;
    if (m_window.AVC1 != nullptr)
        m_window.AVC1->CancelConvert();
}

void RunArea::onProgress(const TranscodeProgress& progress) {
    if (m_running && m_fileIndex > 0)
        emit fileProgressed(m_fileIndex, m_summary.files, progress);
}

void RunArea::fileEnded(int row, const QString& source, const FileOutcome& outcome) {
    m_summary.count(outcome.kind);
    // Rows may have been moved while the file converted; the mark goes to its file.
    JobListArea& list = *m_window.ListView1;
    int marked = row;
    if (list.rowText(row) != source) {
        const QStringList rows = list.rows();
        marked = static_cast<int>(rows.indexOf(source));
    }
    if (marked >= 0)
        list.markRow(marked, outcome);
}

void RunArea::PushButton5_Click() {
    // While a run goes on every click cancels the file being converted; the caption is
    // not trusted alone, so no second run can start nested inside the first.
    if (m_running || CaptionOf(m_window.PushButton5) != kStartCaption) {
        // The second click of a double-click on "Start Converting" lands on "Cancel"; it
        // was meant to start the run, not to end its first file.
        if (m_running && m_startClick.elapsed() < QApplication::doubleClickInterval())
            return;
        if (m_window.AVC1 != nullptr)
            m_window.AVC1->CancelConvert();
        if (!m_running)
            setCaption(kStartCaption);
        return;
    }
    m_startClick.start();
    setCaption(kCancelCaption);

    if (m_window.ListView1->rowCount() == 0) {
        tell(QStringLiteral("No files added."));
        setCaption(kStartCaption);
        return;
    }
    if (!m_window.Frame1->Option4->isChecked() &&
        !IsFolder(ExpandHomeFolder(m_window.Frame1->Text2->text()))) {
        tell(QStringLiteral("Folder does not exist. Please select another folder."));
        setCaption(kStartCaption);
        return;
    }

    m_running = true;
    m_stopRequested = false;
    m_window.beginRun();
    m_summary = RunSummary{};
    if (m_queuedOnly) {
        // Only the queued rows lose their marks; the others keep how their files ended.
        JobListArea& list = *m_window.ListView1;
        for (int row = 0; row < list.rowCount(); ++row) {
            if (!list.rowQueued(row))
                continue;
            list.clearRowMark(row);
            list.setRowQueued(row, true);
            ++m_summary.files;
        }
    } else {
        m_window.ListView1->clearRowMarks();
        m_summary.files = m_window.ListView1->rowCount();
    }
    m_clock.start();
    emit runStarted(m_summary.files);
    setBusy(true);
    const bool placed = placeTranscoder();
    setBusy(false);
    std::optional<RunReport> report;
    if (placed) {
        report = convertRows();
        removeTranscoder();
    }
    setBusy(false);
    showIdleBar();
    setCaption(kStartCaption);
    m_summary.elapsedMs = m_clock.elapsed();
    m_fileIndex = 0;
    emit runEnded(m_summary);
    // A close asked for during the run ends the program; nobody is left to read it.
    if (report && !m_window.closeRequested())
        tell(report->message(), !report->failures().isEmpty());
    m_running = false;
    m_window.endRun();
}

RunArea::~RunArea() = default;

void RunArea::convertAgain(const QList<int>& rows) {
    if (m_running || rows.isEmpty())
        return;
    JobListArea& list = *m_window.ListView1;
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

RunReport RunArea::convertRows() {
    ErrorTrap trap(kLocation, m_window.reporter());
    RunReport report;
    ConvertFLVMessages messages;
    messages.applicationTitle = ApplicationTitle();
    messages.showMessage = [this](const QString& title, const QString& text) {
        m_window.dialogs().message(title, text, Dialogs::Icon::None);
    };
    messages.reportError = m_window.reporter();

    JobListArea& list = *m_window.ListView1;
    QProgressBar& bar = *m_window.ProgressBar1;
    // Rows added during the run are not converted by it; they only change the share. A run
    // of queued rows passes over the others, counting only its own.
    const bool queuedOnly = m_queuedOnly;
    const int total = queuedOnly ? m_summary.files : list.rowCount();
    int started = 0;
    for (int row = 1; queuedOnly || row <= total; ++row) {
        // A close asked for during the last file ends the run here, as does "Stop".
        if (m_window.closeRequested() || m_stopRequested)
            break;
        // Rows can be edited while events run: never read one that is gone.
        const int rows = list.rowCount();
        if (row > rows)
            break;
        if (queuedOnly) {
            if (!list.rowQueued(row - 1))
                continue;
            list.setRowQueued(row - 1, false);
        }
        const int i = queuedOnly ? ++started : row;
        const int share = queuedOnly ? total : rows;
        trap.step(110, [&] { setBusy(true); });
        trap.step(112, [&] {
            bar.setValue(static_cast<int>(std::lround(static_cast<double>(i) / share * 100.0)));
        });
        QString source;
        QString base;
        trap.step(114, [&] {
            source = list.rowText(row - 1);
            base = list.rowBase(row - 1);
        });
        trap.step(116,
                  [&] { bar.setFormat(QStringLiteral("Processing: ") + FileNameOfPath(source)); });
        m_fileIndex = i;
        emit fileStarted(i, total, source);
        trap.step(118, [] { QCoreApplication::processEvents(); });
        if (m_window.closeRequested() || m_stopRequested)
            break;
        if (m_window.AVC1 == nullptr) {
            const QString reason = QStringLiteral("the converter is not available");
            report.addFailure(source, reason);
            fileEnded(row - 1, source, FileOutcome::notStarted(reason));
            continue;
        }
        trap.step(120, [&] {
            // A close cancels the file as "Cancel" does: what was written is kept under a
            // name that says it is partial, never under the result's own name.
            m_window.AVC1->setTranscoderPath(m_transcoder->path());
            const ConvertResult result = ConvertFile(
                source, m_window.Formats->profileForRun(), currentValues(), *m_window.AVC1,
                messages, m_window.Frame1->SkipExisting->isChecked(), base);
            report.add(source, result);
            fileEnded(row - 1, source, FileOutcome::of(result, source));
        });
        m_fileIndex = 0;
    }

    return report;
}

void RunArea::removeTranscoder() {
    if (m_window.AVC1 != nullptr)
        m_window.AVC1->setTranscoderPath(QString());
    m_transcoder.reset();
    try {
        DeleteFileQuietly(TranscoderPath());
    } catch (const Failure&) {
        // No transcoder folder: nothing was placed, so nothing is left to remove.
    }
}

void RunArea::AVC1_Converting() {
    const int phase = m_window.animationPhase;
    m_window.ProgressBar1->setValue((phase + 1) * 25);
    m_window.animationPhase = (phase + 1) % 4;
}

void RunArea::AVC1_Complete() {
    m_window.Timer1->stop();
    if (!m_running)
        setCaption(kStartCaption);
    m_window.animationPhase = 0;
    setBusy(false);
    showIdleBar();
}

void RunArea::AVC1_ErrorEvent(const QString& ErrorMessage) {
    tell(ErrorMessage);
    m_window.Timer1->stop();
    if (!m_running)
        setCaption(kStartCaption);
    m_window.animationPhase = 0;
}

void RunArea::setCaption(const QString& caption) {
    SetCaption(m_window.PushButton5, withMnemonic(caption));
}

void RunArea::setBusy(bool busy) {
    m_window.setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor);
}

void RunArea::showIdleBar() {
    // The text first: a new value repaints at once, and must not show with the old text.
    m_window.ProgressBar1->setFormat(kIdleText);
    m_window.ProgressBar1->setValue(0);
}

void RunArea::tell(const QString& text, bool warning) {
    m_window.dialogs().message(ApplicationTitle(), text,
                               warning ? Dialogs::Icon::Warning : Dialogs::Icon::None);
}

ProfileFormValues RunArea::currentValues() const {
    ProfileFormValues values = m_window.Formats->customValues();
    values.Option3 = m_window.Frame1->Option3->isChecked();
    values.Option4 = m_window.Frame1->Option4->isChecked();
    values.Text2 = m_window.Frame1->Text2->text();
    values.KeepFolders = m_window.Frame1->KeepFolders->isChecked();
    return values;
}

} // namespace clipvane
