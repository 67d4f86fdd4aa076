// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ErrorTrap.h"
#include "gui/areas/RunArea.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QProgressBar;
class QPushButton;
class QTimer;

namespace clipvane {

class Avc;
class DesktopRunSignals;
class Dialogs;
class FileOpener;
class FormatFrames;
class IntakeArea;
class JobListArea;
class OutputFolderArea;
class PointerFeedback;
class PresetArea;
class RowMenu;
class RunArea;
class RunStatusLine;
class Settings;
struct ProfileFormValues;

// The main window. It owns the controls and the one transcoding component, restores the
// remembered choices when it loads and saves the profile boxes when it closes. The areas
// (job list, profile frames, output folder) keep their own behaviour; the window places
// them and runs start-up and shut-down.
class Form1 : public QMainWindow {
    Q_OBJECT
public:
    static const QString kLoadLocation;
    static const QString kUnloadLocation;
    static const QString kClearLocation;
    // The settings key that holds the window's size and position between starts.
    static const QString kGeometryKey;
    // The settings key that holds "Files at once".
    static const QString kFilesAtOnceKey;

    // The program folder holds the optional files "x/o.cjs", "HAND-M.CUR", "drag.ico" and
    // the folder "Samples"; empty means the folder of the executable.
    Form1(Dialogs& dialogs, Settings& settings, const QString& programFolder = QString(),
          QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up: runs once, after the hooks are set and before the window is shown.
    void Form_Load();
    // Shut-down's saving steps; the close event runs them.
    void Form_QueryUnload();

    // Builds the remembered sample list (start-up steps 110 and 130). The window sets it to
    // store the list of its "Samples" folder; tests may replace it before Form_Load.
    std::function<void()> BuildSampleList;

    Dialogs& dialogs() const { return m_dialogs; }
    Settings& settings() const { return m_settings; }
    const QString& programFolder() const { return m_programFolder; }
    PointerFeedback& pointer() const { return *m_pointer; }
    // Shows an error report (title, text) as a warning box.
    ErrorTrap::Reporter reporter();

    // A run nests an event loop; the window must outlive it. The run calls beginRun()
    // and endRun() around its work and stops after the current file once closeRequested()
    // is true; the close that was asked for then happens.
    void beginRun();
    void endRun();
    bool closeRequested() const { return m_closeRequested; }
    bool runActive() const { return m_runDepth > 0; }

    void PushButton3_Click();

    // Adds paths named outside the window (the command line, a later start) to the job list
    // exactly as a drop of the same items onto the list would.
    void addPaths(const QStringList& paths);
    // Shows the window in front of the others, also when it was minimised.
    void bringToFront();
    // What a later start of the program handed over: the window comes to the front and
    // adds the paths (none: it only comes to the front). Connect it queued, so that a
    // folder walk never runs inside the socket's own handler.
    void takeHandOver(const QStringList& paths);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The controls, each also found by its object name (the window's tests do so). The
    // areas keep their own behaviour; the window places them and wires them together.
    JobListArea* ListView1 = nullptr;
    FormatFrames* Formats = nullptr;
    PresetArea* Presets = nullptr; // the user's presets in the profile box
    OutputFolderArea* Frame1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QPushButton* PushButton6 = nullptr;
    Avc* AVC1 = nullptr;
    RunArea* Run = nullptr;               // PushButton5's batch run and AVC1's event handlers
    RunStatusLine* StatusLine = nullptr;  // the run's course in words, and "Stop"
    DesktopRunSignals* Desktop = nullptr; // the run's course on the desktop (D-Bus)
    RowMenu* ListMenu = nullptr;          // the job list's context menu

    void buildControls();
    RunControls::Choice runChoice() const;
    void markUnwritable();
    // What the job list's files would come to with the profile, in words; empty while no
    // file's facts are known.
    QString listSizeEstimate(const QString& profile, const ProfileFormValues& values) const;
    void followScreenInTabOrder();
    void watchPointers();
    void wireIntake();
    void wireRunStatus();
    void ApplySkin();
    void restoreSteps(ErrorTrap& trap);
    void restoreWindowGeometry();
    void restoreFilesAtOnce();
    void fitToScreen();
    void releaseTranscoder();

    Dialogs& m_dialogs;
    Settings& m_settings;
    QString m_programFolder;
    PointerFeedback* m_pointer = nullptr;
    IntakeArea* m_intake = nullptr;
    class ProgressText;
    ProgressText* m_progressText = nullptr;
    std::unique_ptr<FileOpener> m_fileOpener; // the desktop's, for the job list's menu
    int m_runDepth = 0;
    bool m_closeRequested = false;
    bool m_shownOnce = false;
};

} // namespace clipvane
