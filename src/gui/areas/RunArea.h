// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/RunSummary.h"
#include "engine/TranscodeProgress.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace clipvane {

class Avc;
class Form1;
class RunReport;
struct ProfileFormValues;

// The batch run behind PushButton5: converts every row of the job list with the chosen
// profile, shows progress in ProgressBar1 and handles the component's events. While a
// run goes on the button reads "Cancel" and a click ends the file being converted; the
// run then goes on with the next row. Only one run happens at a time. Each row the run
// passes is marked with how its file ended, and the run tells its course through signals
// (files started, the transcoder's progress, the summary at the end).
class PrivateTranscoder;

class RunArea : public QObject {
    Q_OBJECT
public:
    static const QString kLocation;
    static const QString kStartCaption;
    static const QString kCancelCaption;
    static const QString kIdleText;

    explicit RunArea(Form1& window);
    ~RunArea() override;

    // Handles the component's events; the window calls it once the component exists.
    void connectConverter(Avc* converter);

    void PushButton5_Click();
    void AVC1_Converting();
    void AVC1_Complete();
    void AVC1_ErrorEvent(const QString& ErrorMessage);

    bool running() const { return m_running; }

    // Cancels the file being converted and ends the run after it; rows not reached stay
    // as they are.
    void stopRun();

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

private:
    RunReport convertRows();
    void fileEnded(int row, const QString& source, const FileOutcome& outcome);
    void onProgress(const TranscodeProgress& progress);
    bool placeTranscoder();
    void removeTranscoder();
    void setCaption(const QString& caption);
    void setBusy(bool busy);
    void showIdleBar();
    void tell(const QString& text, bool warning = false);
    ProfileFormValues currentValues() const;

    Form1& m_window;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_queuedOnly = false; // this run converts the queued rows only
    int m_fileIndex = 0;       // the file being converted, from 1; 0 between files
    RunSummary m_summary;
    QElapsedTimer m_clock;
    QElapsedTimer m_startClick; // when the click that started the current run came
    // The run's own copy of the transcoder, in a folder no other run uses or removes.
    std::unique_ptr<PrivateTranscoder> m_transcoder;
};

} // namespace clipvane
