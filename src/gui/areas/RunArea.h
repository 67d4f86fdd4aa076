// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/JobRunner.h"
#include "batch/RunProgress.h"
#include "batch/RunSummary.h"
#include "core/ErrorTrap.h"
#include "engine/TranscodeProgress.h"
#include "profiles/ProfileFormValues.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace clipvane {

class Avc;
class Dialogs;
class JobListArea;
struct ProfileFormValues;

// The batch run behind PushButton5: converts every row of the job list with the chosen
// profile through the run engine, as many files at once as "Files at once" says, shows
// progress in ProgressBar1 and handles the component's events. Rows added while it runs
// join it after the rows before them; a row removed before its turn is not converted.
// The profile, the custom boxes and the output choice are read as each file starts. While
// a run goes on the button reads "Cancel" and a click ends the files being converted; the
// run then goes on with the next row. Only one run happens at a time. Each row the run
// passes is marked with how its file ended, and the run tells its course through signals
// (files started, the transcoder's progress, the summary at the end).
class PrivateTranscoder;

// What the run is told about the window: the controls it drives and plain values and
// callbacks for the rest. The window owns all of it.
struct RunControls {
    // What the run converts with, read as the run starts and again as each file starts.
    struct Choice {
        QString profile;           // a catalogue profile, or "Custom Format"
        ProfileFormValues values;  // the custom boxes and the output choice
        bool skipExisting = false; // keep results that already exist
    };

    JobListArea& list;    // the job list: its rows are the run's jobs
    QPushButton& start;   // "Start Converting", "Cancel" while a run goes on
    QProgressBar& bar;    // the run's progress and its animation
    QTimer& animation;    // ticks the bar's animation while files convert
    QWidget& cursorOwner; // shows the busy cursor
    Dialogs& dialogs;     // the run's messages
    ErrorTrap::Reporter reporter;
    std::function<Choice()> choice;
    // A run nests an event loop: the window is told before and after it, and a close asked
    // for meanwhile ends the run after the files being converted.
    std::function<void()> beginRun;
    std::function<void()> endRun;
    std::function<bool()> closeRequested;
};

class RunArea : public QObject {
    Q_OBJECT
public:
    static const QString kLocation;
    static const QString kStartCaption;
    static const QString kCancelCaption;
    static const QString kIdleText;

    explicit RunArea(RunControls controls, QObject* parent = nullptr);
    ~RunArea() override;

    // Handles the component's events; the window calls it once the component exists.
    void connectConverter(Avc* converter);

    void PushButton5_Click();
    void AVC1_Converting();
    void AVC1_Complete();
    void AVC1_ErrorEvent(const QString& ErrorMessage);

    bool running() const { return m_running; }
    // The bar's animation phase, 0 when no file converts.
    int animationPhase() const { return m_animationPhase; }
    void resetAnimation() { m_animationPhase = 0; }

    // Cancels the files being converted and ends the run after them; the rows not reached
    // are marked as such.
    void stopRun();
    // How many files may convert at once, from the next file on.
    void setFilesAtOnce(int files);

    // What the last run's converted files take on disk, against their sources: "1.1 GB,
    // 38 % of the sources"; empty when it converted none.
    QString resultsText() const;

    // Converts the given rows once more (list positions from 0), through the same start
    // as "Start Converting": when the run starts their marks go, the other rows keep theirs
    // and are left out. Nothing happens while a run goes on.
    void convertAgain(const QList<int>& rows);

signals:
    void runStarted(int files);
    // index counts from 1 up to files.
    void fileStarted(int index, int files, const QString& source);
    void fileProgressed(int index, int files, const clipvane::TranscodeProgress& progress);
    void runEnded(const clipvane::RunSummary& summary);
    // The running files in words, with the whole run's share and time left.
    void runningFilesChanged(const QString& text);

private:
    void convertRows();
    bool prepareJob(int id, JobSettings& settings);
    void onJobStarted(int id);
    void onJobProgress(int id, const TranscodeProgress& progress);
    void onJobFinished(int id, const ConvertResult& result);
    void followListChanges();
    void tellRunningFiles();
    void markRow(int id, const QString& source, const FileOutcome& outcome);
    bool placeTranscoder();
    void removeTranscoder();
    void setCaption(const QString& caption);
    void setBusy(bool busy);
    void showIdleBar();
    void tell(const QString& text, bool warning = false);
    // Messages come one at a time, in order, also when several files end together.
    void showInTurn(const QString& title, const QString& text, bool warning);
    RunControls m_controls;
    QPointer<Avc> m_converter;
    int m_animationPhase = 0;
    bool m_running = false;
    bool m_stopRequested = false;
    int m_filesAtOnce = 1;
    JobRunner* m_runner = nullptr;                // the engine while a run goes on
    QHash<int, QPersistentModelIndex> m_rowOfJob; // each job's row, through moves and edits
    QHash<int, int> m_numberOfJob;                // each started job's place in the run, from 1
    QList<QMetaObject::Connection> m_listWatch;
    QList<JobOutcome> m_outcomes; // how the last run's files ended, in list order
    struct Message {
        QString title;
        QString text;
        bool warning = false;
    };
    QList<Message> m_messages;
    bool m_showingMessage = false;
    bool m_queuedOnly = false; // this run converts the queued rows only
    RunSummary m_summary;
    // The sizes of this run's converted results and of their sources.
    int m_measured = 0;
    qint64 m_resultBytes = 0;
    qint64 m_sourceBytes = 0;
    RunProgress m_progress;
    QElapsedTimer m_clock;
    QElapsedTimer m_startClick; // when the click that started the current run came
    // The run's own copy of the transcoder, in a folder no other run uses or removes.
    std::unique_ptr<PrivateTranscoder> m_transcoder;
};

} // namespace clipvane
